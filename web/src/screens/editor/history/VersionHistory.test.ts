import { act, createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiResponse } from "../../../bridge/types";
import { AuthProvider } from "../../../providers/AuthProvider";
import { LocaleProvider } from "../../../providers/LocaleProvider";
import { ToastProvider } from "../../../providers/ToastProvider";
import { answer, callsOf, resetFakeNative } from "../../../test/fakeNative";
import { cleanup, click, keyDown, render, settle } from "../../../test/render";
import { deferred, typeInto } from "../../../test/homeHarness";
import { VersionHistory, type VersionHistoryProps } from "./VersionHistory";

vi.mock("../../../bridge/native", () => import("../../../test/fakeNative"));

const DOC = "loc_1";
const doc = (words: string) => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text: words }] }],
});
const summaries = [
  {
    id: "ver_b",
    name: "Draft two",
    isAuto: false,
    wordCount: 1234,
    createdAt: "2026-03-04T10:00:00.000Z",
    createdBy: { name: "Ann" },
  },
  {
    id: "ver_a",
    name: null,
    isAuto: true,
    wordCount: 3,
    createdAt: "2026-03-03T10:00:00.000Z",
    createdBy: null,
  },
];

type Route = (body: unknown) => unknown | Promise<unknown>;
let routes: Map<string, Route>;

beforeEach(() => {
  resetFakeNative();
  localStorage.setItem("docs_lang", "en");
  routes = new Map<string, Route>([
    [`GET documents/${DOC}/versions`, () => ({ versions: summaries, autoVersionLimit: 50 })],
    [`GET documents/${DOC}/versions/ver_a`, () => ({ ...summaries[1], contentJson: doc("auto") })],
    [`GET documents/${DOC}/versions/ver_b`, () => ({ ...summaries[0], contentJson: doc("two") })],
    [`POST documents/${DOC}/versions`, () => ({})],
    [`PATCH documents/${DOC}/versions/ver_a`, () => ({})],
  ]);
  answer("auth_restore", () => ({ status: "anonymous", user: null }));
  answer("local_api", async (args): Promise<ApiResponse> => {
    const route = routes.get(`${args.method} ${args.path}`);
    if (!route) return { status: 404, data: { error: { code: "NOT_FOUND", message: "x" } } };
    try {
      return { status: 200, data: await route(args.body) };
    } catch (status) {
      return { status: status as number, data: { error: { message: "refused" } } };
    }
  });
});
afterEach(cleanup);

async function open(props: Partial<VersionHistoryProps> = {}) {
  const full: VersionHistoryProps = {
    documentId: DOC,
    title: "Field notes",
    canRestore: true,
    currentContent: doc("now") as VersionHistoryProps["currentContent"],
    prepare: vi.fn(async () => {}),
    onClose: vi.fn(),
    onRestore: vi.fn(async () => {}),
    ...props,
  };
  const { container } = await render(
    h(LocaleProvider, null, h(AuthProvider, null, h(ToastProvider, null, h(VersionHistory, full)))),
  );
  await settle();
  const side = () => container.querySelector("aside")!;
  const entry = (title: string) =>
    [...side().querySelectorAll("li")].find((li) =>
      li.querySelector("button span")?.textContent?.startsWith(title),
    )!;
  const button = (label: string) =>
    [...container.querySelectorAll("button")].find(
      (b) => b.getAttribute("aria-label") === label || b.textContent?.trim() === label,
    );
  const preview = () => container.querySelector("[aria-label='Version preview']")!.textContent;
  const toasts = () =>
    [...document.querySelectorAll("[aria-live=polite] > div")].map((t) => t.textContent);
  return { container, props: full, side, entry, button, preview, toasts };
}

const versionCalls = () =>
  callsOf("local_api").map((args) => `${args.method} ${args.path} ${JSON.stringify(args.body)}`);

describe("the version history", () => {
  it("prepares, then lists the current state and every version with its line", async () => {
    const order: string[] = [];
    const prepare = vi.fn(async () => {
      order.push(`prepare, ${callsOf("local_api").length} calls`);
    });
    const { side, container, preview } = await open({ prepare });
    expect(order).toEqual(["prepare, 0 calls"]);
    const lines = [...side().querySelectorAll("li > button:first-child")].map((b) =>
      [...b.querySelectorAll("span")].map((s) => s.textContent),
    );
    expect(lines).toEqual([
      ["Current version", "What you're editing now"],
      ["Draft two", expect.stringMatching(/^March 4, 2026.* · Ann · 1,234 words$/)],
      [expect.stringMatching(/^March 3, 2026/), "Autosaved"],
    ]);
    expect(side().textContent).toContain("Keeps the latest 50 auto-saved versions.");
    expect(preview()).toBe("now");
    expect(container.querySelector("header")!.textContent).toContain("Current version");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Back to editor");
  });

  it("shows only the last selected version when an earlier answer comes later", async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    routes.set(`GET documents/${DOC}/versions/ver_a`, () => first.promise);
    routes.set(`GET documents/${DOC}/versions/ver_b`, () => second.promise);
    const { entry, preview, container } = await open();
    await act(async () => click(entry("March 3, 2026").querySelector("button")!));
    expect(preview()).toBe("Loading…");
    await act(async () => click(entry("Draft two").querySelector("button")!));
    await settle(() => second.resolve({ ...summaries[0], contentJson: doc("two") }));
    await settle(() => first.resolve({ ...summaries[1], contentJson: doc("auto") }));
    expect(preview()).toBe("two");
    expect(container.querySelector("header")!.textContent).toContain("March 4, 2026");
  });

  it("names the current state with a trimmed name and loads the list again", async () => {
    const { entry, button, side, toasts } = await open();
    await act(async () => click(button("Name current version")!));
    const field = side().querySelector<HTMLInputElement>("input[aria-label='Version name']")!;
    expect(document.activeElement).toBe(field);
    expect(field.maxLength).toBe(100);
    expect(button("Save")!.disabled).toBe(true);
    await typeInto(field, "  Sent to Bob  ");
    await act(async () => click(button("Save")!));
    await settle();
    expect(versionCalls()).toEqual([
      `GET documents/${DOC}/versions null`,
      `POST documents/${DOC}/versions {"name":"Sent to Bob"}`,
      `GET documents/${DOC}/versions null`,
    ]);
    expect(toasts()).toContain("Named the current version.");
    expect(entry("Current version").querySelector("input")).toBeNull();
  });

  it("renames a version from its own field, and a failure keeps the field and its text", async () => {
    routes.set(`PATCH documents/${DOC}/versions/ver_a`, () => {
      throw 400;
    });
    const { entry, button, toasts } = await open();
    const auto = entry("March 3, 2026");
    await act(async () => click(auto.querySelector("button[aria-label=Rename]")!));
    const field = auto.querySelector("input")!;
    expect(field.value).toBe("");
    await typeInto(field, "Kept");
    await act(async () => click(button("Save")!));
    await settle();
    expect(versionCalls()).toContain(`PATCH documents/${DOC}/versions/ver_a {"name":"Kept"}`);
    expect(toasts()).toContain("Please check what you entered.");
    expect(auto.querySelector("input")?.value).toBe("Kept");
  });

  it("closes only the name field on Escape, and the panel on Escape outside it", async () => {
    const { button, side, props } = await open();
    await act(async () => click(button("Name current version")!));
    const field = side().querySelector("input")!;
    await act(async () => keyDown(field, "Escape"));
    expect(side().querySelector("input")).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    await act(async () => keyDown(document.body, "Escape"));
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Draft two", /^Draft two$/, "two"],
    ["March 3, 2026", /^March 3, 2026.*10:00/, "auto"],
  ])("restores %s under its name or its time", async (title, label, text) => {
    const onRestore = vi.fn(async () => {});
    const { entry, button } = await open({ onRestore });
    expect(button("Restore this version")).toBeUndefined();
    await act(async () => click(entry(title).querySelector("button")!));
    await settle();
    await act(async () => click(button("Restore this version")!));
    await settle();
    expect(onRestore).toHaveBeenCalledWith(doc(text), expect.stringMatching(label));
  });

  it("offers no naming or restore to a reader", async () => {
    const { entry, button } = await open({ canRestore: false });
    expect(button("Name current version")).toBeUndefined();
    await act(async () => click(entry("Draft two").querySelector("button")!));
    await settle();
    expect(button("Rename")).toBeUndefined();
    expect(button("Restore this version")).toBeUndefined();
  });

  it("shows a list failure in the list and still previews the current state", async () => {
    routes.set(`GET documents/${DOC}/versions`, () => {
      throw 503;
    });
    const { side, preview } = await open();
    expect(side().querySelector("[role=alert]")?.textContent).toBe(
      "The service is temporarily unavailable. Please try again shortly.",
    );
    expect(preview()).toBe("now");
  });

  it("shows a failed version as loading in the header and empty in the preview", async () => {
    routes.delete(`GET documents/${DOC}/versions/ver_b`);
    const { entry, preview, container, toasts } = await open();
    await act(async () => click(entry("Draft two").querySelector("button")!));
    await settle();
    expect(toasts()).toContain("Not found.");
    expect(container.querySelector("header")!.textContent).toContain("Loading…");
    expect(preview()).toBe("This version has no content.");
  });
});
