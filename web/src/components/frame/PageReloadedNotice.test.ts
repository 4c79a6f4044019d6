import { createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { cleanup, render, settle } from "../../test/render";
import { PAGE_RELOADED_EVENT, PageReloadedNotice, watchPageReloaded } from "./PageReloadedNotice";

let unwatch: () => void = () => {};
beforeEach(() => {
  localStorage.setItem("docs_lang", "en");
  unwatch = watchPageReloaded(window);
});
afterEach(async () => {
  await cleanup();
  unwatch();
});

const tellPage = () => window.dispatchEvent(new CustomEvent(PAGE_RELOADED_EVENT));
const notices = (container: HTMLElement) =>
  [...container.querySelectorAll("[role=alert]")].map((notice) => notice.textContent);

const shown =
  "The page stopped unexpectedly and was reloaded. Everything saved until then is back; your last few edits may be missing.";

describe("PageReloadedNotice", () => {
  it("shows nothing until the shell says the page was reloaded", async () => {
    const { container } = await render(h(LocaleProvider, null, h(PageReloadedNotice)));
    expect(notices(container)).toEqual([]);
    await settle(tellPage);
    expect(notices(container)).toEqual([shown]);
  });

  it("keeps what the shell said before the first render", async () => {
    tellPage();
    const { container } = await render(h(LocaleProvider, null, h(PageReloadedNotice)));
    expect(notices(container)).toEqual([shown]);
  });

  it("takes the shell's mark when it told the page before the entry module listened", async () => {
    unwatch();
    // As the shell's script leaves it when the load finished first: its event went unheard.
    Object.assign(window, { docsDesktopPageReloaded: true });
    try {
      unwatch = watchPageReloaded(window);
      const { container } = await render(h(LocaleProvider, null, h(PageReloadedNotice)));
      expect(notices(container)).toEqual([shown]);
    } finally {
      Reflect.deleteProperty(window, "docsDesktopPageReloaded");
    }
  });

  it("goes when closed, and comes once more for the next reload", async () => {
    const { container } = await render(h(LocaleProvider, null, h(PageReloadedNotice)));
    await settle(tellPage);
    await settle(tellPage);
    expect(notices(container)).toHaveLength(1);
    await settle(() => container.querySelector<HTMLButtonElement>("[aria-label=Close]")?.click());
    expect(notices(container)).toEqual([]);
    await settle(tellPage);
    expect(notices(container)).toEqual([shown]);
  });
});
