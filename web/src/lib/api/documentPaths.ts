// Where a document lives: its path in the document API ("documents/{id}/…") and its route in the
// page ("/d/{id}"). The id is encoded here and nowhere else, so any id stays one path segment.

export const DOCUMENTS_PATH = "documents";

/**
 * The document's API path, or the path of one of its actions ("load", "star", "versions", …),
 * followed by the ids and words below it ("versions", versionId), each encoded.
 */
export function documentApiPath(id: string, action?: string, ...below: string[]): string {
  const path = `${DOCUMENTS_PATH}/${encodeURIComponent(id)}`;
  if (action === undefined) return path;
  return [path, action, ...below.map(encodeURIComponent)].join("/");
}

/** The page's route to a document, with the template it should start from. */
export function documentRoute(id: string, template?: string): string {
  const route = `/d/${encodeURIComponent(id)}`;
  return template === undefined ? route : `${route}?template=${encodeURIComponent(template)}`;
}
