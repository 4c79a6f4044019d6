import { act, createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import type { ApiResponse } from "../../../bridge/types";
import { selectionAnchor } from "../../../editor/commentHighlight";
import { headlessEditor, type HeadlessEditor } from "../../../editor/testing/headlessEditor";
import { AuthProvider } from "../../../providers/AuthProvider";
import { LocaleProvider } from "../../../providers/LocaleProvider";
import { ToastProvider } from "../../../providers/ToastProvider";
import { answer, callsOf, resetFakeNative } from "../../../test/fakeNative";
import { cleanup, click, keyDown, render, settle } from "../../../test/render";
import { ann } from "../../../test/homeHarness";
import { CommentsPanel, type CommentsPanelProps } from "./CommentsPanel";
import type { CommentEntry, CommentThread } from "./commentTypes";

vi.mock("../../../bridge/native", () => import("../../../test/fakeNative"));

const DOC = "doc_7";
let failing: number | null;
let editors: HeadlessEditor[];

beforeEach(() => {
  resetFakeNative();
  localStorage.setItem("docs_lang", "en");
  failing = null;
  editors = [];
  answer("auth_restore", () => ({ status: "authenticated", user: ann }));
  answer("cloud_api", (): ApiResponse =>
    failing === null
      ? { status: 200, data: {} }
      : { status: failing, data: { error: { code: "COMMENT_NOT_FOUND", message: "gone" } } },
  );
});
afterEach(async () => {
  await cleanup();
  editors.forEach((open) => open.destroy());
});

const bob = { id: "u_bob", name: "Bob" };
function entry(id: string, more: Partial<CommentEntry> = {}): CommentEntry {
  return {
    id,
    content: `text of ${id}`,
    author: bob,
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
    isDeleted: false,
    isMine: false,
    ...more,
  };
}
function thread(id: string, more: Partial<CommentThread> = {}): CommentThread {
  return {
    ...entry(id),
    quote: `quote ${id}`,
    resolvedAt: null,
    resolvedBy: null,
    replies: [],
    ...more,
  };
}

async function mount(props: Partial<CommentsPanelProps> = {}) {
  const full: CommentsPanelProps = {
    documentId: DOC,
    editor: null,
    ydoc: new Y.Doc(),
    threads: [thread("t1")],
    activeId: null,
    flash: null,
    pending: null,
    canComment: true,
    isOwner: false,
    onActivate: vi.fn(),
    onPendingDone: vi.fn(),
    onChanged: vi.fn(async () => {}),
    onClose: vi.fn(),
    ...props,
  };
  const tree = (p: CommentsPanelProps) =>
    h(LocaleProvider, null, h(AuthProvider, null, h(ToastProvider, null, h(CommentsPanel, p))));
  const rendered = await render(tree(full));
  await settle();
  const panel = rendered.container.querySelector("aside")!;
  const buttons = (root: Element = panel) =>
    [...root.querySelectorAll("button")].map(
      (b) => b.getAttribute("aria-label") ?? b.textContent?.trim(),
    );
  const button = (label: string, root: Element = panel) =>
    [...root.querySelectorAll("button")].find(
      (b) => (b.getAttribute("aria-label") ?? b.textContent?.trim()) === label,
    )!;
  const card = (id: string) => panel.querySelector<HTMLElement>(`[data-thread-id="${id}"]`)!;
  const toasts = () =>
    [...document.querySelectorAll("[aria-live=polite] > div")].map((t) => t.textContent);
  const calls = () =>
    callsOf("cloud_api").map((c) => `${c.method} ${c.path} ${JSON.stringify(c.body)}`);
  return {
    panel,
    props: full,
    buttons,
    button,
    card,
    toasts,
    calls,
    rerender: (more: Partial<CommentsPanelProps>) => rendered.rerender(tree({ ...full, ...more })),
  };
}

async function typeText(box: HTMLTextAreaElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(box, text);
    box.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function openMenu(root: Element) {
  const trigger = root.querySelector<HTMLElement>("button[aria-label='Comment menu']");
  if (!trigger) return null;
  await act(async () => click(trigger, { detail: 1 }));
  const items = [...document.querySelectorAll("[role=menuitem]")].map((i) => i.textContent);
  await act(async () => keyDown(document.body, "Escape"));
  return items;
}

describe("what a thread card offers", () => {
  it.each<[string, Partial<CommentsPanelProps>, Partial<CommentThread>, string[], string[] | null]>(
    [
      ["a commenter on someone's open thread", {}, {}, ["Resolve", "Reply"], null],
      [
        "the author of an open thread",
        {},
        { isMine: true },
        ["Resolve", "Reply"],
        ["Edit", "Delete"],
      ],
      [
        "the document owner on someone's thread",
        { isOwner: true },
        {},
        ["Resolve", "Reply"],
        ["Delete"],
      ],
      ["a reader", { canComment: false }, { isMine: true }, [], ["Edit", "Delete"]],
      [
        "a commenter on a resolved thread",
        {},
        { resolvedAt: "2026-01-02T00:00:00.000Z", resolvedBy: { name: "Cy" } },
        ["Reopen"],
        null,
      ],
    ],
  )("%s", async (_who, panelProps, threadProps, actions, menu) => {
    const resolved = Boolean(threadProps.resolvedAt);
    const { card, buttons, button, panel } = await mount({
      ...panelProps,
      threads: [thread("t1", threadProps)],
    });
    if (resolved) await act(async () => click(button("Resolved 1")));
    const shown = buttons(card("t1")).filter((label) => label !== "Comment menu");
    expect(shown).toEqual(actions);
    expect(await openMenu(card("t1"))).toEqual(menu);
    expect(panel.textContent?.includes("Resolved by Cy")).toBe(resolved);
  });

  it("names authors cleaned, each in an isolate, and draws only a picture the image rules take", async () => {
    const author = (name: string, profileImage: string) => ({ id: "u_x", name, profileImage });
    const replies = [
      entry("r1", { author: author("\u202eEve\u0007 Adams\u0085", "javascript:alert(1)") }),
      entry("r2", { author: author("\u200b\u3164", "http://img.example.com/g.png") }),
    ];
    const resolvedBy = { name: "\u202eCy\u009b" };
    const { card, button } = await mount({
      threads: [thread("t1", { replies, resolvedAt: "2026-01-02T00:00:00.000Z", resolvedBy })],
    });
    await act(async () => click(button("Resolved 1")));
    const names = [...card("t1").querySelectorAll("bdi")].map((name) => name.textContent);
    expect(names).toEqual(["Bob", "Cy", "Eve Adams", "Unnamed user"]);
    expect(card("t1").textContent).toContain("Resolved by Cy · ");
    expect(card("t1").textContent).not.toMatch(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e]/);
    // The script address draws the initial; the web address is drawn, over https.
    expect([...card("t1").querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual([
      "https://img.example.com/g.png",
    ]);
  });

  it("labels the card by its quote cut to 80 characters", async () => {
    const quote = `${"q".repeat(79)}😀${"z".repeat(1420)}`;
    const { card } = await mount({ threads: [thread("t1", { quote })] });
    expect(card("t1").getAttribute("role")).toBe("group");
    expect(card("t1").getAttribute("aria-label")).toBe(`Comment on "${"q".repeat(79)}😀"`);
  });

  it("shows a deleted reply as deleted, and an edited comment as edited", async () => {
    const replies = [
      entry("r1", { isDeleted: true }),
      entry("r2", { updatedAt: "2026-01-05T00:00:00.000Z" }),
    ];
    const { card } = await mount({ threads: [thread("t1", { replies })] });
    expect(card("t1").textContent).toContain("This comment was deleted.");
    expect(card("t1").textContent).toMatch(/· edited/);
  });
});

describe("the tabs", () => {
  it.each<[string, Partial<CommentsPanelProps>, "Comments" | "Resolved", string]>([
    ["no threads, may comment", { threads: [] }, "Comments", "Select text and add a comment."],
    ["no threads, may not", { threads: [], canComment: false }, "Comments", "No comments yet."],
    ["nothing resolved", {}, "Resolved", "No resolved comments."],
  ])("%s", async (_case, props, tab, message) => {
    const { panel, button } = await mount(props);
    const tabButton = [...panel.querySelectorAll("button[aria-pressed]")].find((b) =>
      b.textContent?.startsWith(tab),
    )!;
    await act(async () => click(tabButton));
    expect(tabButton.getAttribute("aria-pressed")).toBe("true");
    expect(panel.textContent).toContain(message);
    expect(button("Close comments")).toBeDefined();
  });

  it("shows a comment being started on the open tab", async () => {
    const { panel, rerender } = await mount();
    await act(async () => click(panel.querySelector("button[aria-pressed=false]")!));
    expect(panel.querySelector("textarea")).toBeNull();
    await rerender({ pending: { quote: "words", anchor: null } });
    expect(panel.querySelector("button[aria-pressed=true]")?.textContent).toBe("Comments 1");
    expect(document.activeElement).toBe(
      panel.querySelector("textarea[aria-label='Add a comment']"),
    );
  });

  it("counts the threads of each tab, deleted ones left out", async () => {
    const threads = [
      thread("a"),
      thread("b", { resolvedAt: "2026-01-02T00:00:00.000Z" }),
      thread("c", { isDeleted: true }),
      thread("d"),
    ];
    const { panel } = await mount({ threads });
    const labels = [...panel.querySelectorAll("button[aria-pressed]")].map((b) => b.textContent);
    expect(labels).toEqual(["Comments 2", "Resolved 1"]);
  });

  it("switches to the tab of a flashed thread, once per flash key", async () => {
    const threads = [thread("a"), thread("b", { resolvedAt: "2026-01-02T00:00:00.000Z" })];
    const { panel, rerender } = await mount({ threads });
    const pressed = () => panel.querySelector("button[aria-pressed=true]")?.textContent;
    await rerender({ flash: { id: "b", key: 1 } });
    expect(pressed()).toBe("Resolved 1");
    expect(panel.querySelector("[data-thread-id=b]")!.classList.contains("ring-4")).toBe(true);
    await act(async () => click(panel.querySelector("button[aria-pressed=false]")!));
    await rerender({ flash: { id: "b", key: 1 } });
    expect(pressed()).toBe("Comments 1");
    await rerender({ flash: { id: "b", key: 2 } });
    expect(pressed()).toBe("Resolved 1");
  });
});

describe("the comment calls", () => {
  const path = `/api/docs-hub/documents/${DOC}/comments`;

  it("starts a thread from the pending comment with its quote and anchor", async () => {
    const anchor = {
      from: { type: null, tname: null, item: { client: 1, clock: 2 }, assoc: 0 },
      to: { item: { client: 1, clock: 5 }, assoc: 0 },
    };
    const { panel, button, calls, props } = await mount({
      threads: [],
      pending: { quote: "the words", anchor },
    });
    const box = panel.querySelector("textarea")!;
    expect(document.activeElement).toBe(box);
    expect(box.getAttribute("aria-label")).toBe("Add a comment");
    expect(button("Comment").disabled).toBe(true);
    await typeText(box, "  A note  ");
    await act(async () => keyDown(box, "Enter", { ctrlKey: true }));
    await settle();
    expect(calls()).toEqual([
      `POST ${path} ${JSON.stringify({ content: "A note", quote: "the words", anchor })}`,
    ]);
    expect(props.onChanged).toHaveBeenCalledTimes(1);
    expect(props.onPendingDone).toHaveBeenCalledTimes(1);
  });

  it("leaves out an empty quote and a missing anchor", async () => {
    const { panel, button, calls } = await mount({
      threads: [],
      pending: { quote: "", anchor: null },
    });
    await typeText(panel.querySelector("textarea")!, "bare");
    await act(async () => click(button("Comment")));
    await settle();
    expect(calls()).toEqual([`POST ${path} {"content":"bare"}`]);
  });

  it.each<
    [string, (ui: Awaited<ReturnType<typeof mount>>) => Promise<void>, string, string | null]
  >([
    [
      "resolve",
      async ({ button, card }) => {
        await act(async () => void click(button("Resolve", card("t1"))));
      },
      `POST ${path}/t1/resolve {"resolved":true}`,
      "Comment resolved.",
    ],
    [
      "reply",
      async ({ button, card }) => {
        await act(async () => click(button("Reply", card("t1"))));
        await typeText(card("t1").querySelector("textarea")!, "me too");
        await act(async () => click(button("Reply", card("t1"))));
      },
      `POST ${path} {"content":"me too","parentId":"t1"}`,
      null,
    ],
    [
      "edit",
      async ({ card, button }) => {
        await act(async () =>
          click(card("t1").querySelector("button[aria-label='Comment menu']")!, { detail: 1 }),
        );
        await act(async () =>
          click([...document.querySelectorAll<HTMLElement>("[role=menuitem]")][0]!),
        );
        const box = card("t1").querySelector("textarea")!;
        expect(box.value).toBe("text of t1");
        await typeText(box, "changed");
        await act(async () => click(button("Save", card("t1"))));
      },
      `PATCH ${path}/t1 {"content":"changed"}`,
      null,
    ],
    [
      "delete",
      async ({ card }) => {
        await act(async () =>
          click(card("t1").querySelector("button[aria-label='Comment menu']")!, { detail: 1 }),
        );
        await act(async () =>
          click([...document.querySelectorAll<HTMLElement>("[role=menuitem]")].at(-1)!),
        );
      },
      `DELETE ${path}/t1 null`,
      "Comment deleted.",
    ],
  ])("%s: the call, the list fetched again, then the toast", async (_name, act_, call, toast) => {
    const ui = await mount({ threads: [thread("t1", { isMine: true })] });
    await act_(ui);
    await settle();
    expect(ui.calls()).toEqual([call]);
    expect(ui.props.onChanged).toHaveBeenCalledTimes(1);
    if (toast) expect(ui.toasts()).toContain(toast);
    expect(ui.card("t1").querySelector("textarea")).toBeNull();
  });

  it("reopens a resolved thread with its toast", async () => {
    const ui = await mount({ threads: [thread("t1", { resolvedAt: "2026-01-02T00:00:00.000Z" })] });
    await act(async () => click(ui.button("Resolved 1")));
    await act(async () => click(ui.button("Reopen", ui.card("t1"))));
    await settle();
    expect(ui.calls()).toEqual([`POST ${path}/t1/resolve {"resolved":false}`]);
    expect(ui.toasts()).toContain("Comment reopened.");
  });

  it("keeps a failed reply's text and shows the mapped error", async () => {
    failing = 404;
    const ui = await mount();
    await act(async () => click(ui.button("Reply", ui.card("t1"))));
    const box = ui.card("t1").querySelector("textarea")!;
    await typeText(box, "lost?");
    await act(async () => click(ui.button("Reply", ui.card("t1"))));
    await settle();
    expect(ui.toasts()).toContain("Comment not found. It may have been deleted.");
    expect(ui.props.onChanged).not.toHaveBeenCalled();
    expect(ui.card("t1").querySelector("textarea")!.value).toBe("lost?");
  });
});

describe("focusing a thread", () => {
  function editorWith(text: string) {
    const open = headlessEditor();
    editors.push(open);
    open.editor.commands.setContent(`<p>${text}</p>`);
    return open;
  }

  it("activates it and puts the cursor at its anchor's start", async () => {
    const open = editorWith("first second");
    open.editor.commands.setTextSelection({ from: 7, to: 13 });
    const anchor = selectionAnchor(open.editor)!;
    open.editor.commands.setTextSelection(1);
    const ui = await mount({
      editor: open.editor,
      ydoc: open.ydoc,
      threads: [thread("t1", { anchor })],
    });
    await act(async () => keyDown(ui.card("t1"), "Enter"));
    expect(ui.props.onActivate).toHaveBeenCalledWith("t1");
    expect(open.editor.state.selection.from).toBe(7);
  });

  it("activates a thread whose words are gone without moving the cursor", async () => {
    const open = editorWith("first second");
    open.editor.commands.setTextSelection({ from: 7, to: 13 });
    const anchor = selectionAnchor(open.editor)!;
    open.editor.commands.deleteSelection();
    open.editor.commands.setTextSelection(3);
    const ui = await mount({
      editor: open.editor,
      ydoc: open.ydoc,
      threads: [thread("t1", { anchor })],
    });
    await act(async () => click(ui.card("t1").querySelector("p")!));
    expect(ui.props.onActivate).toHaveBeenCalledWith("t1");
    expect(open.editor.state.selection.from).toBe(3);
  });

  it("is not done by the thread's own controls", async () => {
    const ui = await mount();
    await act(async () => click(ui.button("Reply", ui.card("t1"))));
    await act(async () => click(ui.card("t1").querySelector("textarea")!));
    await act(async () => keyDown(ui.card("t1").querySelector("textarea")!, "Enter"));
    expect(ui.props.onActivate).not.toHaveBeenCalled();
  });
});
