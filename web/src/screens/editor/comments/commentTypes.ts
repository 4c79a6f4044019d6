// Comment threads as the account service answers them, and the paths of the comment calls.
import type { CommentAnchor } from "../../../editor/commentHighlight";
import type { Person } from "../../../lib/people/displayName";

export interface CommentEntry {
  id: string;
  content: string;
  author: Person | null;
  createdAt: string;
  updatedAt: string;
  isDeleted: boolean;
  isMine: boolean;
}

export interface CommentThread extends CommentEntry {
  quote?: string | null;
  anchor?: CommentAnchor | null;
  resolvedAt: string | null;
  resolvedBy: Person | null;
  replies: CommentEntry[];
}

/** A comment being started from a selection. */
export interface PendingComment {
  quote: string;
  anchor: CommentAnchor | null;
}

/** A thread to bring to the user's attention; the key changes each time. */
export interface CommentFlash {
  id: string;
  key: number;
}

export type CommentTab = "open" | "resolved";
