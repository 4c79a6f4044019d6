// Who may do what on an open document, from its meta and the session.
import { isLocalId } from "../../lib/api/documentRouting";
import type { SessionStatus } from "../../providers/AuthProvider";
import { canWriteFor, type DocumentMeta } from "../../sync/DocumentSyncProvider";

export interface EditorRules {
  local: boolean;
  editable: boolean;
  canComment: boolean;
  canViewHistory: boolean;
}

export function isEditorRole(role: string): boolean {
  return role === "owner" || role === "editor";
}

/**
 * `locked`: the route holds the document read-only (the store turned this page's edits away, or
 * a fresh copy is being loaded).
 */
export function editorRules(
  documentId: string,
  meta: DocumentMeta,
  status: SessionStatus,
  locked: boolean,
): EditorRules {
  const local = isLocalId(documentId);
  return {
    local,
    editable: canWriteFor(meta.role, meta.trashed) && !locked,
    canComment: status === "authenticated" && !local && !meta.trashed && meta.role !== "viewer",
    canViewHistory: isEditorRole(meta.role),
  };
}
