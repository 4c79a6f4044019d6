import { afterEach, describe, expect, it } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import * as Y from "yjs";
import {
  anchorRange,
  commentHighlightKey,
  selectionAnchor,
  setCommentRanges,
  type CommentAnchor,
  type CommentRange,
} from "./commentHighlight";
import { headlessEditor, type HeadlessEditor } from "./testing/headlessEditor";

const opened: HeadlessEditor[] = [];
afterEach(() => opened.splice(0).forEach((open) => open.destroy()));

function open(ydoc?: Y.Doc): HeadlessEditor {
  const made = headlessEditor(ydoc);
  opened.push(made);
  return made;
}

/** Two documents that pass every update to each other, as two pages of one document do. */
function linkedDocs(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on("update", (update, origin) => origin !== "peer" && Y.applyUpdate(b, update, "peer"));
  b.on("update", (update, origin) => origin !== "peer" && Y.applyUpdate(a, update, "peer"));
  return [a, b];
}

function select({ editor }: HeadlessEditor, from: number, to: number) {
  editor.view.dispatch(
    editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)),
  );
}

/** Selects the first occurrence of `words` and answers its anchor. */
function anchorOn(open: HeadlessEditor, words: string): CommentAnchor {
  const from = open.editor.getText().indexOf(words) + 1;
  select(open, from, from + words.length);
  const anchor = selectionAnchor(open.editor);
  if (!anchor) throw new Error("no anchor");
  return anchor;
}

const marked = ({ editor }: HeadlessEditor) =>
  [...editor.view.dom.querySelectorAll(".doc-comment-mark")].map((mark) => [
    mark.getAttribute("data-comment-id"),
    mark.textContent,
    mark.classList.contains("is-active"),
  ]);

const covered = (open: HeadlessEditor, anchor: CommentAnchor) => {
  const range = anchorRange(open.editor.state, open.ydoc, anchor);
  return range && open.editor.state.doc.textBetween(range.from, range.to);
};

describe("comment anchors", () => {
  it("is null for an empty selection and JSON relative positions otherwise", () => {
    const page = open();
    page.editor.commands.setContent("<p>alpha beta</p>");
    select(page, 3, 3);
    expect(selectionAnchor(page.editor)).toBeNull();
    const anchor = anchorOn(page, "beta");
    expect(JSON.parse(JSON.stringify(anchor))).toEqual(anchor);
    expect(Object.keys(anchor.from).sort()).toEqual(expect.arrayContaining(["assoc", "item"]));
    expect(covered(page, anchor)).toBe("beta");
  });

  it("keeps the mark on its words when text is typed before it", () => {
    const page = open();
    page.editor.commands.setContent("<p>alpha beta gamma</p>");
    const anchor = anchorOn(page, "beta");
    setCommentRanges(page.editor, [{ id: "c1", anchor }], null);
    page.editor.chain().setTextSelection(1).insertContent("inserted ").run();
    expect(page.editor.getText()).toBe("inserted alpha beta gamma");
    expect(marked(page)).toEqual([["c1", "beta", false]]);
    expect(covered(page, anchor)).toBe("beta");
  });

  it("follows a remote edit made through a second document", () => {
    const [first, second] = linkedDocs();
    const mine = open(first);
    const theirs = open(second);
    mine.editor.commands.setContent("<p>one two three</p>");
    expect(theirs.editor.getText()).toBe("one two three");
    const anchor = anchorOn(mine, "three");
    setCommentRanges(mine.editor, [{ id: "c1", anchor }], "c1");
    theirs.editor.chain().setTextSelection(1).insertContent("zero ").run();
    theirs.editor
      .chain()
      .setTextSelection(theirs.editor.state.doc.content.size - 1)
      .insertContent("!")
      .run();
    expect(mine.editor.getText()).toBe("zero one two three!");
    expect(marked(mine)).toEqual([["c1", "three", true]]);
    // The anchor, stored as JSON, means the same words on the other page too.
    expect(covered(theirs, JSON.parse(JSON.stringify(anchor)))).toBe("three");
  });

  it("draws nothing for an anchor whose words were deleted", () => {
    const page = open();
    page.editor.commands.setContent("<p>keep drop keep</p>");
    const anchor = anchorOn(page, "drop");
    setCommentRanges(page.editor, [{ id: "c1", anchor }], null);
    select(page, 6, 11);
    page.editor.commands.deleteSelection();
    setCommentRanges(page.editor, [{ id: "c1", anchor }], null);
    expect(anchorRange(page.editor.state, page.ydoc, anchor)).toBeNull();
    expect(marked(page)).toEqual([]);
  });

  it("draws marks again only when there are marks to draw or to take away", () => {
    const page = open();
    page.editor.commands.setContent("<p>plain marked</p>");
    const anchor = anchorOn(page, "marked");
    let transactions = 0;
    page.editor.on("transaction", () => transactions++);
    // The ranges set, then the transactions that took and the marks drawn after it.
    const steps: [CommentRange[], number, string[][]][] = [
      [[], 0, []],
      [[{ id: "c1", anchor }], 1, [["c1", "marked"]]],
      [[], 1, []],
      [[], 0, []],
    ];
    for (const [ranges, expectedTransactions, expectedMarks] of steps) {
      const before = transactions;
      setCommentRanges(page.editor, ranges, null);
      const drawn = marked(page).map(([id, text]) => [id, text]);
      expect([transactions - before, drawn]).toEqual([expectedTransactions, expectedMarks]);
    }
  });

  it("reports a click on a mark with its id and a click elsewhere with null", () => {
    const page = open();
    page.editor.commands.setContent("<p>plain marked</p>");
    const anchor = anchorOn(page, "marked");
    setCommentRanges(page.editor, [{ id: "c9", anchor }], null);
    const plugin = commentHighlightKey.get(page.editor.state)!;
    const clickOn = (target: Element) => {
      let event: MouseEvent | undefined;
      target.addEventListener("click", (seen) => (event = seen as MouseEvent), { once: true });
      target.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      return plugin.props.handleClick!.call(plugin, page.editor.view, 0, event!);
    };
    expect(clickOn(page.editor.view.dom.querySelector(".doc-comment-mark")!)).toBe(false);
    expect(clickOn(page.editor.view.dom.querySelector("p")!)).toBe(false);
    expect(page.activated).toEqual(["c9", null]);
  });
});
