// Which side a document call goes to, and how its method is chosen.

/** Options of a document API call; no other member has any effect. */
export interface CallOptions {
  method?: string;
  body?: unknown;
}

export const LOCAL_ID_PREFIX = "loc_";

export function isLocalId(id: unknown): boolean {
  return typeof id === "string" && id.startsWith(LOCAL_ID_PREFIX);
}

export function stripLeadingSlashes(path: string): string {
  return path.replace(/^\/+/, "");
}

const LOCAL_DOCUMENT_PATH = /^documents\/loc_[A-Za-z0-9]+(?:[/?]|$)/;

/** True when the path addresses a document of this computer, whoever is signed in. */
export function isLocalDocumentPath(path: string): boolean {
  return LOCAL_DOCUMENT_PATH.test(stripLeadingSlashes(path));
}

export function requestMethod(options?: CallOptions): string {
  if (options?.method !== undefined) return options.method;
  return options !== undefined && "body" in options ? "POST" : "GET";
}

/** The `local` member of a document summary when it is an object, else null. */
export function localInfoOf(summary: unknown): Record<string, unknown> | null {
  if (typeof summary !== "object" || summary === null) return null;
  const local = (summary as { local?: unknown }).local;
  return typeof local === "object" && local !== null ? (local as Record<string, unknown>) : null;
}
