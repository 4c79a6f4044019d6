import { Profiler, createElement as h, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { LocaleProvider } from "../../../providers/LocaleProvider";
import { ToastProvider } from "../../../providers/ToastProvider";
import { cleanup, click, keyDown, render, settle, setInputValue } from "../../../test/render";
import { DocumentOutline } from "./DocumentOutline";
import { FindBar, type FindMode } from "./FindBar";
import { SlashMenu } from "./SlashMenu";
import { headlessEditor, type HeadlessEditor } from "../../../editor/testing/headlessEditor";

let open: HeadlessEditor | undefined;

beforeEach(() => {
  localStorage.setItem("docs_lang", "en");
});
afterEach(async () => {
  await cleanup();
  open?.destroy();
  open = undefined;
});

function page(children: ReactNode) {
  return h(LocaleProvider, null, h(ToastProvider, null, children));
}

function editorWith(html: string): Editor {
  open = headlessEditor();
  open.editor.commands.setContent(html);
  return open.editor;
}

function cursorAt(editor: Editor, pos: number) {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
}

describe("FindBar", () => {
  async function renderBar(editor: Editor, props: { mode?: FindMode; canReplace?: boolean } = {}) {
    const onClose = vi.fn();
    const onModeChange = vi.fn();
    const rendered = await render(
      page(
        h(FindBar, {
          editor,
          mode: props.mode ?? "find",
          canReplace: props.canReplace ?? true,
          onClose,
          onModeChange,
        }),
      ),
    );
    const region = rendered.container.querySelector("[role=search]") as HTMLElement;
    const term = region.querySelector("input[aria-label='Text to find']") as HTMLInputElement;
    const counter = () => region.querySelector("[aria-live=polite]")?.textContent;
    const button = (label: string) =>
      [...region.querySelectorAll("button")].find(
        (b) => b.getAttribute("aria-label") === label || b.textContent === label,
      ) as HTMLButtonElement | undefined;
    return { rendered, region, term, counter, button, onClose, onModeChange };
  }

  it("starts from the selected text, counts the matches and steps with Enter and Shift+Enter", async () => {
    const editor = editorWith("<p>red green red blue red</p>");
    editor.commands.setTextSelection({ from: 1, to: 4 });
    const bar = await renderBar(editor);
    expect(bar.region.getAttribute("aria-label")).toBe("Find");
    expect(bar.term.value).toBe("red");
    expect(document.activeElement).toBe(bar.term);
    expect(bar.counter()).toBe("1 / 3");
    await settle(() => keyDown(bar.term, "Enter"));
    expect(bar.counter()).toBe("2 / 3");
    await settle(() => keyDown(bar.term, "Enter", { shiftKey: true }));
    await settle(() => keyDown(bar.term, "Enter", { shiftKey: true }));
    expect(bar.counter()).toBe("3 / 3");
    await settle(() => setInputValue(bar.term, "purple"));
    expect(bar.counter()).toBe("No results");
    await settle(() => setInputValue(bar.term, ""));
    expect(bar.counter()).toBe("");
    await settle(() => keyDown(bar.term, "Escape"));
    expect(bar.onClose).toHaveBeenCalledTimes(1);
  });

  it("offers replace only to people who may edit, and replaces all with a toast", async () => {
    const editor = editorWith("<p>a b a b</p>");
    const reader = await renderBar(editor, { mode: "replace", canReplace: false });
    expect(reader.button("Replace all")).toBeUndefined();
    expect(reader.button("Show replace")).toBeUndefined();
    await reader.rendered.unmount();

    const finder = await renderBar(editor, { mode: "find" });
    await settle(() => click(finder.button("Show replace")!));
    expect(finder.onModeChange).toHaveBeenCalledWith("replace");
    await finder.rendered.unmount();

    const writer = await renderBar(editor, { mode: "replace" });
    expect(writer.button("Replace all")!.disabled).toBe(true);
    await settle(() => setInputValue(writer.term, "a"));
    const replaceWith = writer.region.querySelector(
      "input[aria-label='Replace with']",
    ) as HTMLInputElement;
    await settle(() => setInputValue(replaceWith, "c"));
    await settle(() => click(writer.button("Replace all")!));
    expect(editor.getText()).toBe("c b c b");
    expect(document.body.textContent).toContain("Replaced 2.");
    expect(writer.button("Replace")!.disabled).toBe(true);
  });

  it("keeps the keyboard after the last match is replaced and gives it to the editor on close", async () => {
    const editor = editorWith("<p>a b a b</p>");
    const bar = await renderBar(editor, { mode: "replace" });
    await settle(() => setInputValue(bar.term, "a"));
    bar.button("Replace all")!.focus();
    await settle(() => click(bar.button("Replace all")!));
    expect(bar.button("Replace all")!.disabled).toBe(true);
    expect(document.activeElement).toBe(bar.term);
    await settle(() => keyDown(bar.term, "Escape"));
    expect(bar.onClose).toHaveBeenCalledTimes(1);
    expect(editor.isFocused).toBe(true);
  });

  it("match case narrows the matches, and closing clears the highlighting", async () => {
    const editor = editorWith("<p>Word word WORD</p>");
    const bar = await renderBar(editor);
    await settle(() => setInputValue(bar.term, "word"));
    expect(bar.counter()).toBe("1 / 3");
    const box = bar.region.querySelector("input[type=checkbox]") as HTMLInputElement;
    await settle(() => click(box));
    expect(bar.counter()).toBe("1 / 1");
    expect(editor.view.dom.querySelectorAll(".doc-search-match")).toHaveLength(1);
    await bar.rendered.unmount();
    expect(editor.view.dom.querySelectorAll(".doc-search-match")).toHaveLength(0);
    expect(editor.storage.searchHighlight.term).toBe("");
  });
});

describe("DocumentOutline", () => {
  it("lists top-level headings only, marks the current one and redraws only on outline changes", async () => {
    const editor = editorWith(
      "<p>lead</p><h1>Intro</h1><p>text</p><h3></h3><blockquote><h2>Quoted</h2></blockquote><h2>End</h2><p>tail</p>",
    );
    let renders = 0;
    const { container } = await render(
      page(
        h(
          Profiler,
          { id: "outline", onRender: () => (renders += 1) },
          h(DocumentOutline, { editor }),
        ),
      ),
    );
    const buttons = () => [...container.querySelectorAll("button")];
    expect(container.querySelector("nav")?.getAttribute("aria-label")).toBe("Document outline");
    expect(buttons().map((b) => b.textContent)).toEqual(["Intro", "(untitled)", "End"]);
    expect(buttons().map((b) => b.style.paddingLeft)).toEqual(["8px", "32px", "20px"]);
    await settle(() => cursorAt(editor, 1));
    expect(buttons().some((b) => b.hasAttribute("aria-current"))).toBe(false);
    await settle(() => cursorAt(editor, 8));
    await settle(() => cursorAt(editor, 14));
    expect(buttons().map((b) => b.getAttribute("aria-current"))).toEqual(["location", null, null]);
    const before = renders;
    const insert = (text: string, pos: number) =>
      editor.view.dispatch(editor.state.tr.insertText(text, pos));
    await settle(() => insert("more", editor.state.doc.content.size - 1));
    expect(renders).toBe(before);
    await settle(() => insert("r", 8));
    expect(renders).toBe(before + 1);
    expect(buttons()[0]!.textContent).toBe("Irntro");
    await settle(() => click(buttons()[2]!));
    const { $from } = editor.state.selection;
    expect($from.parent.textContent).toBe("End");
  });

  it("says where headings will appear when there are none", async () => {
    const editor = editorWith("<p>no headings</p>");
    const { container } = await render(page(h(DocumentOutline, { editor })));
    expect(container.textContent).toContain("Headings you add to the document will appear here.");
  });
});

describe("SlashMenu", () => {
  async function typeSlash(editor: Editor, text: string) {
    await settle(() => editor.chain().focus("end").insertContent(text).run());
  }

  async function renderMenu(html = "<p></p>") {
    const editor = editorWith(html);
    (editor as { isFocused: boolean }).isFocused = true;
    vi.spyOn(editor.view, "coordsAtPos").mockReturnValue({
      left: 100,
      right: 100,
      top: 50,
      bottom: 70,
    });
    await render(page(h(SlashMenu, { editor })));
    const list = () => document.getElementById("docs-slash-menu");
    const options = () => [...(list()?.querySelectorAll("[role=option]") ?? [])];
    const press = (key: string, init: KeyboardEventInit = {}) =>
      settle(() =>
        editor.view.someProp("handleKeyDown", (handle) =>
          handle(editor.view, new KeyboardEvent("keydown", { key, ...init })),
        ),
      );
    return { editor, list, options, press };
  }

  it("opens for a slash, filters as the query grows, and picks with the keys", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/");
    expect(menu.list()?.getAttribute("aria-label")).toBe("Insert block");
    expect(menu.options()).toHaveLength(13);
    expect(menu.editor.view.dom.getAttribute("aria-controls")).toBe("docs-slash-menu");
    expect(menu.editor.view.dom.getAttribute("aria-activedescendant")).toBe("docs-slash-menu-text");
    await typeSlash(menu.editor, "ta");
    expect(menu.options().map((o) => o.id)).toEqual([
      "docs-slash-menu-task",
      "docs-slash-menu-table",
      "docs-slash-menu-hr",
    ]);
    await menu.press("ArrowUp");
    expect(menu.editor.view.dom.getAttribute("aria-activedescendant")).toBe("docs-slash-menu-hr");
    await menu.press("ArrowDown");
    await menu.press("ArrowDown");
    await menu.press("Enter");
    expect(menu.list()).toBeNull();
    expect(menu.editor.getJSON().content![0]!.type).toBe("table");
    expect(menu.editor.view.dom.hasAttribute("aria-controls")).toBe(false);
  });

  it("Escape keeps it closed until the query changes", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/co");
    expect(menu.list()).not.toBeNull();
    await menu.press("Escape");
    expect(menu.list()).toBeNull();
    await settle(() => menu.editor.view.dispatch(menu.editor.state.tr));
    expect(menu.list()).toBeNull();
    await typeSlash(menu.editor, "d");
    expect(menu.options().map((o) => o.id)).toEqual(["docs-slash-menu-code"]);
  });

  it("opens again for a new slash after Escape and Backspace", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/");
    await menu.press("Escape");
    expect(menu.list()).toBeNull();
    await settle(() => menu.editor.commands.deleteRange({ from: 1, to: 2 }));
    expect(menu.editor.getText()).toBe("");
    await typeSlash(menu.editor, "/");
    expect(menu.options()).toHaveLength(13);
    // Dismissed again; another query opens it at that spot, and so does the first one after it.
    await menu.press("Escape");
    await typeSlash(menu.editor, "h");
    expect(menu.list()).not.toBeNull();
    await settle(() => menu.editor.commands.deleteRange({ from: 2, to: 3 }));
    expect(menu.options()).toHaveLength(13);
  });

  it("picks with Tab when the key comes only as its code", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/quo");
    await menu.press("Unidentified", { code: "Tab", keyCode: 9 });
    expect(menu.list()).toBeNull();
    expect(menu.editor.getJSON().content![0]!.type).toBe("blockquote");
  });

  it("lets Enter through when nothing matches and stays closed in read-only documents", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/zzz");
    expect(menu.list()?.textContent).toContain("No matching commands");
    await menu.press("Enter");
    expect(menu.editor.getJSON().content!.length).toBeGreaterThan(1);
    await settle(() => menu.editor.setEditable(false));
    await typeSlash(menu.editor, "/");
    expect(menu.list()).toBeNull();
  });

  it("places itself under the query, or above it near the window's bottom", async () => {
    const menu = await renderMenu();
    await typeSlash(menu.editor, "/");
    const box = () => menu.list()!.parentElement!.style;
    expect([box().left, box().top]).toEqual(["88px", "78px"]);
    vi.spyOn(menu.editor.view, "coordsAtPos").mockReturnValue({
      left: 2,
      right: 2,
      top: window.innerHeight - 20,
      bottom: window.innerHeight,
    });
    await typeSlash(menu.editor, "t");
    expect([box().left, box().top]).toEqual(["8px", `${window.innerHeight - 20 - 368}px`]);
  });
});
