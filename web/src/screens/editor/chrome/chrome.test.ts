import { createElement as h, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from "y-protocols/awareness";
import * as Y from "yjs";
import { requestImagePrompt, requestLinkPrompt } from "../../../editor/promptRequest";
import { normalizePromptUrl } from "../../../editor/promptUrl";
import { headlessEditor, type HeadlessEditor } from "../../../editor/testing/headlessEditor";
import { LocaleProvider } from "../../../providers/LocaleProvider";
import type { SyncStatus } from "../../../sync/DocumentSyncProvider";
import { cleanup, keyDown, render, renderHook, settle, setInputValue } from "../../../test/render";
import { COUNT_DELAY_MS, readingMinutes } from "./documentCounts";
import { commentBadge } from "./DocumentTopBar";
import { EditorDialogs, textCounts } from "./EditorDialogs";
import { FormattingToolbar } from "./FormattingToolbar";
import { LinkImagePrompt } from "./LinkImagePrompt";
import { PresenceAvatars } from "./PresenceAvatars";
import { StatusBar } from "./StatusBar";
import { SyncStatusAnnouncer } from "./SyncStatusIndicator";
import { TitleField } from "./TitleField";
import { titleFieldColumns, titleFieldWidth } from "./titleField";
import { useCollaborators, type Collaborator } from "./useCollaborators";

let open: HeadlessEditor | undefined;

beforeEach(() => {
  localStorage.setItem("docs_lang", "en");
});
afterEach(async () => {
  await cleanup();
  open?.destroy();
  open = undefined;
  vi.useRealTimers();
});

const page = (children: ReactNode) => h(LocaleProvider, null, children);

function editorWith(html: string): Editor {
  open = headlessEditor();
  open.editor.commands.setContent(html);
  return open.editor;
}

function select(editor: Editor, from: number, to = from) {
  editor.view.dispatch(
    editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)),
  );
}

function buttonNamed(container: HTMLElement, name: string): HTMLButtonElement {
  const found = [...container.querySelectorAll("button")].find(
    (button) => (button.getAttribute("aria-label") ?? button.textContent?.trim()) === name,
  );
  if (!found) throw new Error(`no button named ${name}`);
  return found;
}

const people = (...names: string[]): Collaborator[] =>
  names.map((name, i) => ({ clientId: i + 10, user: { name, color: "#2563eb" } }));

describe("the title field", () => {
  async function field(title: string, editable = true) {
    const onRename = vi.fn();
    const rendered = await render(page(h(TitleField, { title, editable, onRename })));
    const input = rendered.container.querySelector("#doc-title") as HTMLInputElement;
    return { input, onRename };
  }

  it.each([
    ["blanks become the untitled title", "Plan", "   ", ["Untitled document"]],
    ["a changed title is renamed, trimmed", "Plan", "  Budget  ", ["Budget"]],
    ["an unchanged title is not renamed", "Plan", "Plan", []],
  ])("%s", async (_, title, typed, renames) => {
    const { input, onRename } = await field(title);
    await settle(() => input.focus());
    await settle(() => setInputValue(input, typed));
    await settle(() => input.blur());
    expect(onRename.mock.calls.map(([next]) => next)).toEqual(renames);
  });

  it.each([
    ["controls and an override", "\u202eBudget\u0007 plan", "Budget plan"],
    ["nothing visible", "\u200b\u2060\ufeff", "Untitled document"],
  ])(
    "a title with %s is edited as shown, and left unedited renames nothing",
    async (_, title, shown) => {
      const { input, onRename } = await field(title);
      await settle(() => input.focus());
      expect(input.value).toBe(shown);
      await settle(() => input.blur());
      expect(onRename).not.toHaveBeenCalled();
    },
  );

  it("Escape drops the edit: the old title comes back and nothing is renamed", async () => {
    const { input, onRename } = await field("Plan");
    await settle(() => input.focus());
    await settle(() => setInputValue(input, "Something else"));
    await settle(() => keyDown(input, "Escape"));
    expect(document.activeElement).not.toBe(input);
    expect(input.value).toBe("Plan");
    expect(onRename).not.toHaveBeenCalled();
    // The next edit commits again.
    await settle(() => input.focus());
    await settle(() => setInputValue(input, "Later"));
    await settle(() => keyDown(input, "Enter"));
    expect(onRename.mock.calls).toEqual([["Later"]]);
  });

  it("cannot be changed in a read-only document", async () => {
    const { input, onRename } = await field("Shared", false);
    expect(input.readOnly).toBe(true);
    await settle(() => input.focus());
    await settle(() => input.blur());
    expect(onRename).not.toHaveBeenCalled();
  });

  it.each([
    ["30 Korean characters", "가".repeat(30), 60, 58],
    ["3 Latin letters", "abc", 3, 10],
    ["a mixed title", "Q3 계획", 7, 10],
    ["an empty title", "", 0, 10],
  ])("%s: counted width and field width", (_, text, width, columns) => {
    expect(titleFieldWidth(text)).toBe(width);
    expect(titleFieldColumns(text)).toBe(columns);
  });
});

describe("the save state announcer", () => {
  async function announcer(editable: boolean) {
    const rendered = await render(page(h(SyncStatusAnnouncer, { status: "saved", editable })));
    const region = rendered.container.querySelector("[role=status]")!;
    const to = (status: SyncStatus) =>
      rendered.rerender(page(h(SyncStatusAnnouncer, { status, editable })));
    return { region, to };
  }

  it("announces a problem, then Saved once it is over, and nothing in between", async () => {
    const { region, to } = await announcer(true);
    await to("saving");
    await to("saved");
    expect(region.textContent).toBe("");
    await to("offline");
    expect(region.textContent).toBe("Offline · will save when reconnected");
    await to("saving");
    await to("error");
    expect(region.textContent).toBe("Couldn't save · retrying");
    await to("saved");
    expect(region.textContent).toBe("Saved");
  });

  it("says nothing once saved again for a read-only document", async () => {
    const { region, to } = await announcer(false);
    await to("offline");
    expect(region.textContent).toBe("Offline · will save when reconnected");
    await to("saved");
    expect(region.textContent).toBe("");
  });
});

describe("counts and people", () => {
  it.each([
    [0, 0],
    [1, 1],
    [299, 1],
    [300, 2],
    [500, 3],
  ])("%i words read in %i minutes", (words, minutes) => {
    expect(readingMinutes(words)).toBe(minutes);
  });

  it("shows four circles and +1 for five others", async () => {
    const rendered = await render(
      page(h(PresenceAvatars, { collaborators: people("Ana", "Ben", "Cy", "Dee", "Eve") })),
    );
    const circles = [...rendered.container.querySelectorAll("[role=img]")];
    expect(circles.map((circle) => circle.getAttribute("aria-label"))).toEqual([
      "Ana",
      "Ben",
      "Cy",
      "Dee",
      "1 more people",
    ]);
    expect(circles.at(-1)?.textContent).toBe("+1");
    expect(circles[0]?.textContent).toBe("A");
  });

  it("names the people with a name, and counts the document once it is still", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const editor = editorWith("<p>one two</p>");
    const props = {
      editor,
      collaborators: people("Ana", "", "Ben"),
      showOutline: true,
      focusMode: false,
      onToggleOutline: () => {},
      onToggleFocus: () => {},
    };
    const rendered = await render(page(h(StatusBar, props)));
    const bar = rendered.container.querySelector("footer")!;
    expect(bar.textContent).toContain("Editing with Ana, Ben");
    // A newly opened document is counted once the page is still as well.
    expect(bar.textContent).not.toContain("characters");
    await settle(() => vi.advanceTimersByTime(COUNT_DELAY_MS));
    expect(bar.textContent).toContain("7 characters");
    expect(bar.textContent).toContain("1 min read");
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, " three");
    await settle(() => vi.advanceTimersByTime(COUNT_DELAY_MS - 1));
    expect(bar.textContent).toContain("2 words");
    await settle(() => vi.advanceTimersByTime(1));
    expect(bar.textContent).toContain("13 characters");
    expect(bar.textContent).toContain("3 words");
  });

  it("draws each collaborator's name cleaned, in an isolate of its own, so none turns another", async () => {
    const editor = editorWith("<p>one</p>");
    const dirty = people("\u202eBob Smith", "Carol\u0007 Jones\u009b", "\u200b\u2060", "\u2067Dee");
    const rendered = await render(
      page(
        h(StatusBar, {
          editor,
          collaborators: dirty,
          showOutline: false,
          focusMode: false,
          onToggleOutline: () => {},
          onToggleFocus: () => {},
        }),
      ),
    );
    const bar = rendered.container.querySelector("footer")!;
    // The third name has nothing to show and gives its place to the fourth.
    expect([...bar.querySelectorAll("bdi")].map((name) => name.textContent)).toEqual([
      "Bob Smith",
      "Carol Jones",
      "Dee",
    ]);
    expect(bar.textContent).toContain("Editing with Bob Smith, Carol Jones, Dee");
    expect(bar.textContent).not.toMatch(
      /[\u0000-\u001f\u007f-\u009f\u200b\u202a-\u202e\u2060-\u2069]/,
    );
  });

  it("names the presence circles as names are shown", async () => {
    const rendered = await render(
      page(h(PresenceAvatars, { collaborators: people("\u202e\u0007bob\u200b", "\u3164") })),
    );
    const circles = [...rendered.container.querySelectorAll("[role=img]")];
    expect(circles.map((circle) => [circle.getAttribute("title"), circle.textContent])).toEqual([
      ["bob", "B"],
      ["", "?"],
    ]);
  });

  it("useCollaborators lists the others with a user, in order, and follows changes", async () => {
    const ydoc = new Y.Doc();
    const mine = new Awareness(ydoc);
    mine.setLocalStateField("user", { name: "Me", color: "#000000" });
    const joining = (name: string | null) => {
      const other = new Awareness(new Y.Doc());
      other.setLocalState(name === null ? { cursor: 1 } : { user: { name, color: "#db2777" } });
      applyAwarenessUpdate(mine, encodeAwarenessUpdate(other, [other.clientID]), "remote");
      return other;
    };
    const ana = joining("Ana");
    joining(null);
    const hook = await renderHook(() => useCollaborators(mine, mine.clientID));
    expect(hook.current().map(({ user }) => user.name)).toEqual(["Ana"]);
    let ben: Awareness | undefined;
    await settle(() => {
      ben = joining("Ben");
    });
    expect(hook.current().map(({ clientId }) => clientId)).toEqual([ana.clientID, ben!.clientID]);
    await settle(() => mine.setLocalStateField("user", { name: "Renamed", color: "#000000" }));
    expect(hook.current().map(({ user }) => user.name)).toEqual(["Ana", "Ben"]);
    mine.destroy();
  });

  it("shows 99+ on the comment badge above 99", () => {
    expect([1, 99, 100].map(commentBadge)).toEqual(["1", "99", "99+"]);
  });
});

describe("normalizePromptUrl", () => {
  it.each<[string, "link" | "image", string | null]>([
    ["example.com", "link", "https://example.com/"],
    ["  https://example.com/a b  ", "link", "https://example.com/a%20b"],
    ["example.com/a b", "image", "https://example.com/a%20b"],
    ["HTTP://Example.com/x", "link", "http://example.com/x"],
    ["HTTP://Example.com/a.png", "image", "https://example.com/a.png"],
    ["", "link", null],
    ["   ", "image", null],
    ["javascript:alert(1)", "link", null],
    ["JavaScript:alert(1)", "image", null],
    ["ftp://example.com/file", "link", null],
    ["mailto:ana@example.com", "link", "mailto:ana@example.com"],
    ["mailto:ana@example.com", "image", null],
    ["https://exa mple.com", "link", null],
  ])("%j as a %s is %j", (value, kind, expected) => {
    expect(normalizePromptUrl(value, kind)).toBe(expected);
  });
});

describe("the link prompt", () => {
  async function promptFor(editor: Editor) {
    const rendered = await render(page(h(LinkImagePrompt)));
    await settle(() => requestLinkPrompt(editor));
    const dialog = () => rendered.container.ownerDocument.querySelector("[role=dialog]");
    return { rendered, dialog };
  }

  it("without a selection and without text, links the address itself", async () => {
    const editor = editorWith("<p>Start</p>");
    select(editor, 6);
    const { dialog } = await promptFor(editor);
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Insert link");
    const url = dialog()!.querySelector("input[type=url]") as HTMLInputElement;
    await settle(() => setInputValue(url, "example.com/docs"));
    await settle(() => (dialog()!.querySelector("form") as HTMLFormElement).requestSubmit());
    expect(dialog()).toBeNull();
    expect(editor.getJSON().content?.[0]?.content?.[1]).toMatchObject({
      text: "https://example.com/docs",
      marks: [{ type: "link", attrs: { href: "https://example.com/docs" } }],
    });
  });

  it("refuses a script address with an error the field points to, and edits a link in place", async () => {
    const editor = editorWith('<p><a href="https://old.example">old</a> text</p>');
    select(editor, 2);
    const { dialog } = await promptFor(editor);
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Edit link");
    const url = dialog()!.querySelector("input[type=url]") as HTMLInputElement;
    expect(url.value).toBe("https://old.example");
    await settle(() => setInputValue(url, "javascript:alert(1)"));
    await settle(() => (dialog()!.querySelector("form") as HTMLFormElement).requestSubmit());
    const error = dialog()!.querySelector("#docs-prompt-url-error");
    expect(error?.getAttribute("role")).toBe("alert");
    expect(error?.textContent).toBe("Enter a valid link address.");
    expect(url.getAttribute("aria-invalid")).toBe("true");
    expect(url.getAttribute("aria-describedby")).toBe("docs-prompt-url-error");
    await settle(() => setInputValue(url, "new.example"));
    await settle(() => (dialog()!.querySelector("form") as HTMLFormElement).requestSubmit());
    expect(editor.getJSON().content?.[0]?.content?.[0]).toMatchObject({
      text: "old",
      marks: [{ type: "link", attrs: { href: "https://new.example/" } }],
    });
  });
});

describe("the image prompt", () => {
  it("inserts an http image over https, and shows its alt text when it does not load", async () => {
    const editor = editorWith("<p>Start</p>");
    select(editor, 6);
    const rendered = await render(page(h(LinkImagePrompt)));
    await settle(() => requestImagePrompt(editor));
    const dialog = rendered.container.ownerDocument.querySelector("[role=dialog]")!;
    const [url, alt] = [...dialog.querySelectorAll("input")] as HTMLInputElement[];
    await settle(() => setInputValue(url!, "http://example.com/chart.png"));
    await settle(() => setInputValue(alt!, "Sales chart"));
    await settle(() => (dialog.querySelector("form") as HTMLFormElement).requestSubmit());
    const image = editor.getJSON().content?.find((node) => node.type === "image");
    expect(image?.attrs).toMatchObject({
      src: "https://example.com/chart.png",
      alt: "Sales chart",
    });

    const drawn = editor.view.dom.querySelector("img")!;
    expect(drawn.getAttribute("src")).toBe("https://example.com/chart.png");
    await settle(() => drawn.dispatchEvent(new Event("error")));
    expect(editor.view.dom.querySelector("img")).toBeNull();
    expect(editor.view.dom.querySelector(".doc-image-missing")?.textContent).toBe("Sales chart");
  });
});

describe("the formatting toolbar", () => {
  async function toolbar(editor: Editor) {
    const rendered = await render(
      page(h(FormattingToolbar, { editor, canComment: false, onComment() {}, onPrint() {} })),
    );
    return rendered.container.querySelector("[role=toolbar]") as HTMLElement;
  }

  it("picking 15 px removes the size, and the trigger shows 15", async () => {
    const editor = editorWith('<p><span style="font-size: 20px">big</span></p>');
    select(editor, 1, 4);
    const bar = await toolbar(editor);
    expect(buttonNamed(bar, "Font size: 20")).toBeTruthy();
    await settle(() => buttonNamed(bar, "Font size: 20").click());
    const item = [...bar.querySelectorAll("[role=menuitemradio]")].find(
      (option) => option.textContent === "15",
    ) as HTMLButtonElement;
    await settle(() => item.click());
    expect(JSON.stringify(editor.getJSON())).not.toContain("fontSize");
    expect(buttonNamed(bar, "Font size: 15")).toBeTruthy();
  });

  it("moves between its buttons with the arrows, Home and End, skipping disabled ones", async () => {
    const editor = editorWith("<p>text</p>");
    const bar = await toolbar(editor);
    expect(buttonNamed(bar, "Redo (Ctrl+Y)").disabled).toBe(true);
    const print = buttonNamed(bar, "Print (Ctrl+P)");
    print.focus();
    // Redo cannot act, so left of print is undo, and left of undo wraps around to the end.
    await settle(() => keyDown(print, "ArrowLeft"));
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Undo (Ctrl+Z)");
    await settle(() => keyDown(document.activeElement!, "ArrowLeft"));
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Clear formatting");
    await settle(() => keyDown(document.activeElement!, "Home"));
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Undo (Ctrl+Z)");
    await settle(() => keyDown(print, "ArrowRight"));
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Styles: Normal text");
    await settle(() => keyDown(document.activeElement!, "End"));
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Clear formatting");
  });

  it("bold presses with the selection and the press keeps the editor's selection", async () => {
    const editor = editorWith("<p>some words</p>");
    select(editor, 1, 5);
    const bar = await toolbar(editor);
    const bold = buttonNamed(bar, "Bold (Ctrl+B)");
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    bold.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    await settle(() => bold.click());
    expect(bold.getAttribute("aria-pressed")).toBe("true");
    expect(editor.getJSON().content?.[0]?.content?.[0]).toMatchObject({
      text: "some",
      marks: [{ type: "bold" }],
    });
  });
});

describe("the dialogs", () => {
  it.each([
    ["", { words: 0, chars: 0, charsNoSpace: 0 }],
    ["one  two\nthree", { words: 3, chars: 14, charsNoSpace: 11 }],
    ["  \t ", { words: 0, chars: 4, charsNoSpace: 0 }],
  ])("counts %j", (text, counts) => {
    expect(textCounts(text)).toEqual(counts);
  });

  it("word count adds a selection column only while text is selected", async () => {
    const editor = editorWith("<p>alpha beta</p><p>gamma</p>");
    const columns = async () => {
      const rendered = await render(
        page(h(EditorDialogs, { dialog: "wordcount", editor, local: true, onClose() {} })),
      );
      const heads = [...document.querySelectorAll("[role=dialog] thead th")].map(
        (cell) => cell.textContent,
      );
      const words = [...document.querySelectorAll("[role=dialog] tbody tr")][0]!.textContent;
      await rendered.unmount();
      return { heads, words };
    };
    expect(await columns()).toEqual({ heads: ["", "Whole document"], words: "Words3" });
    select(editor, 1, 6);
    expect(await columns()).toEqual({
      heads: ["", "Whole document", "Selection"],
      words: "Words31",
    });
  });

  it("lists every shortcut, the Markdown rules last", async () => {
    const editor = editorWith("<p></p>");
    await render(
      page(h(EditorDialogs, { dialog: "shortcuts", editor, local: true, onClose() {} })),
    );
    const rows = [...document.querySelectorAll("[role=dialog] tbody tr")];
    expect(rows).toHaveLength(14);
    expect(rows[0]!.textContent).toBe("Bold / italic / underlineCtrl+B / Ctrl+I / Ctrl+U");
    expect(rows.at(-1)!.textContent).toBe(
      "Markdown input# heading, - list, 1. number, [ ] check, > quote, ``` code",
    );
  });
});
