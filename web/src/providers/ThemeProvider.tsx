// The colour theme: the user's preference (system, light, dark) and what it resolves to now.
import { createContext, useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useRequiredContext } from "../lib/contextHook";
import { readSetting, writeSetting } from "../lib/storage";

export type ThemePreference = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export interface ThemeValue {
  preference: ThemePreference;
  resolved: ResolvedTheme;
  setPreference(preference: ThemePreference): void;
}

export const THEME_STORAGE_KEY = "docs_theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

const ThemeContext = createContext<ThemeValue | null>(null);

function storedPreference(): ThemePreference {
  const stored = readSetting(THEME_STORAGE_KEY);
  return stored === "light" || stored === "dark" ? stored : "system";
}

function desktopPrefersDark(): boolean {
  return window.matchMedia?.(DARK_QUERY).matches ?? false;
}

/** Puts the theme on the root element, as the start-up theme script does before the page runs. */
export function applyTheme(resolved: ResolvedTheme, root: HTMLElement = document.documentElement) {
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
}

interface BackgroundWindow {
  webkit?: { messageHandlers?: { qvBackground?: { postMessage(colour: string): void } } };
}

/**
 * Tells the window the page's background: the window paints itself in it at once, keeps it and
 * starts in it next time, before the page has drawn anything. Outside the program (tests, a
 * plain browser) there is no one to tell.
 */
function announceBackground(doc: Document = document) {
  const colour = getComputedStyle(doc.body).backgroundColor;
  (window as BackgroundWindow).webkit?.messageHandlers?.qvBackground?.postMessage(colour);
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, setPreferenceState] = useState<ThemePreference>(storedPreference);
  const [systemDark, setSystemDark] = useState(desktopPrefersDark);

  useEffect(() => {
    const query = window.matchMedia?.(DARK_QUERY);
    if (!query) return;
    const follow = () => setSystemDark(query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);

  const resolved: ResolvedTheme =
    preference === "dark" || (preference === "system" && systemDark) ? "dark" : "light";

  useEffect(() => {
    applyTheme(resolved);
    announceBackground();
  }, [resolved]);

  const setPreference = useCallback((next: ThemePreference) => {
    setPreferenceState(next);
    writeSetting(THEME_STORAGE_KEY, next);
  }, []);

  const value = useMemo(
    () => ({ preference, resolved, setPreference }),
    [preference, resolved, setPreference],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  return useRequiredContext(ThemeContext, "useTheme", "ThemeProvider");
}
