import { afterEach, describe, expect, it } from "vitest";
import type { JSONContent } from "@tiptap/core";
import {
  clearSearch,
  findSearchMatches,
  moveSearchMatch,
  replaceAllMatches,
  replaceCurrentMatch,
  setSearchTerm,
} from "./searchHighlight";
import { headlessEditor, type HeadlessEditor } from "./testing/headlessEditor";

let open: HeadlessEditor | undefined;
afterEach(() => open?.destroy());

function editorWith(...paragraphs: JSONContent[][]): HeadlessEditor {
  open = headlessEditor();
  open.editor.commands.setContent({
    type: "doc",
    content: paragraphs.map((content) => ({ type: "paragraph", content })),
  });
  return open;
}

const text = (value: string): JSONContent => ({ type: "text", text: value });

function texts(h: HeadlessEditor): string[] {
  const json = h.editor.getJSON() as JSONContent;
  return json.content!.map((block) => (block.content ?? []).map((n) => n.text ?? "").join(""));
}

function shown(h: HeadlessEditor): string[] {
  return [...h.editor.view.dom.querySelectorAll(".doc-search-match")].map(
    (node) => `${node.textContent}${node.classList.contains("is-current") ? "*" : ""}`,
  );
}

describe("findSearchMatches", () => {
  it.each([
    [
      "never overlap",
      [[text("aaaa")]],
      "aa",
      false,
      [
        [1, 3],
        [3, 5],
      ],
    ],
    ["stay inside one block", [[text("end of one")], [text("two starts")]], "one two", false, []],
    [
      "span a hard break inside a block",
      [[text("ab"), { type: "hardBreak" }, text("cd")]],
      "abcd",
      false,
      [[1, 6]],
    ],
    [
      "ignore case when asked",
      [[text("Cat cat CAT cAt")]],
      "cat",
      false,
      [
        [1, 4],
        [5, 8],
        [9, 12],
        [13, 16],
      ],
    ],
    ["match case when asked", [[text("Cat cat CAT cAt")]], "cat", true, [[5, 8]]],
    // "İ" lower-cases to two code units; the position after it must still be the document's.
    [
      "keep positions when lower-casing changes lengths",
      [[text("İx x")]],
      "x",
      false,
      [
        [2, 3],
        [4, 5],
      ],
    ],
    // Final "ς" and "σ" are one letter: capitals, small letters and either sigma find each other.
    ...["ΣΟΦΟΣ", "σοφος", "σοφοσ"].map((term) => [
      `fold Greek "${term}" as the text folds`,
      [[text("ΣΟΦΟΣ σοφος")]],
      term,
      false,
      [
        [1, 6],
        [7, 12],
      ],
    ]),
    ["find nothing for an empty term", [[text("anything")]], "", false, []],
  ])("matches %s", (_, paragraphs, term, caseSensitive, expected) => {
    const h = editorWith(...(paragraphs as JSONContent[][]));
    const matches = findSearchMatches(h.editor.state.doc, term as string, caseSensitive as boolean);
    expect(matches.map((m) => [m.from, m.to])).toEqual(expected);
  });

  it("searches text blocks inside lists and tables too", () => {
    open = headlessEditor();
    open.editor.commands.setContent(
      "<ul><li><p>find me</p></li></ul><table><tr><td><p>find me</p></td></tr></table><p>x</p>",
    );
    expect(findSearchMatches(open.editor.state.doc, "find", false)).toHaveLength(2);
  });
});

describe("search commands", () => {
  it("highlights the matches, marks the current one and moves through them both ways", () => {
    const h = editorWith([text("one two one two one")]);
    expect(setSearchTerm(h.editor, "one", false)).toBe(3);
    expect(shown(h)).toEqual(["one*", "one", "one"]);
    const selected = () =>
      h.editor.state.doc.textBetween(h.editor.state.selection.from, h.editor.state.selection.to);
    expect(selected()).toBe("one");
    expect(h.editor.state.selection.from).toBe(1);
    moveSearchMatch(h.editor, -1);
    expect(shown(h)).toEqual(["one", "one", "one*"]);
    expect(h.editor.state.selection.from).toBe(17);
    moveSearchMatch(h.editor, 1);
    moveSearchMatch(h.editor, 1);
    expect(h.editor.storage.searchHighlight.index).toBe(1);
  });

  it("follows edits of the document while a term is set", () => {
    const h = editorWith([text("alpha beta")]);
    setSearchTerm(h.editor, "beta", false);
    h.editor.commands.insertContentAt(1, "beta ");
    expect(h.editor.storage.searchHighlight.matches).toHaveLength(2);
    expect(shown(h)).toEqual(["beta*", "beta"]);
  });

  it("replaces the current match and then names the one that followed it", () => {
    const h = editorWith([text("cat dog cat dog cat")]);
    setSearchTerm(h.editor, "cat", false);
    moveSearchMatch(h.editor, 1);
    replaceCurrentMatch(h.editor, "lion");
    expect(texts(h)[0]).toBe("cat dog lion dog cat");
    expect(h.editor.storage.searchHighlight.matches).toHaveLength(2);
    expect(shown(h)).toEqual(["cat", "cat*"]);
  });

  it.each([
    ["a replacement", "x", "x-x-x"],
    ["nothing, deleting every match", "", "--"],
  ])("replaces all with %s and reports their number", (_, replacement, expected) => {
    const h = editorWith([text("ab-AB-aB")]);
    setSearchTerm(h.editor, "ab", false);
    expect(replaceAllMatches(h.editor, replacement)).toBe(3);
    expect(texts(h)[0]).toBe(expected);
    expect(h.editor.storage.searchHighlight.matches).toEqual([]);
  });

  it("does nothing without matches and clears every mark", () => {
    const h = editorWith([text("plain")]);
    expect(setSearchTerm(h.editor, "zzz", false)).toBe(0);
    replaceCurrentMatch(h.editor, "y");
    expect(replaceAllMatches(h.editor, "y")).toBe(0);
    moveSearchMatch(h.editor, 1);
    expect(texts(h)[0]).toBe("plain");
    setSearchTerm(h.editor, "plain", false);
    clearSearch(h.editor);
    expect(shown(h)).toEqual([]);
    expect(h.editor.storage.searchHighlight).toMatchObject({ term: "", matches: [], index: 0 });
  });
});
