// The answers of the load and sync calls, checked before anything is applied: an answer that
// does not have this shape counts as a failed call.

/** The document JSON of a load answer; the provider reads only `role` and `trashedAt`. */
export interface DocumentJson {
  [key: string]: unknown;
  id?: string;
  title?: string;
  role?: string;
  trashedAt?: string | null;
}

export interface LoadAnswer {
  state: string;
  seq: number;
  document: DocumentJson;
}

export interface SyncAnswer {
  updates: { clientId: string; data: string }[];
  seq: number;
  reset: { state: string } | null;
  presence: { sessionId: string; awareness: string }[];
  title: string;
  role: string;
  trashed: boolean;
}

export function parseLoadAnswer(data: unknown): LoadAnswer {
  const answer = record(data, "load answer");
  const state = answer.state ?? "";
  if (typeof state !== "string") throw new Error("load answer: state is not text");
  return {
    state,
    seq: number(answer.seq, "load answer: seq"),
    document: record(answer.document, "load answer: document") as DocumentJson,
  };
}

export function parseSyncAnswer(data: unknown): SyncAnswer {
  const answer = record(data, "sync answer");
  return {
    updates: list(answer.updates, "sync answer: updates").map((item) => {
      const row = record(item, "sync answer: update");
      return {
        clientId: text(row.clientId, "update clientId"),
        data: text(row.data, "update data"),
      };
    }),
    seq: number(answer.seq, "sync answer: seq"),
    reset:
      answer.reset === undefined || answer.reset === null
        ? null
        : { state: text(record(answer.reset, "sync answer: reset").state, "reset state") },
    presence: list(answer.presence, "sync answer: presence").map((item) => {
      const entry = record(item, "sync answer: presence entry");
      return {
        sessionId: text(entry.sessionId, "presence sessionId"),
        awareness: text(entry.awareness, "presence awareness"),
      };
    }),
    title: text(answer.title, "sync answer: title"),
    role: text(answer.role, "sync answer: role"),
    trashed: boolean(answer.trashed, "sync answer: trashed"),
  };
}

function record(value: unknown, what: string): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error(`${what} is not an object`);
  }
  return value as Record<string, unknown>;
}

function list(value: unknown, what: string): unknown[] {
  if (!Array.isArray(value)) throw new Error(`${what} is not a list`);
  return value;
}

function text(value: unknown, what: string): string {
  if (typeof value !== "string") throw new Error(`${what} is not text`);
  return value;
}

function number(value: unknown, what: string): number {
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new Error(`${what} is not a number`);
  return value;
}

function boolean(value: unknown, what: string): boolean {
  if (typeof value !== "boolean") throw new Error(`${what} is not true or false`);
  return value;
}
