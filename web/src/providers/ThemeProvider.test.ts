import { createElement, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, renderHook, settle } from "../test/render";
import { ThemeProvider, useTheme } from "./ThemeProvider";

// A desktop colour preference the test can flip, as matchMedia reports it.
function fakeDesktop(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.spyOn(window, "matchMedia").mockImplementation(() => query as unknown as MediaQueryList);
  return (next: boolean) => {
    dark = next;
    listeners.forEach((listener) => listener());
  };
}

const wrap = (children: ReactNode) => createElement(ThemeProvider, null, children);
const root = document.documentElement;

beforeEach(() => localStorage.clear());
afterEach(async () => {
  await cleanup();
  vi.restoreAllMocks();
});

describe("ThemeProvider", () => {
  it.each<[string | null, boolean, string, string]>([
    [null, true, "system", "dark"],
    ["system", false, "system", "light"],
    ["dark", false, "dark", "dark"],
    ["light", true, "light", "light"],
    ["blue", true, "system", "dark"],
  ])("stored %j on a dark desktop %s → %s, %s", async (stored, dark, preference, resolved) => {
    if (stored !== null) localStorage.setItem("docs_theme", stored);
    fakeDesktop(dark);
    const theme = await renderHook(useTheme, wrap);
    expect(theme.current()).toMatchObject({ preference, resolved });
    expect(root.classList.contains("dark")).toBe(resolved === "dark");
    expect(root.style.colorScheme).toBe(resolved);
  });

  it("follows the desktop under system, not under light", async () => {
    const setDesktopDark = fakeDesktop(false);
    const theme = await renderHook(useTheme, wrap);
    await settle(() => setDesktopDark(true));
    expect(theme.current().resolved).toBe("dark");
    expect(root.classList.contains("dark")).toBe(true);
    await settle(() => theme.current().setPreference("light"));
    await settle(() => setDesktopDark(true));
    expect(theme.current().resolved).toBe("light");
    expect(root.classList.contains("dark")).toBe(false);
  });

  it("stores every choice, system included, and survives failing storage", async () => {
    fakeDesktop(false);
    const theme = await renderHook(useTheme, wrap);
    await settle(() => theme.current().setPreference("dark"));
    expect(localStorage.getItem("docs_theme")).toBe("dark");
    await settle(() => theme.current().setPreference("system"));
    expect(localStorage.getItem("docs_theme")).toBe("system");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    await settle(() => theme.current().setPreference("dark"));
    expect(theme.current().resolved).toBe("dark");
  });

  it("tells the window the page's background at its start and whenever the theme changes", async () => {
    const style = document.createElement("style");
    style.textContent =
      "body { background-color: rgb(255, 255, 255) } .dark body { background-color: rgb(22, 22, 22) }";
    document.head.append(style);
    const told: string[] = [];
    const win = window as unknown as { webkit?: unknown };
    win.webkit = {
      messageHandlers: { qvBackground: { postMessage: (c: string) => told.push(c) } },
    };
    try {
      fakeDesktop(false);
      const theme = await renderHook(useTheme, wrap);
      expect(told).toEqual(["rgb(255, 255, 255)"]);
      await settle(() => theme.current().setPreference("dark"));
      expect(told).toEqual(["rgb(255, 255, 255)", "rgb(22, 22, 22)"]);
      await settle(() => theme.current().setPreference("light"));
      expect(told.at(-1)).toBe("rgb(255, 255, 255)");
    } finally {
      delete win.webkit;
      style.remove();
    }
  });

  it("reads unreadable storage as no choice", async () => {
    fakeDesktop(true);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const theme = await renderHook(useTheme, wrap);
    expect(theme.current().preference).toBe("system");
  });
});
