// The two plain window events the page's screens tell each other of changes with.
import { useEffect, useRef } from "react";

/** Documents of this computer changed: lists reload, the pending-upload count is recounted. */
export const LOCAL_CHANGED_EVENT = "docs-desktop:local-changed";
/** The home page should show the account's documents. */
export const SHOW_CLOUD_EVENT = "docs-desktop:show-cloud";

export function announceLocalChange(): void {
  window.dispatchEvent(new Event(LOCAL_CHANGED_EVENT));
}

/** Calls the latest `handler` on every `name` event of the window while mounted. */
export function useWindowEvent(name: string, handler: () => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const listener = () => latest.current();
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}
