import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";

// The shipped file itself, run as the browser runs it: a classic script that sees `window` and
// `document`. Its `window` is a stand-in so that storage and the desktop preference can fail.
const source = readFileSync(
  join(dirname(fileURLToPath(import.meta.url)), "../../public/theme-init.js"),
  "utf8",
);
const runThemeScript = new Function("window", "document", source) as (
  win: unknown,
  doc: Document,
) => void;

type Stored = string | null | "throws";
type Desktop = "dark" | "light" | "no matchMedia";

function fakeWindow(stored: Stored, desktop: Desktop) {
  return {
    localStorage: {
      getItem(key: string) {
        if (stored === "throws") throw new DOMException("denied", "SecurityError");
        return key === "docs_theme" ? stored : null;
      },
    },
    matchMedia:
      desktop === "no matchMedia"
        ? undefined
        : (query: string) => ({
            matches: query === "(prefers-color-scheme: dark)" && desktop === "dark",
          }),
  };
}

const root = document.documentElement;

afterEach(() => {
  root.className = "";
  root.removeAttribute("style");
});

describe("theme-init.js", () => {
  it.each<[Stored, Desktop, boolean]>([
    ["dark", "light", true],
    ["light", "dark", false],
    [null, "dark", true],
    [null, "light", false],
    ["system", "dark", true],
    ["system", "light", false],
    ["blue", "dark", false],
    ["", "dark", false],
    ["throws", "dark", true],
    ["throws", "light", false],
    [null, "no matchMedia", false],
  ])("stored %j on a %s desktop → dark: %s", (stored, desktop, dark) => {
    // Start from the opposite so that both adding and removing the class are exercised.
    if (!dark) root.classList.add("dark");

    expect(() => runThemeScript(fakeWindow(stored, desktop), document)).not.toThrow();

    expect(root.classList.contains("dark")).toBe(dark);
    expect(root.style.getPropertyValue("color-scheme")).toBe(dark ? "dark" : "light");
  });

  it("does not throw when even the window's storage getter fails", () => {
    const hostile = Object.defineProperty({}, "localStorage", {
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    expect(() => runThemeScript(hostile, document)).not.toThrow();
    expect(root.classList.contains("dark")).toBe(false);
  });

  it("keeps other classes on the root", () => {
    root.classList.add("keep-me");
    runThemeScript(fakeWindow("dark", "light"), document);
    expect([...root.classList].sort()).toEqual(["dark", "keep-me"]);
  });
});
