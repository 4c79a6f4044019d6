// Holds the hash location for every screen; it changes only through "hashchange" events. A
// screen may hold the page where it is before it changes (an open document whose edits are not
// stored yet): the address is put back and the screen goes on to the new location itself later.
import { createContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useRequiredContext } from "../lib/contextHook";
import { navigateTo, readHashLocation, type HashLocation } from "../lib/navigation/hashLocation";

/**
 * Asked before the screens follow a new location: true lets them, false keeps the page where it
 * is, and the screen that said so navigates on (replacing the current entry) once it may.
 */
export type NavigationHold = (next: HashLocation) => boolean;

type HoldSlot = { current: NavigationHold | null };

const HashLocationContext = createContext<HashLocation | null>(null);
const HoldContext = createContext<HoldSlot | null>(null);

export function HashLocationProvider({ children }: { children: ReactNode }) {
  const [location, setLocation] = useState<HashLocation>(() => readHashLocation());
  const hold = useRef<NavigationHold | null>(null);
  useEffect(() => {
    let shown = window.location.href;
    // Always a new object: a refresh that re-reads the same location still renders the screens.
    const followHash = () => {
      const next = readHashLocation();
      if (hold.current && !hold.current(next)) {
        // Back to the address shown, in the entry the browser is on: no new entry, no event.
        window.history.replaceState(window.history.state, "", shown);
        return;
      }
      shown = window.location.href;
      setLocation(next);
    };
    followHash();
    window.addEventListener("hashchange", followHash);
    return () => window.removeEventListener("hashchange", followHash);
  }, []);
  return (
    <HoldContext.Provider value={hold}>
      <HashLocationContext.Provider value={location}>{children}</HashLocationContext.Provider>
    </HoldContext.Provider>
  );
}

/** Asks `hold` before every change of location while the calling screen is shown. */
export function useNavigationHold(hold: NavigationHold): void {
  const slot = useRequiredContext(HoldContext, "useNavigationHold", "HashLocationProvider");
  useEffect(() => {
    slot.current = hold;
    return () => {
      if (slot.current === hold) slot.current = null;
    };
  }, [slot, hold]);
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
