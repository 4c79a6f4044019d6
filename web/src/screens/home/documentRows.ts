// Changes to the rows the home page shows, each giving a new list.
import type { DocumentSummary } from "./homeModel";

/** The next page's rows after `shown`, leaving out any already shown: a copy or a trash made
 * since the last page moves the offset the next page starts at. */
export function appendNew(shown: DocumentSummary[], page: DocumentSummary[]): DocumentSummary[] {
  const ids = new Set(shown.map((doc) => doc.id));
  return [...shown, ...page.filter((doc) => !ids.has(doc.id))];
}

export function withFirst(rows: DocumentSummary[], doc: DocumentSummary): DocumentSummary[] {
  return [doc, ...rows.filter((row) => row.id !== doc.id)];
}

export function withChanged(
  rows: DocumentSummary[],
  id: string,
  change: Partial<DocumentSummary>,
): DocumentSummary[] {
  return rows.map((row) => (row.id === id ? { ...row, ...change } : row));
}

export function without(rows: DocumentSummary[], id: string): DocumentSummary[] {
  return rows.filter((row) => row.id !== id);
}
