// Mirrors the document title to the window title; screens only ever set `document.title`.
import { useEffect } from "react";
import { setWindowTitle } from "../bridge/commands";

export const PRODUCT_NAME = "Quorvane Docs";

export function useWindowTitleSync(): void {
  useEffect(() => {
    let lastSent = "";
    function sync() {
      const title = document.title || PRODUCT_NAME;
      if (title === lastSent) return;
      lastSent = title;
      setWindowTitle(title).catch(() => {});
    }
    sync();
    const observer = new MutationObserver(sync);
    observer.observe(document.head, { childList: true, characterData: true, subtree: true });
    return () => observer.disconnect();
  }, []);
}
