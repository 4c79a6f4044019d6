// What the home page lists: where documents come from (this computer or the account), the views
// each source offers, the summaries it reads, and the list query it sends.
import type { SessionStatus } from "../../providers/AuthProvider";
import { localInfoOf } from "../../lib/api/documentRouting";
import type { Person } from "../../lib/people/displayName";

export type Source = "local" | "cloud";
export type View = "recent" | "owned" | "shared" | "starred" | "trash";
export type Layout = "grid" | "list";

export const SOURCE_VIEWS: Readonly<Record<Source, readonly View[]>> = {
  local: ["recent", "starred", "trash"],
  cloud: ["recent", "owned", "shared", "starred", "trash"],
};

/** The fields of a document summary the home page reads (local and account alike). */
export interface DocumentSummary {
  id: string;
  title: string;
  excerpt?: string | null;
  starred?: boolean;
  role?: string;
  linkAccess?: string;
  isPublished?: boolean;
  owner?: Person | null;
  lastEditedAt?: string | null;
  lastOpenedAt?: string | null;
  trashedAt?: string | null;
  local?: { cloudId?: string | null; cloudAccount?: string | null } | null;
}

export interface ListAnswer {
  documents?: DocumentSummary[];
  nextCursor?: string | number | null;
}

export const PAGE_SIZE = 40;

/** Signed out, only this computer can be shown, whatever source was chosen before. */
export function effectiveSource(stored: Source, status: SessionStatus): Source {
  return status === "authenticated" ? stored : "local";
}

/** The chosen view when the source offers it, else "recent". */
export function visibleView(source: Source, chosen: View): View {
  return SOURCE_VIEWS[source].includes(chosen) ? chosen : "recent";
}

/** The list's query text, form-encoded, its parameters in the order the list route reads. */
export function listQuery(view: View, query: string, cursor?: string): string {
  const params = new URLSearchParams({ view, limit: String(PAGE_SIZE) });
  if (query !== "") params.append("q", query);
  if (cursor !== undefined) params.append("cursor", cursor);
  return params.toString();
}

export function cursorText(cursor: ListAnswer["nextCursor"]): string | null {
  return cursor === null || cursor === undefined || cursor === "" ? null : String(cursor);
}

/**
 * The cursor "Load more" sends once `removed` rows left the shown list after the cursor came. A
 * cursor of digits is an offset into the list, and every row that left it (trashed, restored,
 * deleted, unstarred in Starred) moved the rest up by one; without the shift the next page would
 * start that many rows too late. Any other cursor is the service's own and goes as it came.
 */
export function shiftedCursor(cursor: string, removed: number): string {
  if (!/^\d+$/.test(cursor) || removed <= 0) return cursor;
  return String(Math.max(0, Number(cursor) - removed));
}

/** Whether the signed-in user may rename the document. */
export function canEdit(doc: DocumentSummary): boolean {
  return doc.role === "owner" || doc.role === "editor";
}

/**
 * Whether the row menu offers "Upload to account": a document of this computer, signed in, and
 * not uploaded to this very account (one uploaded to another account may go up again).
 */
export function offersUpload(
  doc: DocumentSummary,
  status: SessionStatus,
  accountId: unknown,
): boolean {
  const local = localInfoOf(doc);
  return local !== null && status === "authenticated" && local.cloudAccount !== accountId;
}

export function isShared(doc: DocumentSummary): boolean {
  return doc.role !== "owner" || doc.linkAccess === "link";
}

/** The name of each source's section, in the sidebar and after the list heading. */
export const SOURCE_SECTION_KEYS: Readonly<Record<Source, string>> = {
  local: "desktop.home.localSection",
  cloud: "desktop.home.cloudSection",
};
