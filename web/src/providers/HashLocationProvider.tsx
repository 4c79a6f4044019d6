// Holds the hash location for every screen; it changes only through "hashchange" events.
import { createContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { useRequiredContext } from "../lib/contextHook";
import { navigateTo, readHashLocation, type HashLocation } from "../lib/navigation/hashLocation";

const HashLocationContext = createContext<HashLocation | null>(null);

export function HashLocationProvider({ children }: { children: ReactNode }) {
  const [location, setLocation] = useState<HashLocation>(() => readHashLocation());
  useEffect(() => {
    // Always a new object: a refresh that re-reads the same location still renders the screens.
    const followHash = () => setLocation(readHashLocation());
    followHash();
    window.addEventListener("hashchange", followHash);
    return () => window.removeEventListener("hashchange", followHash);
  }, []);
  return <HashLocationContext.Provider value={location}>{children}</HashLocationContext.Provider>;
}

export function useHashLocation(): HashLocation {
  return useRequiredContext(HashLocationContext, "useHashLocation", "HashLocationProvider");
}

export function useCurrentPath(): string {
  return useHashLocation().pathname;
}

export function useQueryParams(): URLSearchParams {
  const { search } = useHashLocation();
  return useMemo(() => new URLSearchParams(search), [search]);
}

export interface Navigator {
  push(target: string): void;
  replace(target: string, options?: unknown): void;
  back(): void;
  refresh(): void;
  prefetch(target?: string): void;
}

// One object for the page's lifetime, so effects may depend on it without re-running.
const navigator: Navigator = {
  push: (target) => navigateTo(target),
  replace: (target) => navigateTo(target, { replace: true }),
  back: () => window.history.back(),
  refresh: () => window.dispatchEvent(new HashChangeEvent("hashchange")),
  prefetch: () => {},
};

export function useNavigator(): Navigator {
  return navigator;
}
