import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from "y-protocols/awareness";
import { ApiError } from "../lib/api/apiError";
import type { CallOptions as ApiOptions } from "../lib/api/documentRouting";
import type { ApiCall } from "./apiCall";
import { base64ToBytes, bytesToBase64 } from "./base64";
import {
  DocumentSyncProvider,
  MAX_PRESENCE_SESSIONS,
  type RefusalReason,
  type SyncStatus,
} from "./DocumentSyncProvider";
import { FakeSyncStore, decodeStrict, type Fault } from "./testing/fakeSyncStore";

const DOC = "loc_0123456789abcdef0123456789abcdef";

interface Harness {
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
  statuses: SyncStatus[];
  gone: number;
  stale: number;
  refusals: RefusalReason[];
  /** What each too-large refusal said it carried. */
  tooLarge: { images: boolean }[];
  takenBack: string[];
  /** The title each answer told the page. */
  titles: string[];
}

function open(api: ApiCall): Harness {
  const ydoc = new Y.Doc();
  const harness: Harness = {
    ydoc,
    provider: undefined as unknown as DocumentSyncProvider,
    statuses: [],
    gone: 0,
    stale: 0,
    refusals: [],
    tooLarge: [],
    takenBack: [],
    titles: [],
  };
  harness.provider = new DocumentSyncProvider(ydoc, {
    documentId: DOC,
    api,
    onStatus: (status) => harness.statuses.push(status),
    onMeta: (meta) => harness.titles.push(meta.title),
    onGone: () => (harness.gone += 1),
    onRefused: (reason, _error, detail) => {
      harness.refusals.push(reason);
      if (detail) harness.tooLarge.push(detail);
    },
    onTakenBack: (lost) => harness.takenBack.push(lost),
    onStale: () => (harness.stale += 1),
  });
  return harness;
}

/** A fresh fake store holding the document, and a provider that has loaded it. */
async function openLoaded(): Promise<{ store: FakeSyncStore; h: Harness }> {
  const store = new FakeSyncStore();
  store.create(DOC);
  const h = open(store.api);
  await h.provider.connect();
  await vi.advanceTimersByTimeAsync(0);
  return { store, h };
}

function type(ydoc: Y.Doc, text: string): void {
  const t = ydoc.getText("t");
  t.insert(t.length, text);
}

/** A load answer and sync answers written by the test; every call is recorded. */
function scripted(
  sync: (body: Record<string, unknown>) => unknown,
  load: () => unknown = () => loadAnswer(),
) {
  const calls: { path: string; body: Record<string, unknown>; at: number }[] = [];
  const api: ApiCall = async (path: string, options: ApiOptions = {}) => {
    await Promise.resolve();
    if (path.endsWith("/load")) return load();
    const body = options.body as Record<string, unknown>;
    calls.push({ path, body, at: Date.now() });
    return sync(body);
  };
  return { api, calls };
}

function loadAnswer(document: Record<string, unknown> = {}, state = "", seq = 0) {
  return {
    document: { id: DOC, title: "T", role: "owner", trashedAt: null, ...document },
    seq,
    state,
  };
}

function syncAnswer(extra: Record<string, unknown> = {}) {
  return {
    presence: [],
    reset: null,
    role: "owner",
    seq: 0,
    title: "T",
    trashed: false,
    updates: [],
    ...extra,
  };
}

function updatesOf(body: Record<string, unknown>): Uint8Array[] {
  return ((body.updates as string[] | undefined) ?? []).map(base64ToBytes);
}

/** An update made by some other page: a text of its own in a Yjs document of its own. */
function foreignUpdate(text: string): Uint8Array {
  const other = new Y.Doc();
  other.getText("t").insert(0, text);
  return Y.encodeStateAsUpdate(other);
}

/**
 * The awareness protocol renews the own entry every 15 s, and a presence change reschedules the
 * next run; tests that time long waits take the own entry out before the load so that only the
 * waits under test decide when calls go out.
 */
function quietPresence(h: Harness): void {
  h.provider.awareness.setLocalState(null);
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("load", () => {
  it.each([
    ["an empty state", ""],
    ["an absent state", undefined],
  ])("%s leaves the document empty, ends in saved and takes the seq", async (_, state) => {
    const { api, calls } = scripted(
      () => syncAnswer({ seq: 7 }),
      () => ({ ...loadAnswer({}, "", 7), state }),
    );
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.ydoc.getText("t").toString()).toBe("");
    expect(h.statuses).toEqual(["connecting", "saved", "saved"]);
    expect(calls[0]!.body.after).toBe(7);
    h.provider.destroy();
  });

  it.each([
    ["a trashed document", { trashedAt: "2025-01-01T00:00:00.000Z" }],
    ["the viewer role", { role: "viewer" }],
    ["the commenter role", { role: "commenter" }],
  ])("%s loads read-only: local updates are neither collected nor sent", async (_, fields) => {
    const document: Record<string, unknown> = fields;
    const { api, calls } = scripted(
      () =>
        syncAnswer({ role: String(document.role ?? "owner"), trashed: "trashedAt" in document }),
      () => loadAnswer(document),
    );
    const h = open(api);
    await h.provider.connect();
    type(h.ydoc, "hello");
    expect(h.provider.hasPendingChanges).toBe(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length).toBeGreaterThan(1);
    expect(calls.every((call) => call.body.updates === undefined)).toBe(true);
    h.provider.destroy();
  });

  it("applies the loaded state and throws the load's error unsynced", async () => {
    const store = new FakeSyncStore();
    store.create(DOC);
    const writer = open(store.api);
    await writer.provider.connect();
    type(writer.ydoc, "stored text");
    await vi.advanceTimersByTimeAsync(200);
    writer.provider.destroy();

    const reader = open(store.api);
    await reader.provider.connect();
    expect(reader.ydoc.getText("t").toString()).toBe("stored text");
    reader.provider.destroy();

    await vi.advanceTimersByTimeAsync(0);
    store.remove(DOC);
    const callsBefore = store.syncCalls.length;
    const missing = open(store.api);
    await expect(missing.provider.connect()).rejects.toMatchObject({ status: 404 });
    missing.provider.destroy();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(store.syncCalls.length).toBe(callsBefore);
    expect(missing.statuses).toEqual(["connecting"]);
  });
});

describe("batches", () => {
  it("merges typing into one update per call, sent 150 ms after the last change", async () => {
    const { store, h } = await openLoaded();
    const before = store.syncCalls.length;
    for (const char of "abc") {
      type(h.ydoc, char);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(store.syncCalls.length).toBe(before);
    await vi.advanceTimersByTimeAsync(50);
    const call = store.syncCalls[before]!;
    expect(call.body.updates).toHaveLength(1);
    expect(store.rowCount(DOC)).toBe(1);
    const check = new Y.Doc();
    Y.applyUpdate(check, store.fullState(DOC));
    expect(check.getText("t").toString()).toBe("abc");
    expect(h.statuses.at(-1)).toBe("saved");
    h.provider.destroy();
  });

  it("keeps sending while someone types without a pause, caret moves included", async () => {
    const { store, h } = await openLoaded();
    const before = store.syncCalls.length;
    // A key every 100 ms, each also moving the caret (a presence change, which alone would
    // push the run 300 ms away), for 3 s without a pause.
    for (let i = 0; i < 30; i++) {
      type(h.ydoc, "k");
      h.provider.awareness.setLocalStateField("cursor", { at: i });
      await vi.advanceTimersByTimeAsync(100);
    }
    const carrying = store.syncCalls.slice(before).filter((call) => call.body.updates);
    expect(carrying.length).toBeGreaterThanOrEqual(2);
    const check = new Y.Doc();
    Y.applyUpdate(check, store.fullState(DOC));
    // Everything typed up to the last run (at most 1 s ago) is stored while typing goes on.
    expect(check.getText("t").length).toBeGreaterThanOrEqual(20);
    h.provider.destroy();
  });

  it.each([
    ["three 400 KiB updates go out one per call", [400, 400, 400], [[400], [400], [400]]],
    ["one 1 MiB update goes out alone", [1024], [[1024]]],
    ["small updates ride along up to the limit", [300, 300, 100, 1], [[300, 300, 100], [1]]],
  ])("%s", async (_, sizesKiB, expectedCalls) => {
    const { store, h } = await openLoaded();
    // Each edit inserts a little less than its size so that its update, with the encoding's few
    // bytes around the text, stays at the size named.
    const chars = (kib: number) => kib * 1024 - 40;
    for (const kib of sizesKiB) type(h.ydoc, "x".repeat(chars(kib)));
    const first = store.syncCalls.length;
    await vi.advanceTimersByTimeAsync(2_000);
    const carried = store.syncCalls
      .slice(first)
      .filter((call) => call.body.updates)
      .map((call) => {
        const updates = call.body.updates as string[];
        expect(updates).toHaveLength(1);
        const meta = Y.parseUpdateMeta(decodeStrict(updates[0]));
        return meta.to.get(h.ydoc.clientID)! - meta.from.get(h.ydoc.clientID)!;
      });
    expect(carried).toEqual(
      expectedCalls.map((call) => call.reduce((sum, kib) => sum + chars(kib), 0)),
    );
    expect(h.provider.hasPendingChanges).toBe(false);
    h.provider.destroy();
  });
});

describe("one call at a time", () => {
  it("asks for no second call while an answer is held, and stores every edit once", async () => {
    const store = new FakeSyncStore();
    store.create(DOC);
    // The store takes each call at once; its answer comes only when the test lets it go.
    const held: (() => void)[] = [];
    let holding = false;
    let openCalls = 0;
    let most = 0;
    const api: ApiCall = async (path, options) => {
      if (!path.endsWith("/sync")) return store.api(path, options);
      openCalls += 1;
      most = Math.max(most, openCalls);
      try {
        const answer = await store.api(path, options);
        if (holding) await new Promise<void>((resolve) => held.push(resolve));
        return answer;
      } finally {
        openCalls -= 1;
      }
    };
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    const release = async () => {
      holding = false;
      for (const resolve of held.splice(0)) resolve();
      await vi.advanceTimersByTimeAsync(0);
    };

    holding = true;
    type(h.ydoc, "a");
    await vi.advanceTimersByTimeAsync(150);
    expect(held).toHaveLength(1);
    // Everything that asks for a run while the first answer is out.
    type(h.ydoc, "b");
    await vi.advanceTimersByTimeAsync(200);
    h.provider.flush();
    window.dispatchEvent(new Event("online"));
    document.dispatchEvent(new Event("visibilitychange"));
    type(h.ydoc, "c");
    await vi.advanceTimersByTimeAsync(3_000);
    expect(held).toHaveLength(1);
    expect(most).toBe(1);

    await release();
    holding = true;
    await vi.advanceTimersByTimeAsync(150);
    expect(held).toHaveLength(1);
    type(h.ydoc, "d");
    h.provider.flush();
    await vi.advanceTimersByTimeAsync(1_000);
    await release();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(most).toBe(1);
    expect(h.provider.hasPendingChanges).toBe(false);

    // Each of the page's edits went out in exactly one call: the clock ranges that the calls
    // carried follow each other without a gap or an overlap.
    const own = h.ydoc.clientID;
    const ranges = store.syncCalls
      .flatMap((call) => (call.body.updates as string[] | undefined) ?? [])
      .map((update) => {
        const meta = Y.parseUpdateMeta(decodeStrict(update));
        return [meta.from.get(own)!, meta.to.get(own)!];
      });
    expect(ranges).toEqual([
      [0, 1],
      [1, 3],
      [3, 4],
    ]);
    const check = new Y.Doc();
    Y.applyUpdate(check, store.fullState(DOC));
    expect(check.getText("t").toString()).toBe("abcd");
    h.provider.destroy();
  });
});

describe("answers", () => {
  it("does not re-apply the page's own echoed updates but applies others'", async () => {
    let echo: { clientId: string; data: string }[] = [];
    const { api } = scripted(() => syncAnswer({ seq: 2, updates: echo }));
    const h = open(api);
    await h.provider.connect();
    const own = String(h.ydoc.clientID);
    echo = [
      { clientId: own, data: bytesToBase64(foreignUpdate("echo")) },
      { clientId: "42", data: bytesToBase64(foreignUpdate("remote")) },
      { clientId: "43", data: "" },
    ];
    await vi.advanceTimersByTimeAsync(0);
    expect(h.ydoc.getText("t").toString()).toBe("remote");
    expect(h.statuses.at(-1)).toBe("saved");
    h.provider.destroy();
  });

  it("applies a reset before the updates and never moves seq backwards", async () => {
    const base = new Y.Doc();
    base.getText("t").insert(0, "base");
    const resetState = Y.encodeStateAsUpdate(base);
    const sv = Y.encodeStateVector(base);
    base.getText("t").insert(4, "+next");
    const next = Y.encodeStateAsUpdate(base, sv);
    const applied: string[] = [];
    const answers = [
      syncAnswer({
        seq: 10,
        reset: { state: bytesToBase64(resetState) },
        updates: [{ clientId: "9", data: bytesToBase64(next) }],
      }),
      syncAnswer({ seq: 4 }),
      syncAnswer({ seq: 12, reset: { state: "" } }),
      syncAnswer({ seq: 12 }),
    ];
    const { api, calls } = scripted(() => answers.shift() ?? syncAnswer({ seq: 12 }));
    const h = open(api);
    h.ydoc.on("update", () => applied.push(h.ydoc.getText("t").toString()));
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(applied).toEqual(["base", "base+next"]);
    await vi.advanceTimersByTimeAsync(1_500);
    await vi.advanceTimersByTimeAsync(1_500);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(calls.map((call) => call.body.after)).toEqual([0, 10, 10, 12]);
    expect(h.ydoc.getText("t").toString()).toBe("base+next");
    expect(h.statuses).not.toContain("error");
    h.provider.destroy();
  });

  it("keeps a rename's title against answers of calls sent before the rename was answered", async () => {
    // Each call is served at once, with the title stored then; its answer comes when released.
    let stored = "Old";
    const answers: (() => void)[] = [];
    const { api, calls } = scripted(() => {
      const title = stored;
      return new Promise((resolve) => answers.push(() => resolve(syncAnswer({ title }))));
    });
    const h = open(api);
    quietPresence(h);
    await h.provider.connect();
    const answerNext = async () => {
      await vi.advanceTimersByTimeAsync(1_500);
      answers.shift()!();
      await vi.advanceTimersByTimeAsync(0);
    };

    // A rename that is stored: the call sent before it was answered still says "Old".
    await vi.advanceTimersByTimeAsync(0);
    const stored1 = h.provider.holdTitle("New");
    await answerNext();
    stored = "New";
    stored1();
    await answerNext();
    // A rename that is refused: the title goes back to the stored one with the next call.
    const refused = h.provider.holdTitle("Newer");
    await answerNext();
    refused();
    await answerNext();
    await answerNext();
    expect(calls).toHaveLength(5);
    expect(h.titles).toEqual(["New", "New", "Newer", "New", "New"]);
    h.provider.destroy();
  });

  it("counts an answer without a presence list as a failed sync", async () => {
    const { api } = scripted(() => ({ ...syncAnswer(), presence: undefined }));
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.statuses.at(-1)).toBe("error");
    h.provider.destroy();
  });

  it("skips its own presence entry and drops a session's carets once it leaves", async () => {
    const visitorDoc = new Y.Doc();
    const visitor = new Awareness(visitorDoc);
    visitor.setLocalStateField("user", { name: "Ana", color: "#2563eb" });
    const visitorEntry = {
      sessionId: "visitor",
      awareness: bytesToBase64(encodeAwarenessUpdate(visitor, [visitorDoc.clientID])),
    };
    let presence: unknown[] = [];
    const { api } = scripted(() => syncAnswer({ presence }));
    const h = open(api);
    await h.provider.connect();
    const selfDoc = new Y.Doc();
    const self = new Awareness(selfDoc);
    self.setLocalStateField("user", { name: "Me" });
    presence = [
      visitorEntry,
      {
        sessionId: h.provider.sessionId,
        awareness: bytesToBase64(encodeAwarenessUpdate(self, [selfDoc.clientID])),
      },
    ];
    await vi.advanceTimersByTimeAsync(0);
    const ids = () => [...h.provider.awareness.getStates().keys()].sort();
    expect(ids()).toEqual([h.ydoc.clientID, visitorDoc.clientID].sort());
    presence = [];
    await vi.advanceTimersByTimeAsync(1_500);
    expect(ids()).toEqual([h.ydoc.clientID]);
    h.provider.destroy();
    visitor.destroy();
    self.destroy();
  });

  it("shows at most a hundred of 3,000 sessions, each entry applied once, and drops them all", async () => {
    const entries = Array.from({ length: 3_000 }, (_, index) => {
      const doc = new Y.Doc();
      const awareness = new Awareness(doc);
      awareness.setLocalStateField("user", { name: `Person ${index}`, color: "#2563eb" });
      const entry = {
        sessionId: `session-${index}`,
        awareness: bytesToBase64(encodeAwarenessUpdate(awareness, [doc.clientID])),
      };
      awareness.destroy();
      return entry;
    });
    let presence: unknown[] = [];
    const { api } = scripted(() => syncAnswer({ presence }));
    const h = open(api);
    await h.provider.connect();
    let changes = 0;
    h.provider.awareness.on("change", () => changes++);
    presence = entries;
    await vi.advanceTimersByTimeAsync(0);
    const others = () => h.provider.awareness.getStates().size - 1;
    expect(others()).toBe(MAX_PRESENCE_SESSIONS);
    expect(changes).toBe(MAX_PRESENCE_SESSIONS);
    presence = [];
    await vi.advanceTimersByTimeAsync(1_500);
    expect(others()).toBe(0);
    h.provider.destroy();
  });
});

describe("failures", () => {
  it("backs off 1, 2, 4, 8 s and syncs at once when the window comes online", async () => {
    const { api, calls } = scripted(() => {
      throw new ApiError("Network error", 0, "NETWORK_ERROR");
    });
    const h = open(api);
    quietPresence(h);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    for (const wait of [1_000, 2_000, 4_000, 8_000]) await vi.advanceTimersByTimeAsync(wait);
    const times = calls.map((call) => call.at);
    expect(times.slice(1).map((at, i) => at - times[i]!)).toEqual([1_000, 2_000, 4_000, 8_000]);
    expect(h.statuses.at(-1)).toBe("offline");
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(999);
    expect(calls).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(7);
    h.provider.destroy();
  });

  it("waits at most 30 s between failed calls and reports other failures as error", async () => {
    const { api, calls } = scripted(() => {
      throw new ApiError("Request failed (500 INTERNAL_ERROR)", 500, "INTERNAL_ERROR");
    });
    const h = open(api);
    quietPresence(h);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000 + 8_000 + 16_000 + 30_000 + 30_000);
    const times = calls.map((call) => call.at);
    expect(times.slice(1).map((at, i) => at - times[i]!)).toEqual([
      1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000,
    ]);
    expect(h.statuses.at(-1)).toBe("error");
    h.provider.destroy();
  });

  it("a 403 to a call with updates drops them, stops writing and is told once", async () => {
    const { store, h } = await openLoaded();
    store.trash(DOC);
    type(h.ydoc, "refused");
    await vi.advanceTimersByTimeAsync(150);
    expect(h.refusals).toEqual(["forbidden"]);
    expect(h.provider.hasPendingChanges).toBe(false);
    type(h.ydoc, "more");
    expect(h.provider.hasPendingChanges).toBe(false);
    await vi.advanceTimersByTimeAsync(3_000);
    const afterRefusal = store.syncCalls.slice(2);
    expect(afterRefusal.length).toBeGreaterThan(0);
    expect(afterRefusal.every((call) => call.body.updates === undefined)).toBe(true);
    expect(store.head(DOC)).toBe(0);
    // Restored: the document still holds the refused text, so the page must load it afresh.
    store.trash(DOC, false);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(h.stale).toBe(1);
    type(h.ydoc, "still not sent");
    expect(h.provider.hasPendingChanges).toBe(false);
    h.provider.destroy();
  });

  it("a 403 to a call without updates only counts as a failure", async () => {
    let refuse = true;
    const { api, calls } = scripted(() => {
      if (refuse) throw new ApiError("Request failed (403 FORBIDDEN)", 403, "FORBIDDEN");
      return syncAnswer({ seq: 1 });
    });
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.statuses.at(-1)).toBe("error");
    refuse = false;
    type(h.ydoc, "kept");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(updatesOf(calls.at(-1)!.body)).toHaveLength(1);
    expect(h.refusals).toEqual([]);
    expect(h.statuses.at(-1)).toBe("saved");
    h.provider.destroy();
  });

  it.each([404, 410])("a %i stops the provider for good and reports gone once", async (status) => {
    const { api, calls } = scripted(() => {
      throw new ApiError(`Request failed (${status})`, status);
    });
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    type(h.ydoc, "typed after");
    await vi.advanceTimersByTimeAsync(60_000);
    h.provider.flush();
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(1_000);
    h.provider.destroy();
    h.provider.destroy();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(h.gone).toBe(1);
    expect(calls).toHaveLength(1);
  });
});

describe("a change too large for the store", () => {
  const PASTE = "x".repeat(1_100_000);
  const textOf = (doc: Y.Doc) => doc.getText("t").toString();
  function storedText(store: FakeSyncStore): string {
    const doc = new Y.Doc();
    const state = store.fullState(DOC);
    if (state.length > 0) Y.applyUpdate(doc, state);
    return textOf(doc);
  }

  interface Edits {
    h: Harness;
    undo(): void;
    wait(ms: number): Promise<unknown>;
  }

  // What the user does after a document holding "Kept" was stored, and what must come of it.
  it.each<[string, (edits: Edits) => Promise<void>, string, RefusalReason[]]>([
    [
      "undone before the store answered: what is left of it goes, and nobody is told",
      async ({ h, undo }) => {
        type(h.ydoc, PASTE);
        undo();
        type(h.ydoc, " later");
      },
      "Kept later",
      [],
    ],
    [
      "kept, with typing after it: it is taken out and the typing stored",
      async ({ h }) => {
        type(h.ydoc, PASTE);
        type(h.ydoc, " later");
      },
      "Kept later",
      ["too-large"],
    ],
    [
      "refused first, then undone and typed after",
      async ({ h, undo, wait }) => {
        type(h.ydoc, PASTE);
        await wait(200);
        undo();
        type(h.ydoc, " later");
      },
      "Kept later",
      ["too-large"],
    ],
  ])("%s", async (_, act, expected, refusals) => {
    const { store, h } = await openLoaded();
    type(h.ydoc, "Kept");
    await vi.advanceTimersByTimeAsync(200);
    const undoManager = new Y.UndoManager(h.ydoc.getText("t"), { captureTimeout: 0 });
    await act({ h, undo: () => undoManager.undo(), wait: (ms) => vi.advanceTimersByTimeAsync(ms) });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(textOf(h.ydoc)).toBe(expected);
    expect(storedText(store)).toBe(expected);
    expect(h.provider.hasPendingChanges).toBe(false);
    expect(h.provider.isStored).toBe(true);
    expect(h.refusals).toEqual(refusals);
    expect(h.statuses.at(-1)).toBe("saved");
    expect(h.statuses).not.toContain("error");
    // Nothing more is tried: the later polls carry no updates.
    const tries = store.syncCalls.filter((call) => call.body.updates).length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(store.syncCalls.filter((call) => call.body.updates)).toHaveLength(tries);
    h.provider.destroy();
  });

  it("that replaced stored text drops the changes for the page to load the document afresh", async () => {
    const { store, h } = await openLoaded();
    type(h.ydoc, "Kept");
    await vi.advanceTimersByTimeAsync(200);
    h.ydoc.transact(() => {
      const text = h.ydoc.getText("t");
      text.delete(0, 4);
      text.insert(0, PASTE);
    });
    type(h.ydoc, " later");
    await vi.advanceTimersByTimeAsync(200);
    expect(h.refusals).toEqual(["too-large"]);
    expect(h.stale).toBe(1);
    expect(storedText(store)).toBe("Kept");
    expect(h.provider.hasPendingChanges).toBe(false);
    expect(h.provider.isStored).toBe(false);
    // Typing into the old copy builds on what was dropped: it is not collected.
    type(h.ydoc, " more");
    expect(h.provider.hasPendingChanges).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(storedText(store)).toBe("Kept");
    h.provider.destroy();
  });

  // Blocks as the editor writes them: a paragraph is an element holding a text.
  const paragraph = (text: string, name = "paragraph") => {
    const block = new Y.XmlElement(name);
    block.insert(0, [new Y.XmlText(text)]);
    return block;
  };
  const blocksOf = (doc: Y.Doc) =>
    doc
      .getXmlFragment("default")
      .toArray()
      .map((block) => (block as Y.XmlElement).toArray().join(""));

  it.each<[string, (name: string) => Y.XmlElement[], { images: boolean }]>([
    [
      "pasted text",
      () => Array.from({ length: 20 }, (_, i) => paragraph(`Line ${i} ${"pasted ".repeat(9000)}`)),
      { images: false },
    ],
    [
      "an image with the text",
      () => [paragraph("pasted ".repeat(170_000)), paragraph("", "image")],
      { images: true },
    ],
  ])(
    "words typed into the last block of a refused insertion (%s) stay, and the refusal says what it carried",
    async (_, pasted, carried) => {
      const { store, h } = await openLoaded();
      const fragment = h.ydoc.getXmlFragment("default");
      fragment.insert(0, [paragraph("Kept before the paste.")]);
      await vi.advanceTimersByTimeAsync(200);
      const blocks = pasted("paste");
      fragment.insert(1, blocks);
      // Typed at the end of the last pasted block that holds text, in changes of their own.
      const last = [...blocks].reverse().find((block) => block.nodeName === "paragraph")!;
      const text = last.get(0) as Y.XmlText;
      for (const word of [" typed", " right after"]) text.insert(text.length, word);
      await vi.advanceTimersByTimeAsync(1_000);
      const shown = blocksOf(h.ydoc).filter((block) => block !== "");
      expect(shown).toEqual(["Kept before the paste.", " typed right after"]);
      const stored = new Y.Doc();
      Y.applyUpdate(stored, store.fullState(DOC));
      expect(blocksOf(stored).filter((block) => block !== "")).toEqual(shown);
      expect(h.refusals).toEqual(["too-large"]);
      expect(h.tooLarge).toEqual([carried]);
      expect(h.takenBack).toEqual([]);
      expect(h.provider.isStored).toBe(true);
      h.provider.destroy();
    },
  );

  it("names what the pending changes would add", async () => {
    const { store, h } = await openLoaded();
    type(h.ydoc, "stored ");
    await vi.advanceTimersByTimeAsync(200);
    store.injectFaults("drop", "drop");
    type(h.ydoc, "typed");
    h.ydoc.getText("t").delete(0, 2);
    type(h.ydoc, " after");
    expect(h.provider.unsentText()).toBe("typed after");
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000);
    expect(h.provider.unsentText()).toBe("");
    h.provider.destroy();
  });
});

describe("settling", () => {
  it.each<[string, Fault[], boolean]>([
    ["a store that takes the changes", [], true],
    ["a store that cannot be reached", ["drop"], false],
    ["a store that stores them but loses the answer", ["lose-answer"], false],
  ])("with %s", async (_, faults, stored) => {
    const { store, h } = await openLoaded();
    await expect(h.provider.settle()).resolves.toBe(true);
    type(h.ydoc, "pending");
    store.injectFaults(...faults);
    // Sent at once, without waiting for the typing pause.
    const settled = h.provider.settle();
    await vi.advanceTimersByTimeAsync(0);
    await expect(settled).resolves.toBe(stored);
    expect(h.provider.hasPendingChanges).toBe(!stored);
    h.provider.destroy();
  });

  it("whenStored waits through failures until a sync stores everything", async () => {
    const { store, h } = await openLoaded();
    type(h.ydoc, "pending");
    store.injectFaults("drop", "drop");
    let done = false;
    void h.provider.whenStored().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(150 + 1_000);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(done).toBe(true);
    h.provider.destroy();
  });

  it.each<[string, Fault[], boolean]>([
    ["stores them", [], true],
    ["is refused", ["drop"], false],
  ])("after destroy answers whether the final sync %s", async (_, faults, stored) => {
    const { store, h } = await openLoaded();
    store.injectFaults("drop");
    type(h.ydoc, "left behind");
    await vi.advanceTimersByTimeAsync(200);
    expect(h.provider.hasPendingChanges).toBe(true);
    store.injectFaults(...faults);
    h.provider.destroy();
    await expect(h.provider.settle()).resolves.toBe(stored);
  });
});

describe("stopping", () => {
  it("destroying a provider that never loaded sends nothing", async () => {
    const { api, calls } = scripted(() => syncAnswer());
    const h = open(api);
    h.provider.destroy();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(0);
  });

  it("destroying during the load applies nothing and sends nothing", async () => {
    const state = bytesToBase64(foreignUpdate("loaded late"));
    const { api, calls } = scripted(
      () => syncAnswer(),
      () => loadAnswer({}, state, 3),
    );
    const h = open(api);
    const loading = h.provider.connect();
    h.provider.destroy();
    await loading;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.ydoc.getText("t").toString()).toBe("");
    expect(calls).toHaveLength(0);
  });

  it("sends every pending update merged, past the batch limit, with the presence marked gone", async () => {
    const { store, h } = await openLoaded();
    for (let i = 0; i < 3; i++) type(h.ydoc, "y".repeat(300 * 1024));
    h.provider.destroy();
    await vi.advanceTimersByTimeAsync(10_000);
    const final = store.syncCalls.at(-1)!;
    expect(final.body.updates).toHaveLength(1);
    const leaving = new Awareness(new Y.Doc());
    applyAwarenessUpdate(leaving, base64ToBytes(final.body.awareness as string), null);
    expect(leaving.getStates().has(h.ydoc.clientID)).toBe(false);
    expect(leaving.meta.get(h.ydoc.clientID)).toBeDefined();
    leaving.destroy();
    const check = new Y.Doc();
    Y.applyUpdate(check, store.fullState(DOC));
    expect(check.getText("t").length).toBe(3 * 300 * 1024);
  });

  it.each([
    [false, 1],
    [true, 0],
  ])("page-hide with persisted %s sends %i final sync", async (persisted, finals) => {
    const { api, calls } = scripted(() => syncAnswer());
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    const before = calls.length;
    const event = new Event("pagehide") as PageTransitionEvent;
    Object.defineProperty(event, "persisted", { value: persisted });
    window.dispatchEvent(event);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.length - before).toBe(finals);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls.length - before).toBe(persisted ? 3 : 1);
    h.provider.destroy();
  });
});

describe("polling", () => {
  it("polls every 1.5 s while visible and every 10 s while hidden", async () => {
    const { api, calls } = scripted(() => syncAnswer());
    const h = open(api);
    await h.provider.connect();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(calls).toHaveLength(3);
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    await vi.advanceTimersByTimeAsync(1_500);
    const hiddenFrom = calls.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls.length - hiddenFrom).toBe(1);
    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.length - hiddenFrom).toBe(2);
    visibility.mockRestore();
    h.provider.destroy();
  });
});
