// Mounts the whole page at "#/" over the faked bridge, with a fake document store behind
// `local_api` and another behind `cloud_api`, and offers the few ways a user acts on it.
import { act, createElement as h } from "react";
import { afterEach, beforeAll, beforeEach, vi } from "vitest";
import type { ApiResponse, CachedUser } from "../bridge/types";
import { PageRoot } from "../PageRoot";
import { loadDeferredScreens } from "../entry/deferredScreens";
import { answer, resetFakeNative } from "./fakeNative";
import { cleanup, click, render } from "./render";
import { fakeDocumentStore, type FakeStore } from "../screens/home/testing/fakeDocumentStore";

/**
 * Gives every test of the calling file fake timers, a fresh fake native side, English and the
 * home route, and cleans up after it.
 */
export function freshPageForEachTest(): void {
  // The page loads its deferred script after its first paint; loaded before the cases, no load is
  // still on its way when the file's environment is torn down.
  beforeAll(() => loadDeferredScreens());
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    resetFakeNative();
    localStorage.clear();
    localStorage.setItem("docs_lang", "en");
    window.history.replaceState(null, "", "#/");
  });
  afterEach(async () => {
    await cleanup();
    vi.useRealTimers();
  });
}

export const ann: CachedUser = { id: "u_ann", name: "Ann", email: "ann@example.com" };

export interface HomeOptions {
  user?: CachedUser | null;
  local?: FakeStore;
  cloud?: FakeStore;
}

/** Lets `ms` of (fake) time pass, then the zero-delay timers that the renders on the way set. */
export async function tick(ms = 0): Promise<void> {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  for (let round = 0; round < 3; round++) await act(() => vi.advanceTimersByTimeAsync(0));
}

export async function mountHome({ user = null, local, cloud }: HomeOptions = {}) {
  const stores = { local: local ?? fakeDocumentStore(), cloud: cloud ?? fakeDocumentStore() };
  answer("auth_restore", () =>
    user ? { status: "authenticated", user } : { status: "anonymous", user: null },
  );
  answer("auth_logout", () => null);
  answer("window.set_title", () => null);
  answer("local_api", (args): ApiResponse => stores.local.handle(args));
  answer("cloud_api", (args): ApiResponse => stores.cloud.handle(args));
  const { container } = await render(h(PageRoot));
  await tick();
  return { container, ...stores, ...homeQueries(container) };
}

function homeQueries(container: HTMLElement) {
  const all = (selector: string) => [...container.querySelectorAll<HTMLElement>(selector)];
  const byText = (selector: string, text: string) => {
    const found = all(selector).find((element) => element.textContent?.trim() === text);
    if (!found) throw new Error(`no ${selector} reading "${text}"`);
    return found;
  };
  const listSection = () => container.querySelector("section[aria-labelledby=home-list]");
  return {
    byText,
    /** The titles of the documents shown, in order (grid cards or list rows). */
    titles: () =>
      [...(listSection()?.querySelectorAll("li") ?? [])].map(
        (item) => item.querySelector("a, span.truncate")?.textContent,
      ),
    heading: () => container.querySelector("#home-list")?.textContent,
    listText: () => listSection()?.textContent ?? "",
    searchField: () => container.querySelector("input[type=search]") as HTMLInputElement,
    sidebarEntry: (section: "local" | "cloud", name: string) => {
      const lists = container.querySelectorAll("aside nav ul");
      const list = lists[section === "local" ? 0 : 1] as HTMLElement;
      return [...list.querySelectorAll("button")].find(
        (b) => b.textContent === name,
      ) as HTMLElement;
    },
    /** Opens the menu of the document titled `title` and picks `entry`. */
    async pick(title: string, entry: string) {
      const trigger = container.querySelector(
        `button[aria-label="Document menu: ${title}"]`,
      ) as HTMLElement;
      await act(async () => click(trigger, { detail: 1 }));
      await act(async () => click(byText("[role=menuitem]", entry)));
      await tick();
    },
    toasts: () =>
      [...document.querySelectorAll("[aria-live=polite] > div")].map((t) => t.textContent),
  };
}

export async function typeInto(input: HTMLInputElement, text: string): Promise<void> {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    setValue?.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** A promise with its settle functions, for answers that arrive when the test says. */
export function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  let reject: (reason: unknown) => void = () => {};
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}
