// A store in memory that keeps the local sync contract the way the native store does: strict
// base64, at most 1 MiB of decoded updates per call, a log of rows numbered from `next_seq`,
// compaction into a base state once a sync leaves more than 300 rows, a reset for callers whose
// position lies before the base, and 403 for updates to a trashed document. Tests drive providers
// against it and compare the documents with its full state.
import * as Y from "yjs";
import { ApiError } from "../../lib/api/apiError";
import type { CallOptions as ApiOptions } from "../../lib/api/documentRouting";

export const UPDATE_LIMIT_BYTES = 1_048_576;
export const COMPACTION_THRESHOLD = 300;

interface Row {
  seq: number;
  clientId: string;
  data: Uint8Array;
}

interface StoredDocument {
  title: string;
  role: string;
  trashedAt: string | null;
  baseState: Uint8Array | null;
  baseSeq: number;
  nextSeq: number;
  rows: Row[];
}

/** What a fault does: "drop" loses the request, "lose-answer" stores it and loses the answer. */
export type Fault = "drop" | "lose-answer";

export interface SyncCall {
  path: string;
  body: Record<string, unknown>;
}

export class FakeSyncStore {
  readonly syncCalls: SyncCall[] = [];
  compactions = 0;
  resets = 0;
  private readonly documents = new Map<string, StoredDocument>();
  private readonly faults: Fault[] = [];

  constructor(private readonly compactionThreshold = COMPACTION_THRESHOLD) {}

  create(id: string, title = "Untitled document"): void {
    this.documents.set(id, {
      title,
      role: "owner",
      trashedAt: null,
      baseState: null,
      baseSeq: 0,
      nextSeq: 1,
      rows: [],
    });
  }

  /** The local store always answers "owner"; the account service answers the user's role. */
  setRole(id: string, role: string): void {
    this.doc(id).role = role;
  }

  rename(id: string, title: string): void {
    this.doc(id).title = title;
  }

  isTrashed(id: string): boolean {
    return this.doc(id).trashedAt !== null;
  }

  trash(id: string, trashed = true): void {
    this.doc(id).trashedAt = trashed ? "2025-01-01T00:00:00.000Z" : null;
  }

  remove(id: string): void {
    this.documents.delete(id);
  }

  rowCount(id: string): number {
    return this.doc(id).rows.length;
  }

  head(id: string): number {
    return this.doc(id).nextSeq - 1;
  }

  /** The next calls fail in this order, one fault each. */
  injectFaults(...faults: Fault[]): void {
    this.faults.push(...faults);
  }

  /** The routed document call, as the page's `api` answers it: the data, or a thrown ApiError. */
  readonly api = async (path: string, options: ApiOptions = {}): Promise<unknown> => {
    await Promise.resolve();
    const fault = this.faults.shift();
    if (fault === "drop") throw networkError();
    const answer = this.route(path, options);
    if (fault === "lose-answer") throw networkError();
    return answer;
  };

  fullState(id: string): Uint8Array {
    const doc = this.doc(id);
    const parts = [doc.baseState ?? new Uint8Array(), ...doc.rows.map((row) => row.data)];
    const nonEmpty = parts.filter((part) => part.length > 0);
    if (nonEmpty.length === 0) return new Uint8Array();
    return nonEmpty.length === 1 ? nonEmpty[0]! : Y.mergeUpdates(nonEmpty);
  }

  private route(path: string, options: ApiOptions): unknown {
    const match = /^documents\/([^/]+)\/(load|sync)$/.exec(path);
    if (!match) throw new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
    const id = decodeURIComponent(match[1]!);
    if (match[2] === "load" && (options.method ?? "GET") === "GET") return this.load(id);
    if (match[2] === "sync" && options.method === "POST") {
      const body = (options.body ?? {}) as Record<string, unknown>;
      this.syncCalls.push({ path, body });
      return this.sync(id, body);
    }
    throw new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
  }

  private load(id: string): unknown {
    const doc = this.documents.get(id);
    if (!doc) throw notFound();
    return {
      document: { id, title: doc.title, role: doc.role, trashedAt: doc.trashedAt },
      seq: doc.nextSeq - 1,
      state: bytesToBase64(this.fullState(id)),
    };
  }

  private sync(id: string, body: Record<string, unknown>): unknown {
    const after = body.after;
    if (typeof after !== "number" || !Number.isSafeInteger(after)) {
      throw new ApiError("Request failed (400 VALIDATION_ERROR)", 400, "VALIDATION_ERROR");
    }
    const clientId =
      typeof body.clientId === "string" ? [...body.clientId].slice(0, 64).join("") : "";
    const updates = Array.isArray(body.updates) ? body.updates.map(decodeStrict) : [];
    const total = updates.reduce((sum, update) => sum + update.length, 0);
    if (total > UPDATE_LIMIT_BYTES) {
      throw new ApiError("Request failed (413 PAYLOAD_TOO_LARGE)", 413, "PAYLOAD_TOO_LARGE");
    }
    const doc = this.documents.get(id);
    if (!doc) throw notFound();
    const title = doc.title;
    if (updates.length > 0 && doc.trashedAt !== null) {
      throw new ApiError("Request failed (403 DOCUMENT_TRASHED)", 403, "DOCUMENT_TRASHED");
    }
    for (const data of updates) doc.rows.push({ seq: doc.nextSeq++, clientId, data });
    const head = doc.nextSeq - 1;
    if (after < doc.baseSeq) this.resets += 1;
    const answer =
      after < doc.baseSeq
        ? { reset: { seq: head, state: bytesToBase64(this.fullState(id)) }, updates: [] }
        : {
            reset: null,
            updates: doc.rows
              .filter((row) => row.seq > after)
              .map((row) => ({
                clientId: row.clientId,
                data: bytesToBase64(row.data),
                seq: row.seq,
              })),
          };
    if (doc.rows.length > this.compactionThreshold) {
      doc.baseState = this.fullState(id);
      doc.baseSeq = head;
      doc.rows = [];
      this.compactions += 1;
    }
    return {
      presence: [],
      ...answer,
      role: doc.role,
      seq: head,
      title,
      trashed: doc.trashedAt !== null,
    };
  }

  private doc(id: string): StoredDocument {
    const doc = this.documents.get(id);
    if (!doc) throw new Error(`no document ${id}`);
    return doc;
  }
}

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;
const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/** Standard base64, strictly: whole quanta, padding only at the end, unused bits zero. */
export function decodeStrict(value: unknown): Uint8Array {
  const invalid = () =>
    new ApiError("Request failed (400 VALIDATION_ERROR)", 400, "VALIDATION_ERROR");
  if (typeof value !== "string" || value.length % 4 !== 0 || !BASE64.test(value)) throw invalid();
  const padding = value.endsWith("==") ? 2 : value.endsWith("=") ? 1 : 0;
  if (padding > 0) {
    const last = ALPHABET.indexOf(value[value.length - padding - 1]!);
    if ((last & (padding === 2 ? 0b1111 : 0b11)) !== 0) throw invalid();
  }
  return new Uint8Array(Buffer.from(value, "base64"));
}

function bytesToBase64(bytes: Uint8Array): string {
  return Buffer.from(bytes).toString("base64");
}

function notFound(): ApiError {
  return new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
}

function networkError(): ApiError {
  return new ApiError("Network error", 0, "NETWORK_ERROR");
}
