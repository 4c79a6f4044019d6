// The status bar's counts. Counting walks the whole document, far too slow to repeat on every
// keystroke of a long one, so the count runs once the editor has been still for a moment (and in
// an idle period where the engine offers one); the numbers follow every change within that time.
import { useEffect, useState } from "react";
import type { Editor } from "@tiptap/core";

export const READING_WORDS_PER_MINUTE = 200;

/** How long the editor stays unchanged before the counts are taken again. */
export const COUNT_DELAY_MS = 300;

export interface DocumentCounts {
  characters: number;
  words: number;
}

/** 0 without words, else at least one minute, halves rounded up. */
export function readingMinutes(words: number): number {
  if (words <= 0) return 0;
  return Math.max(1, Math.round(words / READING_WORDS_PER_MINUTE));
}

interface CountStorage {
  characters(): number;
  words(): number;
}

export function countDocument(editor: Editor): DocumentCounts {
  const storage = (editor.storage as unknown as { characterCount: CountStorage }).characterCount;
  return { characters: storage.characters(), words: storage.words() };
}

type IdleWindow = Window & {
  requestIdleCallback?: (run: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
};

/** The counts, null until the first count (taken once the newly opened page is still too). */
export function useDocumentCounts(editor: Editor): DocumentCounts | null {
  const [counts, setCounts] = useState<DocumentCounts | null>(null);
  useEffect(() => {
    const idle = window as IdleWindow;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let idleHandle: number | undefined;
    const recount = () => {
      idleHandle = undefined;
      if (editor.isDestroyed) return;
      const next = countDocument(editor);
      setCounts((current) =>
        current?.characters === next.characters && current.words === next.words ? current : next,
      );
    };
    const schedule = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (idle.requestIdleCallback) {
          idleHandle = idle.requestIdleCallback(recount, { timeout: COUNT_DELAY_MS });
        } else {
          recount();
        }
      }, COUNT_DELAY_MS);
    };
    const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged) schedule();
    };
    schedule();
    editor.on("transaction", onUpdate);
    return () => {
      editor.off("transaction", onUpdate);
      clearTimeout(timer);
      if (idleHandle !== undefined) idle.cancelIdleCallback?.(idleHandle);
    };
  }, [editor]);
  return counts;
}
