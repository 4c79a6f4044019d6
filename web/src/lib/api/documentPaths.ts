// Where a document lives: its path in the document API ("documents/{id}/…") and its route in the
// page ("/d/{id}"). The id is encoded here and nowhere else, so any id stays one path segment.

export const DOCUMENTS_PATH = "documents";

/** The document's API path, or the path of one of its actions ("load", "star", "versions", …). */
export function documentApiPath(id: string, action?: string): string {
  const path = `${DOCUMENTS_PATH}/${encodeURIComponent(id)}`;
  return action === undefined ? path : `${path}/${action}`;
}

/** The page's route to a document, with the template it should start from. */
export function documentRoute(id: string, template?: string): string {
  const route = `/d/${encodeURIComponent(id)}`;
  return template === undefined ? route : `${route}?template=${encodeURIComponent(template)}`;
}
