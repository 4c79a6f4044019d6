// DocumentSyncProvider keeps one open document's Yjs document in step with the document's edit
// log on the side that holds it (the local store or the account service; the routed `api` call
// decides which). It loads the full state once, then runs one sync call at a time carrying the
// local updates not yet confirmed and this page's presence, and applies what comes back.
//
// Thread rules: the page has one script thread; at most one sync call is in flight, and a run
// asked for meanwhile is folded into the run that the end of that call schedules.
import * as Y from "yjs";
import {
  Awareness,
  applyAwarenessUpdate,
  encodeAwarenessUpdate,
  removeAwarenessStates,
} from "y-protocols/awareness";
import { ApiError } from "../lib/api/apiError";
import { documentApiPath } from "../lib/api/documentPaths";
import type { ApiCall } from "./apiCall";
import { base64ToBytes, bytesToBase64 } from "./base64";
import { parseLoadAnswer, parseSyncAnswer, type DocumentJson, type SyncAnswer } from "./wireForms";
import { newSessionId } from "./sessionId";
import {
  compactChanges,
  deletesOnlyOwnInsertions,
  insertedClocks,
  insertedText,
  insertsImage,
  withoutInsertions,
} from "./unsentChanges";

export const SYNC_DEBOUNCE_MS = 150;
/**
 * Longest that a stream of changes may keep postponing the next run. Each change moves the run
 * to shortly after itself, so without a limit someone who keeps typing (or whose caret keeps
 * moving) would send nothing until they pause, and a crash would lose all of it.
 */
export const MAX_POSTPONE_MS = 1_000;
export const IDLE_POLL_MS = 1_500;
export const HIDDEN_POLL_MS = 10_000;
export const MAX_BACKOFF_MS = 30_000;
export const MAX_BATCH_BYTES = 700 * 1024;
/**
 * The most other sessions whose presence is shown. The page names three people and draws four
 * circles; beyond a hundred, carets and "+N" say nothing more, and thousands would hold the page
 * at every sync.
 */
export const MAX_PRESENCE_SESSIONS = 100;

export type SyncStatus = "connecting" | "saving" | "saved" | "offline" | "error";

export interface DocumentMeta {
  title: string;
  role: string;
  trashed: boolean;
}

/**
 * Why the other side refused this page's changes: "forbidden" (403; the unsent changes were
 * dropped and the provider stopped writing) or "too-large" (413; the refused change was taken out
 * of the document, or the document must be loaded afresh, and the changes after it go on).
 */
export type RefusalReason = "forbidden" | "too-large";

export interface SyncProviderOptions {
  documentId: string;
  api: ApiCall;
  onStatus(status: SyncStatus): void;
  onMeta(meta: DocumentMeta): void;
  onGone(): void;
  /**
   * Told once per refusal, so the page can say why nothing is being saved. For a change too
   * large, `images` says whether it carried images (else it was text, as a long paste is).
   */
  onRefused?(reason: RefusalReason, error: ApiError, detail?: { images: boolean }): void;
  /**
   * A change too large was taken out of the document, and with it text typed after it that could
   * not be kept: `lost` is that text, for the page to hand back to the user.
   */
  onTakenBack?(lost: string): void;
  /**
   * Writing became possible again after local changes were dropped: the open Yjs document holds
   * edits the other side never took, so it must be loaded afresh before anyone writes to it.
   * `dropped` is the text typed after a refused change that went with it (empty when none), for
   * the page to hand back to the user.
   */
  onStale?(dropped: string): void;
}

/** True when the role may change the content and the document is not in the trash. */
export function canWriteFor(role: string | undefined, trashed: boolean): boolean {
  return !trashed && (role === "owner" || role === "editor");
}

interface Batch {
  update: Uint8Array;
  count: number;
}

type Settler = { resolve(stored: boolean): void; untilStored: boolean };

export class DocumentSyncProvider {
  readonly ydoc: Y.Doc;
  readonly options: SyncProviderOptions;
  readonly awareness: Awareness;
  readonly sessionId: string;

  private seq = 0;
  private synced = false;
  private pending: Uint8Array[] = [];
  private awarenessDirty = true;
  private inFlight = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  /** When the run must happen at the latest, once changes have started postponing it. */
  private changeDeadline: number | undefined;
  private failures = 0;
  private destroyed = false;
  private canWrite = false;
  private readonly remoteClients = new Map<string, Set<number>>();
  /** Sync calls sent so far, each answer known by its call's number. */
  private callsSent = 0;
  /**
   * The title of a rename this page made: the answers of calls sent before the rename was
   * answered carry the title from before, and would show it again for a moment. From the call
   * numbered `from` on, answers speak for the title again.
   */
  private titleHold: { title: string; from: number } | null = null;

  // Beyond the protocol's own fields: whether destroy() has run, whether the document is gone,
  // whether local updates were ever dropped (the Yjs document then differs from the store for
  // good), whether the page was told to load it afresh, and whether it was told of a change too
  // large for the store since the last stored batch.
  private finished = false;
  private gone = false;
  private discarded = false;
  private staleReported = false;
  private tooLargeTold = false;
  /** Waiting for the pending changes to be stored (settle, whenStored). */
  private settlers: Settler[] = [];
  /** Whether the final sync stored what was left; set by destroy(). */
  private finalSync: Promise<boolean> | null = null;
  /** The sync call under way: how many of the pending updates it stores (0 when it fails). */
  private running: Promise<number> | null = null;

  constructor(ydoc: Y.Doc, options: SyncProviderOptions) {
    this.ydoc = ydoc;
    this.options = options;
    this.awareness = new Awareness(ydoc);
    this.sessionId = newSessionId();
    ydoc.on("update", this.handleUpdate);
    this.awareness.on("update", this.handleAwareness);
    document.addEventListener("visibilitychange", this.handleVisibility);
    window.addEventListener("online", this.handleOnline);
    window.addEventListener("pagehide", this.handlePageHide);
  }

  get hasPendingChanges(): boolean {
    return this.pending.length > 0;
  }

  /**
   * True while the Yjs document holds nothing that the store has not taken: nothing is pending,
   * and no local change was ever dropped.
   */
  get isStored(): boolean {
    return this.pending.length === 0 && !this.discarded;
  }

  /**
   * Sends the pending changes at once. Resolves true as soon as the store holds them all (at once
   * when nothing is pending), false when a sync call fails or changes were dropped instead. After
   * destroy() it answers for the final sync.
   */
  settle(): Promise<boolean> {
    if (this.finalSync) return this.finalSync;
    if (this.pending.length === 0 || this.destroyed) return Promise.resolve(this.isStored);
    const settled = new Promise<boolean>((resolve) =>
      this.settlers.push({ resolve, untilStored: false }),
    );
    this.schedule(0);
    return settled;
  }

  /** Resolves once a sync has stored every pending change, however many tries it takes. */
  whenStored(): Promise<void> {
    if (this.finalSync) {
      return this.finalSync.then((stored) => (stored ? undefined : new Promise<void>(() => {})));
    }
    if (this.isStored) return Promise.resolve();
    return new Promise<boolean>((resolve) =>
      this.settlers.push({ resolve, untilStored: true }),
    ).then(() => undefined);
  }

  /** The text that the pending changes add to the document, as typed. */
  unsentText(): string {
    const from = this.unsentFrom();
    return from === null ? "" : insertedText(this.ydoc, this.ydoc.clientID, from);
  }

  /** Loads the full state; throws the call's error (the caller then destroys the provider). */
  async connect(): Promise<DocumentJson> {
    this.options.onStatus("connecting");
    const answer = parseLoadAnswer(await this.options.api(this.path("load")));
    if (this.destroyed) return answer.document;
    const state = answer.state ? base64ToBytes(answer.state) : new Uint8Array();
    if (state.length > 0) Y.applyUpdate(this.ydoc, state, this);
    this.seq = answer.seq;
    this.setWritable(canWriteFor(answer.document.role, isPresent(answer.document.trashedAt)));
    this.synced = true;
    this.options.onStatus("saved");
    this.schedule(0);
    return answer.document;
  }

  setCanWrite(value: boolean): void {
    this.setWritable(value);
  }

  flush(): void {
    this.schedule(0);
  }

  destroy(): void {
    if (this.finished) return;
    this.finished = true;
    this.destroyed = true;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    document.removeEventListener("visibilitychange", this.handleVisibility);
    window.removeEventListener("online", this.handleOnline);
    window.removeEventListener("pagehide", this.handlePageHide);
    this.ydoc.off("update", this.handleUpdate);
    this.awareness.off("update", this.handleAwareness);
    this.finalSync =
      this.synced && !this.gone ? this.sendFinalSync() : Promise.resolve(this.isStored);
    void this.finalSync.then((stored) => this.settleAll(stored));
    this.awareness.destroy();
  }

  /** Nobody waits for it; its outcome only tells settle() whether the last changes were kept. */
  private sendFinalSync(): Promise<boolean> {
    removeAwarenessStates(this.awareness, [this.awareness.clientID], "local");
    const batch =
      this.pending.length > 0 && this.canWrite
        ? { update: mergeAll(this.pending), count: this.pending.length }
        : null;
    const body = this.buildRequest(batch, true);
    const kept = !this.discarded;
    const sent = this.options.api(this.path("sync"), { method: "POST", body }).then(
      () => true,
      () => false,
    );
    // Only the changes it carries can be lost by it; without any, what was stored stays so. A
    // call still under way may store them all the same: then nothing was lost either.
    if (!batch) return Promise.resolve(this.isStored);
    const running = this.running ?? Promise.resolve(0);
    return Promise.all([sent, running]).then(
      ([ok, storedByRunning]) => kept && (ok || storedByRunning >= batch.count),
    );
  }

  private readonly handleUpdate = (update: Uint8Array, origin: unknown): void => {
    if (origin === this || this.destroyed) return;
    if (!this.canWrite) {
      this.discarded = true;
      return;
    }
    this.pending.push(update);
    this.options.onStatus("saving");
    this.scheduleAfterChange(SYNC_DEBOUNCE_MS);
  };

  private readonly handleAwareness = (
    change: { added: number[]; updated: number[]; removed: number[] },
    origin: unknown,
  ): void => {
    if (origin !== "local") return;
    const own = this.awareness.clientID;
    const touched = [...change.added, ...change.updated, ...change.removed];
    if (!touched.includes(own)) return;
    this.awarenessDirty = true;
    this.scheduleAfterChange(2 * SYNC_DEBOUNCE_MS);
  };

  private readonly handleVisibility = (): void => {
    if (document.visibilityState === "visible") this.schedule(0);
  };

  private readonly handleOnline = (): void => {
    this.failures = 0;
    this.schedule(0);
  };

  private readonly handlePageHide = (event: Event): void => {
    if (!(event as PageTransitionEvent).persisted) this.destroy();
  };

  private setWritable(value: boolean): void {
    if (value && this.discarded) {
      // Updates after a dropped one would build on content the other side never received.
      this.canWrite = false;
      this.reportStale();
      return;
    }
    this.canWrite = value;
  }

  private schedule(delay: number): void {
    if (this.destroyed || !this.synced || this.inFlight) return;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.changeDeadline = undefined;
      void this.run();
    }, delay);
  }

  /** Like `schedule`, but never later than MAX_POSTPONE_MS after the first change of a stream. */
  private scheduleAfterChange(delay: number): void {
    const now = Date.now();
    this.changeDeadline ??= now + MAX_POSTPONE_MS;
    this.schedule(Math.max(0, Math.min(delay, this.changeDeadline - now)));
  }

  private nextDelay(): number {
    if (this.failures > 0) return Math.min(MAX_BACKOFF_MS, 1000 * 2 ** (this.failures - 1));
    if (this.pending.length > 0 || this.awarenessDirty) return SYNC_DEBOUNCE_MS;
    if (document.visibilityState === "hidden") return HIDDEN_POLL_MS;
    return IDLE_POLL_MS;
  }

  private takeBatch(): Batch | null {
    const [first, ...rest] = this.pending;
    if (!first || !this.canWrite) return null;
    const taken = [first];
    let total = first.length;
    for (const update of rest) {
      if (total + update.length > MAX_BATCH_BYTES) break;
      total += update.length;
      taken.push(update);
    }
    return { update: mergeAll(taken), count: taken.length };
  }

  private buildRequest(batch: Batch | null, withAwareness: boolean): Record<string, unknown> {
    const body: Record<string, unknown> = {
      clientId: String(this.ydoc.clientID),
      sessionId: this.sessionId,
      after: this.seq,
    };
    if (batch) body.updates = [bytesToBase64(batch.update)];
    if (withAwareness) {
      const own = this.awareness.clientID;
      body.awareness = bytesToBase64(encodeAwarenessUpdate(this.awareness, [own]));
    }
    return body;
  }

  private async run(): Promise<void> {
    if (this.destroyed || this.inFlight) return;
    this.inFlight = true;
    const batch = this.takeBatch();
    const withAwareness = this.awarenessDirty;
    const body = this.buildRequest(batch, withAwareness);
    if (withAwareness) this.awarenessDirty = false;
    const sent = ++this.callsSent;
    const call = this.options.api(this.path("sync"), { method: "POST", body });
    this.running = call.then(
      () => batch?.count ?? 0,
      () => 0,
    );
    try {
      const answer = await call;
      if (this.destroyed) return;
      this.failures = 0;
      if (batch) {
        this.pending.splice(0, batch.count);
        this.tooLargeTold = false;
      }
      this.apply(parseSyncAnswer(answer), sent);
      this.options.onStatus(this.pending.length > 0 ? "saving" : "saved");
      if (this.pending.length === 0) this.settleAll(this.isStored);
    } catch (error) {
      if (!this.destroyed) this.fail(error, batch, withAwareness);
    } finally {
      this.inFlight = false;
      this.running = null;
      if (!this.destroyed) this.schedule(this.nextDelay());
    }
  }

  private fail(error: unknown, batch: Batch | null, carriedAwareness: boolean): void {
    if (carriedAwareness) this.awarenessDirty = true;
    const status = error instanceof ApiError ? error.status : undefined;
    if (status === 404 || status === 410) {
      this.destroyed = true;
      this.gone = true;
      this.options.onGone();
      this.settleAll(false);
      return;
    }
    if (error instanceof ApiError && batch && status === 413) {
      // The store answered: nothing is wrong with it, only with this change.
      this.failures = 0;
      this.takeBackTooLarge(batch, error);
      this.options.onStatus(this.pending.length > 0 ? "saving" : "saved");
      if (this.pending.length === 0) this.settleAll(this.isStored);
      return;
    }
    if (error instanceof ApiError && batch && status === 403) {
      this.canWrite = false;
      this.pending = [];
      this.discarded = true;
      this.options.onRefused?.("forbidden", error);
    }
    this.failures += 1;
    const offline = error instanceof ApiError && error.code === "NETWORK_ERROR";
    this.options.onStatus(offline ? "offline" : "error");
    this.settleAll(false);
  }

  /**
   * The store refused `batch` as too large, and would refuse it on every try, holding back every
   * change after it. The document may by now hold less than the batch carried (a paste that was
   * undone leaves only its length), and then that is sent instead. Otherwise the batch's
   * insertions are taken out of the document, which keeps the edits after them; when the batch
   * also removed content, taking it out cannot bring that back, and the changes are dropped for
   * the page to load the document afresh from the store. Either way the page is told, once for
   * the change however many tries taking it back takes.
   */
  private takeBackTooLarge(batch: Batch, error: ApiError): void {
    const own = this.ydoc.clientID;
    const from = this.unsentFrom() ?? Y.getState(this.ydoc.store, own);
    const fits = (update: Uint8Array) =>
      update.length < batch.update.length && update.length <= MAX_BATCH_BYTES;
    const now = compactChanges(this.ydoc, own, from);
    if (fits(now)) {
      this.pending = [now];
      return;
    }
    if (!this.tooLargeTold) {
      this.options.onRefused?.("too-large", error, { images: insertsImage(batch.update) });
    }
    this.tooLargeTold = true;
    const inserted = insertedClocks(batch.update, own);
    const taken =
      inserted && deletesOnlyOwnInsertions(batch.update, own, inserted)
        ? withoutInsertions(this.ydoc, own, inserted, from)
        : null;
    if (inserted && taken && fits(taken.changes)) {
      // What was typed after the refused change stays where it was typed; should any of it go
      // with the change all the same, it is handed back rather than lost unseen.
      const typedAfter = insertedText(this.ydoc, own, inserted.to);
      Y.applyUpdate(this.ydoc, taken.removal, this);
      this.pending = [taken.changes];
      if (insertedText(this.ydoc, own, inserted.to) !== typedAfter) {
        this.options.onTakenBack?.(typedAfter);
      }
      return;
    }
    // Later changes of this client would build on the dropped ones: none is taken any more. What
    // was typed after the refused change goes with it, and is handed back as text.
    const laterFrom = this.unsentFrom(this.pending.slice(batch.count));
    const dropped = laterFrom === null ? "" : insertedText(this.ydoc, own, laterFrom);
    this.canWrite = false;
    this.pending = [];
    this.discarded = true;
    this.reportStale(dropped);
  }

  /** The first clock of this client's changes in `updates` (those not stored yet), if any. */
  private unsentFrom(updates: readonly Uint8Array[] = this.pending): number | null {
    const own = this.ydoc.clientID;
    let from: number | null = null;
    for (const update of updates) {
      const clocks = insertedClocks(update, own);
      if (clocks && (from === null || clocks.from < from)) from = clocks.from;
    }
    return from;
  }

  private reportStale(dropped = ""): void {
    if (this.staleReported) return;
    this.staleReported = true;
    this.options.onStale?.(dropped);
  }

  /** Answers the waiting settle() calls; whenStored() waits on unless everything is stored. */
  private settleAll(stored: boolean): void {
    const waiting = this.settlers;
    this.settlers = stored ? [] : waiting.filter((settler) => settler.untilStored);
    for (const settler of waiting) {
      if (stored || !settler.untilStored) settler.resolve(stored);
    }
  }

  /**
   * Keeps `title` against the answers of sync calls sent before the rename that gives it is
   * answered; the function answered is called once it has been (stored or refused): later
   * calls' answers tell the title as it is then.
   */
  holdTitle(title: string): () => void {
    const hold = { title, from: Number.POSITIVE_INFINITY };
    this.titleHold = hold;
    return () => {
      if (this.titleHold === hold) hold.from = this.callsSent + 1;
    };
  }

  private apply(answer: SyncAnswer, sent: number): void {
    if (answer.reset) {
      // A compacted log with nothing in it answers an empty state; Yjs cannot apply zero bytes.
      const state = base64ToBytes(answer.reset.state);
      if (state.length > 0) Y.applyUpdate(this.ydoc, state, this);
    }
    const own = String(this.ydoc.clientID);
    const others = answer.updates
      .filter((row) => row.clientId !== own)
      .map((row) => base64ToBytes(row.data))
      .filter((update) => update.length > 0);
    if (others.length > 0) Y.applyUpdate(this.ydoc, mergeAll(others), this);
    this.seq = Math.max(this.seq, answer.seq);
    this.applyPresence(answer.presence);
    this.setWritable(canWriteFor(answer.role, answer.trashed));
    const hold = this.titleHold;
    if (hold && sent >= hold.from) this.titleHold = null;
    const title = hold && sent < hold.from ? hold.title : answer.title;
    this.options.onMeta({ title, role: answer.role, trashed: answer.trashed });
  }

  private applyPresence(presence: SyncAnswer["presence"]): void {
    const own = this.awareness.clientID;
    const present = new Set<string>();
    // The client ids each entry brings in, as the awareness itself reports them: no entry costs
    // a look at every state the awareness holds.
    let brought: number[] = [];
    const collect = ({ added }: { added: number[] }, origin: unknown) => {
      if (origin === this) brought.push(...added);
    };
    this.awareness.on("change", collect);
    try {
      for (const entry of presence) {
        if (entry.sessionId === this.sessionId) continue;
        // Past the cut, further sessions are not shown at all (as if they had left).
        if (!present.has(entry.sessionId) && present.size === MAX_PRESENCE_SESSIONS) continue;
        present.add(entry.sessionId);
        brought = [];
        applyAwarenessUpdate(this.awareness, base64ToBytes(entry.awareness), this);
        let clients = this.remoteClients.get(entry.sessionId);
        if (!clients) {
          clients = new Set();
          this.remoteClients.set(entry.sessionId, clients);
        }
        for (const id of brought) if (id !== own) clients.add(id);
      }
    } finally {
      this.awareness.off("change", collect);
    }
    const gone: number[] = [];
    for (const [session, clients] of this.remoteClients) {
      if (present.has(session)) continue;
      gone.push(...clients);
      this.remoteClients.delete(session);
    }
    if (gone.length > 0) removeAwarenessStates(this.awareness, gone, this);
  }

  private path(action: "load" | "sync"): string {
    return documentApiPath(this.options.documentId, action);
  }
}

function mergeAll(updates: Uint8Array[]): Uint8Array {
  return updates.length === 1 ? updates[0]! : Y.mergeUpdates(updates);
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null;
}
