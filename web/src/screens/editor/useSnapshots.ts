// Snapshot saves: the stored JSON and plain text of a document follow the editor a little after
// each local edit, and whenever the page is hidden or goes away. The stored text never runs ahead
// of the edit log (the list's excerpt and the search would show text the document does not
// hold): a save waits until the store holds every change the content carries. A failed save, or
// one whose changes the store did not take, leaves the edit marked unsaved for the next trigger.
import { useCallback, useEffect, useRef } from "react";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import { editorContentJson, editorText } from "../../editor/contentJson";
import { documentApiPath } from "../../lib/api/documentPaths";
import type { ApiCall } from "../../sync/apiCall";
import type { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";

export const SNAPSHOT_DELAY_MS = 2_500;
/** After a failed save the next try comes this much later, edit or not, until one succeeds. */
export const SNAPSHOT_RETRY_MS = 10_000;

/**
 * An edit made on this page: anything but a change the collaboration binding applied from the
 * shared document, except that undo and redo (which also arrive that way) are this page's own.
 */
export function isLocalEdit(transaction: Transaction): boolean {
  const sync = transaction.getMeta(ySyncPluginKey) as
    { isChangeOrigin?: boolean; isUndoRedoOperation?: boolean } | undefined;
  return !sync?.isChangeOrigin || sync.isUndoRedoOperation === true;
}

export interface Snapshots {
  /** Saves when something is unsaved; resolves when the call is over, whatever its outcome. */
  saveSnapshot(): Promise<void>;
  /**
   * Saves the current content, unsaved or not, for a step that must not go on without it: rejects
   * with the failure (the content then stays unsaved, so the next trigger tries again).
   */
  storeSnapshot(): Promise<void>;
  /** Counts the current content as unsaved, so the next save stores it. */
  markUnsaved(): void;
  /** Whether the content has changed since it was last stored. */
  hasUnsaved(): boolean;
}

export function useSnapshots(
  editor: Editor | null,
  documentId: string,
  api: ApiCall,
  provider: DocumentSyncProvider,
  onSaved: (savedAt: string) => void,
  /** A save failed or was refused: the save state must not go on saying all is saved. */
  onFailed: () => void = () => {},
): Snapshots {
  const unsaved = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef({ editor, documentId, api, provider, onSaved, onFailed });
  latest.current = { editor, documentId, api, provider, onSaved, onFailed };

  const storeSnapshot = useCallback(async () => {
    const {
      editor: current,
      documentId: id,
      api: call,
      provider: sync,
      onSaved: saved,
    } = latest.current;
    if (!current || current.isDestroyed) return;
    unsaved.current = false;
    clearTimeout(timer.current);
    // Taken now: once the store holds what is pending now, it holds all of this content.
    const body = { contentJson: editorContentJson(current), plainText: editorText(current, "\n") };
    if (!(sync.isStored || (await sync.settle()))) {
      unsaved.current = true;
      throw new Error("the store has not taken the latest changes");
    }
    try {
      const answer = (await call(documentApiPath(id, "snapshot"), {
        method: "POST",
        body,
      })) as { savedAt?: unknown } | null;
      if (typeof answer?.savedAt === "string") saved(answer.savedAt);
    } catch (error) {
      unsaved.current = true;
      throw error;
    }
  }, []);

  const saveSnapshot = useCallback(async (): Promise<void> => {
    if (!unsaved.current) return;
    await storeSnapshot().catch(() => {
      latest.current.onFailed();
      clearTimeout(timer.current);
      timer.current = setTimeout(() => void saveSnapshot(), SNAPSHOT_RETRY_MS);
    });
  }, [storeSnapshot]);

  const markUnsaved = useCallback(() => {
    unsaved.current = true;
  }, []);

  useEffect(() => {
    if (!editor) return;
    const onUpdate = ({ transaction }: { transaction: Transaction }) => {
      if (!editor.isEditable || !isLocalEdit(transaction)) return;
      unsaved.current = true;
      clearTimeout(timer.current);
      timer.current = setTimeout(() => void saveSnapshot(), SNAPSHOT_DELAY_MS);
    };
    editor.on("update", onUpdate);
    return () => {
      editor.off("update", onUpdate);
    };
  }, [editor, saveSnapshot]);

  useEffect(() => {
    const onHidden = () => {
      if (document.visibilityState === "hidden") void saveSnapshot();
    };
    const onPageHide = () => void saveSnapshot();
    document.addEventListener("visibilitychange", onHidden);
    window.addEventListener("pagehide", onPageHide);
    return () => {
      document.removeEventListener("visibilitychange", onHidden);
      window.removeEventListener("pagehide", onPageHide);
      clearTimeout(timer.current);
      void saveSnapshot();
    };
  }, [saveSnapshot]);

  const hasUnsaved = useCallback(() => unsaved.current, []);

  return { saveSnapshot, storeSnapshot, markUnsaved, hasUnsaved };
}
