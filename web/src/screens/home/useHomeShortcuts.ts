// Ctrl (or Meta) with K finds, with N creates, while the home page is shown. Alt makes neither;
// Shift keeps N for the browser.
import { useEffect, useRef } from "react";

export interface HomeShortcuts {
  focusSearch(): void;
  createBlank(): void;
}

export function useHomeShortcuts(shortcuts: HomeShortcuts): void {
  const latest = useRef(shortcuts);
  latest.current = shortcuts;
  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === "k") {
        event.preventDefault();
        latest.current.focusSearch();
      } else if (key === "n" && !event.shiftKey) {
        event.preventDefault();
        // A held key repeats; one press makes one document.
        if (!event.repeat) latest.current.createBlank();
      }
    }
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
