// The comment threads of an open account document: fetched when it opens and every 15 s while
// the page is visible, handed to the editor's marks, and opened from a link to one of them.
// Documents of this computer have no comments; nothing is fetched for them.
import { useCallback, useEffect, useRef, useState, type Dispatch } from "react";
import type { Editor } from "@tiptap/core";
import { setCommentRanges } from "../../../editor/commentHighlight";
import { documentApiPath } from "../../../lib/api/documentPaths";
import { useAuth } from "../../../providers/AuthProvider";
import type { PanelAction } from "../pagePanels";
import type { CommentFlash, CommentThread } from "./commentTypes";
import { tabOf } from "./threadOrder";

export const COMMENTS_POLL_MS = 15_000;
export const COMMENT_FLASH_MS = 1_500;

export interface DocumentComments {
  threads: CommentThread[];
  flash: CommentFlash | null;
  /** Fetches the list again; answers it, or null when it could not be had. */
  loadComments(): Promise<CommentThread[] | null>;
  /** Opens the thread that holds the comment `id` (a thread or one of its replies). */
  focusComment(id: string): Promise<void>;
}

export interface DocumentCommentInputs {
  editor: Editor | null;
  documentId: string;
  local: boolean;
  activeCommentId: string | null;
  dispatch: Dispatch<PanelAction>;
}

export function useDocumentComments({
  editor,
  documentId,
  local,
  activeCommentId,
  dispatch,
}: DocumentCommentInputs): DocumentComments {
  const { api } = useAuth();
  const [threads, setThreads] = useState<CommentThread[]>([]);
  const [flash, setFlash] = useState<CommentFlash | null>(null);
  const flashTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // Refreshes may overlap; whichever answer comes last is shown.
  const loadComments = useCallback(async () => {
    if (local) return null;
    try {
      const answer = await api<{ comments?: unknown }>(documentApiPath(documentId, "comments"));
      const list = (Array.isArray(answer.comments) ? (answer.comments as CommentThread[]) : []).map(
        (thread) => ({ ...thread, replies: Array.isArray(thread.replies) ? thread.replies : [] }),
      );
      setThreads(list);
      return list;
    } catch {
      return null;
    }
  }, [api, documentId, local]);

  useEffect(() => {
    if (local) return;
    void loadComments();
    const timer = setInterval(() => {
      if (document.visibilityState !== "hidden") void loadComments();
    }, COMMENTS_POLL_MS);
    return () => clearInterval(timer);
  }, [local, loadComments]);

  useEffect(() => {
    const open = threads.filter((thread) => tabOf(thread) === "open");
    dispatch({ type: "setOpenCommentCount", count: open.length });
    if (!editor || editor.isDestroyed) return;
    const ranges = open.flatMap((thread) =>
      thread.anchor ? [{ id: thread.id, anchor: thread.anchor }] : [],
    );
    setCommentRanges(editor, ranges, activeCommentId);
  }, [editor, threads, activeCommentId, dispatch]);

  useEffect(() => () => clearTimeout(flashTimer.current), []);

  const focusComment = useCallback(
    async (id: string) => {
      const list = await loadComments();
      const thread = list?.find(
        (candidate) => candidate.id === id || candidate.replies.some((reply) => reply.id === id),
      );
      if (!thread || thread.isDeleted) return;
      dispatch({ type: "setFocusMode", on: false });
      dispatch({ type: "clearCommentDraft" });
      dispatch({ type: "activateComment", id: thread.id });
      setFlash({ id: thread.id, key: Date.now() });
      clearTimeout(flashTimer.current);
      flashTimer.current = setTimeout(() => setFlash(null), COMMENT_FLASH_MS);
    },
    [dispatch, loadComments],
  );

  return { threads, flash, loadComments, focusComment };
}
