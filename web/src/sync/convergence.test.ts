import { afterEach, beforeEach, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { DocumentSyncProvider } from "./DocumentSyncProvider";
import { FakeSyncStore, type Fault } from "./testing/fakeSyncStore";

const DOC = "loc_fedcba9876543210fedcba9876543210";

/** A small seeded generator, so a failing run can be repeated. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

interface Peer {
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
}

async function join(store: FakeSyncStore): Promise<Peer> {
  const ydoc = new Y.Doc();
  const provider = new DocumentSyncProvider(ydoc, {
    documentId: DOC,
    api: store.api,
    onStatus: () => {},
    onMeta: () => {},
    onGone: () => {},
  });
  await provider.connect();
  return { ydoc, provider };
}

function edit(peer: Peer, next: () => number): void {
  const text = peer.ydoc.getText("t");
  if (text.length > 0 && next() < 0.3) {
    const at = Math.floor(next() * text.length);
    text.delete(at, Math.min(text.length - at, 1 + Math.floor(next() * 4)));
  } else {
    const at = Math.floor(next() * (text.length + 1));
    text.insert(
      at,
      String.fromCharCode(97 + Math.floor(next() * 26)).repeat(1 + Math.floor(next() * 3)),
    );
  }
}

function storedText(store: FakeSyncStore): string {
  const doc = new Y.Doc();
  const state = store.fullState(DOC);
  if (state.length > 0) Y.applyUpdate(doc, state);
  return doc.getText("t").toString();
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

it.each([1, 2, 3])(
  "peers editing through failures and compactions end equal to the store (seed %i)",
  async (seed) => {
    const next = random(seed);
    const store = new FakeSyncStore(8);
    store.create(DOC);
    const peers = [await join(store), await join(store)];
    for (let step = 0; step < 400; step++) {
      const peer = peers[Math.floor(next() * peers.length)]!;
      edit(peer, next);
      if (next() < 0.15) {
        const faults: Fault[] = ["drop", "lose-answer"];
        store.injectFaults(faults[Math.floor(next() * faults.length)]!);
      }
      if (next() < 0.05) peer.provider.flush();
      if (step === 200) peers.push(await join(store));
      await vi.advanceTimersByTimeAsync(Math.floor(next() * 400));
    }
    // Let every back-off run out and every peer poll twice more.
    await vi.advanceTimersByTimeAsync(35_000);
    await vi.advanceTimersByTimeAsync(2 * 1_500);
    expect(store.compactions).toBeGreaterThan(3);
    expect(store.resets).toBeGreaterThan(0);
    const expected = storedText(store);
    expect(expected.length).toBeGreaterThan(0);
    for (const peer of peers) {
      expect(peer.provider.hasPendingChanges).toBe(false);
      expect(peer.ydoc.getText("t").toString()).toBe(expected);
    }
    for (const peer of peers) peer.provider.destroy();
  },
);
