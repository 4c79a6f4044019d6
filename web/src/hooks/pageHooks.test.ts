import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answer, callsOf, resetFakeNative } from "../test/fakeNative";
import { cleanup, click, renderHook, settle } from "../test/render";
import { useExternalLinks } from "./useExternalLinks";
import { useWindowTitleSync } from "./useWindowTitleSync";

vi.mock("../bridge/native", () => import("../test/fakeNative"));

beforeEach(() => {
  resetFakeNative();
  answer("opener.open_address", () => null);
  answer("window.set_title", () => null);
});
afterEach(async () => {
  await cleanup();
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

function link(href: string): HTMLAnchorElement {
  const anchor = document.createElement("a");
  anchor.setAttribute("href", href);
  const inner = document.createElement("span");
  anchor.append(inner);
  document.body.append(anchor);
  return anchor;
}

describe("useExternalLinks", () => {
  it.each<[string, boolean, boolean]>([
    ["https://example.com/a", true, true],
    ["HTTPS://example.com/a", true, true],
    ["mailto:ann@example.com", true, true],
    ["http://example.com/", true, false],
    ["#/d/loc_1", false, false],
    ["/relative", false, false],
  ])("a click on %s: prevented %s, opened %s", async (href, prevented, opened) => {
    await renderHook(useExternalLinks);
    const anchor = link(href);
    const event = click(anchor.firstElementChild as Element);
    await settle();
    expect(event.defaultPrevented).toBe(prevented);
    expect(callsOf("opener.open_address")).toEqual(opened ? [{ address: href }] : []);
  });

  it("leaves middle-button and already handled clicks alone", async () => {
    await renderHook(useExternalLinks);
    const anchor = link("https://example.com/");
    expect(click(anchor, { button: 1 }).defaultPrevented).toBe(false);
    anchor.addEventListener("click", (event) => event.preventDefault(), { once: true });
    click(anchor);
    await settle();
    expect(callsOf("opener.open_address")).toEqual([]);
  });

  it("replaces window.open while mounted and puts it back", async () => {
    const original = window.open;
    const { rendered } = await renderHook(useExternalLinks);
    expect(window.open("https://example.com/x")).toBeNull();
    expect(window.open("/d/loc_1")).toBeNull();
    expect(window.open("http://example.com/")).toBeNull();
    await settle();
    expect(callsOf("opener.open_address")).toEqual([{ address: "https://example.com/x" }]);
    await rendered.unmount();
    expect(window.open).toBe(original);
    click(link("https://example.com/after"));
    await settle();
    expect(callsOf("opener.open_address")).toHaveLength(1);
  });

  it("writes a failed open to the console only", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    answer("opener.open_address", () => {
      throw "refused";
    });
    await renderHook(useExternalLinks);
    click(link("https://example.com/"));
    await settle();
    expect(error).toHaveBeenCalledWith("[docs-desktop] could not open link", "refused");
  });
});

describe("useWindowTitleSync", () => {
  const titles = () => callsOf("window.set_title");

  it("sends the product name for an empty title and each new title once", async () => {
    document.title = "";
    await renderHook(useWindowTitleSync);
    expect(titles()).toEqual([{ label: "main", title: "Quorvane Docs" }]);
    await settle(() => {
      document.title = "Notes - Quorvane Docs";
    });
    await settle(() => {
      document.title = "Notes - Quorvane Docs";
    });
    await settle(() => {
      document.title = "";
    });
    expect(titles().map((args) => args.title)).toEqual([
      "Quorvane Docs",
      "Notes - Quorvane Docs",
      "Quorvane Docs",
    ]);
  });

  it("ignores a failing set-title call", async () => {
    answer("window.set_title", () => {
      throw "no window";
    });
    document.title = "A";
    await renderHook(useWindowTitleSync);
    await settle(() => {
      document.title = "B";
    });
    expect(titles()).toHaveLength(2);
  });
});
