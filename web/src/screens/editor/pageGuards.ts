// Window-level duties of an open document: its title, and a warning before unsent edits are lost.
import { useEffect } from "react";
import type { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";

/**
 * Keeps the document title at `title`, putting it back whenever anything else changes it. The
 * browser reads the title back with its blanks collapsed ("Q3  report" as "Q3 report"), so what
 * is compared is what it read back after this hook's own write: the write wakes the observer, and
 * must not look like a change to put back.
 */
export function useDocumentTitle(title: string): void {
  useEffect(() => {
    let shown: string | null = null;
    const keep = () => {
      if (document.title === shown) return;
      document.title = title;
      shown = document.title;
    };
    keep();
    const observer = new MutationObserver(keep);
    observer.observe(document, { childList: true, subtree: true, characterData: true });
    return () => observer.disconnect();
  }, [title]);
}

/** Asks before the window leaves while local edits have not reached the store. */
export function useUnsentChangesGuard(provider: DocumentSyncProvider): void {
  useEffect(() => {
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      if (!provider.hasPendingChanges) return;
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => window.removeEventListener("beforeunload", onBeforeUnload);
  }, [provider]);
}
