// Which threads each tab of the comments panel lists, and in which order.
import type { CommentTab, CommentThread } from "./commentTypes";

/** The tab a thread belongs to; null for a deleted thread, which no tab lists. */
export function tabOf(thread: CommentThread): CommentTab | null {
  if (thread.isDeleted) return null;
  return thread.resolvedAt ? "resolved" : "open";
}

/**
 * The threads of a tab. Open threads follow the text: by the start of their anchor in the
 * current document (`startOf`; null when a thread has no anchor or it no longer resolves, and
 * those go last), the newer first at the same place. Resolved threads keep the list's order.
 */
export function threadsInTab(
  threads: readonly CommentThread[],
  tab: CommentTab,
  startOf: (thread: CommentThread) => number | null,
): CommentThread[] {
  const listed = threads.filter((thread) => tabOf(thread) === tab);
  if (tab === "resolved") return listed;
  const starts = new Map(listed.map((thread) => [thread, startOf(thread)]));
  return listed.sort((a, b) => {
    const startA = starts.get(a) ?? null;
    const startB = starts.get(b) ?? null;
    if (startA !== startB) {
      if (startA === null) return 1;
      if (startB === null) return -1;
      return startA - startB;
    }
    return a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0;
  });
}
