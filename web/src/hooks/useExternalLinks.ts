// Keeps the window on the page: clicked web and mail links and `window.open` go to the
// desktop's default programs instead.
import { useEffect } from "react";
import { openExternal } from "../lib/navigation/openExternal";

const LINK_SCHEME = /^(https?|mailto):/i;
const OPENABLE_SCHEME = /^(https|mailto):/i;

export function useExternalLinks(): void {
  useEffect(() => {
    function onClick(event: MouseEvent) {
      if (event.defaultPrevented || event.button !== 0) return;
      const anchor = (event.target as Element | null)?.closest?.("a[href]");
      const href = anchor?.getAttribute("href");
      if (!href || !LINK_SCHEME.test(href)) return;
      event.preventDefault();
      void openExternal(href);
    }
    const originalOpen = window.open;
    window.open = (url?: string | URL) => {
      const address = url === undefined ? "" : String(url);
      if (OPENABLE_SCHEME.test(address)) void openExternal(address);
      return null;
    };
    document.addEventListener("click", onClick);
    return () => {
      document.removeEventListener("click", onClick);
      window.open = originalOpen;
    };
  }, []);
}
