// Window-level duties of an open document: its title, and a warning before unsent edits are lost.
import { useEffect } from "react";
import type { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";

/** Keeps the document title at `title`, putting it back whenever anything else changes it. */
export function useDocumentTitle(title: string): void {
  useEffect(() => {
    const keep = () => {
      if (document.title !== title) document.title = title;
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
