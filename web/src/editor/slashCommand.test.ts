import { afterEach, describe, expect, it, vi } from "vitest";
import type { JSONContent } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { DICTIONARIES } from "../lib/i18n/dictionaries";
import { makeTranslate } from "../lib/i18n/translate";
import { slashQueryAt } from "./slashCommand";
import { SLASH_ITEMS, chooseSlashItem, filterSlashItems } from "./slashItems";
import { headlessEditor, type HeadlessEditor } from "./testing/headlessEditor";

const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);

let open: HeadlessEditor | undefined;
afterEach(() => open?.destroy());

/** An editor holding `html` with the cursor at the end of the text `cursorAfter` (or the end). */
function editorAt(html: string, cursorAfter?: string): HeadlessEditor {
  open = headlessEditor();
  open.editor.commands.setContent(html);
  const { doc } = open.editor.state;
  let pos = doc.content.size - 1;
  if (cursorAfter !== undefined) {
    doc.descendants((node, at) => {
      const index = node.isText ? node.text!.indexOf(cursorAfter) : -1;
      if (index !== -1) pos = at + index + cursorAfter.length;
    });
  }
  open.editor.view.dispatch(open.editor.state.tr.setSelection(TextSelection.create(doc, pos)));
  return open;
}

describe("slashQueryAt", () => {
  it.each([
    ["a lone slash", "<p>/</p>", "/", ""],
    ["a short query", "<p>/ta</p>", "/ta", "ta"],
    ["24 characters", `<p>/${"x".repeat(24)}</p>`, "x".repeat(24), "x".repeat(24)],
    ["25 characters", `<p>/${"x".repeat(25)}</p>`, "x".repeat(25), null],
    ["a blank in the query", "<p>/ta ble</p>", "ble", null],
    ["a second slash", "<p>/a/b</p>", "/b", null],
    ["text before the slash", "<p>x/ta</p>", "/ta", null],
    ["the cursor before the end", "<p>/table</p>", "/ta", null],
    ["a list item", "<ul><li><p>/ta</p></li></ul>", "/ta", null],
    ["a quote", "<blockquote><p>/ta</p></blockquote>", "/ta", null],
    ["a heading", "<h2>/ta</h2>", "/ta", null],
  ])("%s", (_, html, cursorAfter, query) => {
    const h = editorAt(html, cursorAfter);
    const found = slashQueryAt(h.editor.state);
    expect(found?.query ?? null).toBe(query);
    if (found) {
      expect(h.editor.state.doc.textBetween(found.from, found.to)).toBe(`/${query}`);
    }
  });

  it("needs an empty selection", () => {
    const h = editorAt("<p>/ta</p>");
    h.editor.commands.setTextSelection({ from: 1, to: 4 });
    expect(slashQueryAt(h.editor.state)).toBeNull();
  });
});

describe("slash items", () => {
  const ids = (query: string) => filterSlashItems(query, t).map((item) => item.id);

  it.each([
    ["", SLASH_ITEMS.map((item) => item.id)],
    ["  ", SLASH_ITEMS.map((item) => item.id)],
    // "ta" begins the keywords "task" and "table", and lies inside the label "Horizontal line".
    ["ta", ["task", "table", "hr"]],
    ["HEAD", ["h1", "h2", "h3"]],
    ["li", ["task", "bullet", "ordered", "hr"]],
    ["zz", []],
  ])("the query %j keeps %j", (query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it("labels the headings with their level", () => {
    expect(
      SLASH_ITEMS.filter((item) => item.id.startsWith("h") && item.id !== "hr").map((item) =>
        item.label(t),
      ),
    ).toEqual(["Heading 1", "Heading 2", "Heading 3"]);
  });

  it.each([
    ["text", "paragraph"],
    ["h2", "heading"],
    ["task", "taskList"],
    ["bullet", "bulletList"],
    ["ordered", "orderedList"],
    ["table", "table"],
    ["quote", "blockquote"],
    ["code", "codeBlock"],
    ["hr", "horizontalRule"],
  ])("choosing %s removes the query and makes a %s", (id, type) => {
    const h = editorAt("<p>before</p><p>/qu</p>");
    const query = slashQueryAt(h.editor.state)!;
    chooseSlashItem(
      h.editor,
      SLASH_ITEMS.find((item) => item.id === id)!,
      query,
      { intl: "en-US" },
    );
    const blocks = (h.editor.getJSON() as JSONContent).content!;
    expect(blocks[0]!.content![0]!.text).toBe("before");
    expect(blocks[1]!.type).toBe(type);
    expect(JSON.stringify(blocks)).not.toContain("/qu");
    if (type === "table") {
      const rows = blocks[1]!.content!;
      expect(rows).toHaveLength(3);
      expect(rows[0]!.content!.map((cell) => cell.type)).toEqual([
        "tableHeader",
        "tableHeader",
        "tableHeader",
      ]);
    }
  });

  it.each([
    ["en-US", "Tue, March 4, 2025"],
    ["de-DE", "Di., 4. März 2025"],
  ])("inserts today's date in the formatting locale %s", (intl, expected) => {
    // Noon, local time: the same day in whatever zone the tests run in.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 4, 12, 0));
    try {
      const h = editorAt("<p>/today</p>");
      chooseSlashItem(
        h.editor,
        SLASH_ITEMS.find((item) => item.id === "today")!,
        slashQueryAt(h.editor.state)!,
        { intl },
      );
      expect(h.editor.getText()).toBe(expected);
    } finally {
      vi.useRealTimers();
    }
  });

  it("asks for the image prompt", () => {
    const h = editorAt("<p>/img</p>");
    const asked: string[] = [];
    const listener = (event: Event) => asked.push((event as CustomEvent).detail.kind);
    window.addEventListener("docs:prompt", listener);
    chooseSlashItem(
      h.editor,
      SLASH_ITEMS.find((item) => item.id === "image")!,
      slashQueryAt(h.editor.state)!,
      {
        intl: "en-US",
      },
    );
    window.removeEventListener("docs:prompt", listener);
    expect(asked).toEqual(["image"]);
    expect(h.editor.getText()).not.toContain("/img");
  });
});

describe("the slash key handler", () => {
  it("sees keys before the editor's own keymaps and lets unhandled ones through", () => {
    const h = editorAt("<p>/ta</p>");
    const seen: string[] = [];
    h.editor.storage.slashCommand.setKeyHandler((event) => {
      seen.push(event.key);
      return event.key === "Enter";
    });
    const press = (key: string) =>
      h.editor.view.someProp("handleKeyDown", (handle) =>
        handle(h.editor.view, new KeyboardEvent("keydown", { key })),
      );
    expect(press("Enter")).toBe(true);
    expect((h.editor.getJSON() as JSONContent).content).toHaveLength(1);
    h.editor.storage.slashCommand.setKeyHandler(null);
    press("Enter");
    expect((h.editor.getJSON() as JSONContent).content!.length).toBeGreaterThan(1);
    expect(seen).toEqual(["Enter"]);
  });
});
