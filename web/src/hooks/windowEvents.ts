// The two plain window events the page's screens tell each other of changes with.
import { useEffect, useRef } from "react";
import { writeStoredSource } from "../screens/home/homeStorage";

/** Documents of this computer changed: lists reload, the pending-upload count is recounted. */
export const LOCAL_CHANGED_EVENT = "docs-desktop:local-changed";
/** The home page should show the account's documents. */
export const SHOW_CLOUD_EVENT = "docs-desktop:show-cloud";

export function announceLocalChange(): void {
  window.dispatchEvent(new Event(LOCAL_CHANGED_EVENT));
}

/**
 * Asks the home page to show the account's documents: a home page on screen switches at once,
 * and one that is not mounted yet (the request came over another screen) opens on them, since
 * it reads the stored source when it mounts.
 */
export function showAccountDocuments(): void {
  writeStoredSource("cloud");
  window.dispatchEvent(new Event(SHOW_CLOUD_EVENT));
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
