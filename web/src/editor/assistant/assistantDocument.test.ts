import { afterEach, describe, expect, it } from "vitest";
import type { JSONContent } from "@tiptap/core";
import { Plugin } from "@tiptap/pm/state";
import { yXmlFragmentToProsemirror } from "@tiptap/y-tiptap";
import { editorText } from "../contentJson";
import { headlessEditor, type HeadlessEditor } from "../testing/headlessEditor";
import { documentContext } from "./documentContext";
import {
  applyDocsEdit,
  isDocsEditAction,
  MAX_EDIT_CHARACTERS,
  MAX_EDIT_DEPTH,
  MAX_EDIT_OPERATIONS,
  type DocsEditAction,
} from "./docsEdit";
import { documentToMarkdown } from "./documentToMarkdown";
import { plainTextWithPositions } from "./plainTextWithPositions";

const open: HeadlessEditor[] = [];
function editorWith(content: JSONContent[]): HeadlessEditor {
  const h = headlessEditor();
  open.push(h);
  h.editor.commands.setContent({ type: "doc", content });
  return h;
}
afterEach(() => {
  for (const h of open.splice(0)) h.destroy();
});

type Marks = NonNullable<JSONContent["marks"]>;
const txt = (text: string, marks?: Marks): JSONContent =>
  marks ? { type: "text", text, marks } : { type: "text", text };
const p = (...content: (JSONContent | string)[]): JSONContent => ({
  type: "paragraph",
  content: content.map((c) => (typeof c === "string" ? txt(c) : c)),
});
const h = (level: number, text: string): JSONContent => ({
  type: "heading",
  attrs: { level },
  content: [txt(text)],
});
const item = (...content: JSONContent[]): JSONContent => ({ type: "listItem", content });
const bullets = (...texts: string[]): JSONContent => ({
  type: "bulletList",
  content: texts.map((text) => item(p(text))),
});
const bold: Marks = [{ type: "bold" }];
const edit = (...ops: unknown[]): DocsEditAction => ({ type: "docs.edit", documentId: "d", ops });
/** `count` paragraphs with one "cat" each. */
const cats = (count: number): JSONContent[] =>
  Array.from({ length: count }, (_, i) => p(`cat ${i}`));

describe("plainTextWithPositions", () => {
  it("maps every character back to the positions it covers", () => {
    const { editor } = editorWith([
      h(1, "Hi"),
      p("a", { type: "hardBreak" }, "b"),
      bullets("x"),
      { type: "horizontalRule" },
      p("z"),
    ]);
    const positioned = plainTextWithPositions(editor.state.doc);
    expect(positioned.text).toBe("Hi\na\nb\nx\nz");
    // heading 0..4, paragraph 4..9 (hard break at 6), list 9..16 ("x" at 12), rule 16, "z" at 18
    expect(positioned.startPos).toEqual([1, 2, 3, 5, 6, 7, 8, 12, 13, 18]);
    expect(positioned.endPos).toEqual([2, 3, 5, 6, 7, 8, 12, 13, 18, 19]);
    const { doc } = editor.state;
    expect(doc.textBetween(positioned.startPos[7]!, positioned.endPos[7]!)).toBe("x");
  });

  it("gives U+FFFC for an inline node other than a hard break", () => {
    const { editor } = editorWith([p("a")]);
    const doc = editor.schema.nodeFromJSON({
      type: "doc",
      content: [{ type: "paragraph", content: [txt("a"), { type: "hardBreak" }] }],
    });
    expect(plainTextWithPositions(doc).text).toBe("a\n");
    expect(plainTextWithPositions(editor.state.doc).text).toBe("a");
  });
});

describe("documentToMarkdown", () => {
  it("writes every kind of block", () => {
    const link: Marks = [{ type: "link", attrs: { href: "https://example.com" } }];
    const { editor } = editorWith([
      h(2, "Title"),
      p(
        txt("b", bold),
        " ",
        txt("i", [{ type: "italic" }]),
        " ",
        txt("s", [{ type: "strike" }]),
        " ",
        txt("c", [{ type: "code" }]),
        " ",
        txt("l", [...bold, ...link]),
        " ",
        txt("u", [{ type: "underline" }]),
      ),
      {
        type: "orderedList",
        attrs: { start: 3 },
        content: [item(p("x")), item(p("y"), bullets("n"))],
      },
      {
        type: "taskList",
        content: [
          { type: "taskItem", attrs: { checked: true }, content: [p("done")] },
          { type: "taskItem", attrs: { checked: false }, content: [p("todo")] },
        ],
      },
      { type: "blockquote", content: [p("q1"), p("q2")] },
      { type: "codeBlock", attrs: { language: "js" }, content: [txt("let a;")] },
      { type: "horizontalRule" },
      {
        type: "table",
        content: [
          { type: "tableRow", content: [cell("tableHeader", "a|b"), cell("tableHeader", "c")] },
          { type: "tableRow", content: [cell("tableCell", "1"), cell("tableCell", "2")] },
        ],
      },
      { type: "image", attrs: { src: "https://example.com/x.png", alt: "pic" } },
      p("end"),
    ]);
    expect(documentToMarkdown(editor.state.doc)).toBe(
      [
        "## Title",
        "**b** *i* ~~s~~ `c` [**l**](https://example.com) u",
        "3. x\n4. y\n  - n",
        "- [x] done\n- [ ] todo",
        "> q1\n> \n> q2",
        "```js\nlet a;\n```",
        "---",
        "| a\\|b | c |\n| --- | --- |\n| 1 | 2 |",
        "![pic](https://example.com/x.png)",
        "end",
      ].join("\n\n"),
    );
  });
});

function cell(type: string, text: string): JSONContent {
  return { type, content: [p(text)] };
}

describe("documentContext", () => {
  it("cuts 30,001 characters of markdown to 30,000 and says so, even when the text is shorter", () => {
    const { editor } = editorWith([h(1, "x".repeat(29_996)), p("y")]);
    const context = documentContext(editor.state.doc, "");
    expect(documentToMarkdown(editor.state.doc)).toHaveLength(30_001);
    expect(context.markdown).toBe("# " + "x".repeat(29_996) + "\n\n");
    expect(context.text).toHaveLength(29_998);
    expect(context.truncated).toBe(true);
  });

  it("keeps a pair at the cut whole and cuts the selection to 4,000", () => {
    const { editor } = editorWith([p("a".repeat(29_999) + "😀")]);
    const context = documentContext(editor.state.doc, "s".repeat(3_999) + "😀");
    expect(context.text).toBe("a".repeat(29_999));
    expect(context.selection).toBe("s".repeat(3_999));
    expect(context.truncated).toBe(true);
    expect(documentContext(editor.state.doc, "sel").selection).toBe("sel");
  });
});

describe("isDocsEditAction", () => {
  it.each([
    [{ type: "docs.edit", documentId: "d", ops: [] }, true],
    [{ type: "docs.edit", documentId: 1, ops: [] }, false],
    [{ type: "docs.edit", documentId: "d", ops: {} }, false],
    [{ type: "other", documentId: "d", ops: [] }, false],
    [null, false],
    ["docs.edit", false],
  ])("%j → %s", (value, expected) => {
    expect(isDocsEditAction(value)).toBe(expected);
  });
});

describe("applyDocsEdit", () => {
  const textOf = (he: HeadlessEditor) => editorText(he.editor);

  it.each<[string, JSONContent[], unknown[], string]>([
    [
      "replace across a paragraph boundary",
      [p("one end"), p("start two")],
      [{ kind: "replace", find: "end\nstart", text: "joined" }],
      "one joined two",
    ],
    [
      "an empty text deletes",
      [p("keep drop keep")],
      [{ kind: "replace", find: " drop", text: "" }],
      "keep keep",
    ],
    [
      "without all only the first occurrence",
      [p("a x a x a")],
      [{ kind: "replace", find: "a", text: "b" }],
      "b x a x a",
    ],
    [
      "each operation sees the ones before",
      [p("alpha")],
      [
        { kind: "replace", find: "alpha", text: "beta" },
        { kind: "replace", find: "beta", text: "gamma" },
      ],
      "gamma",
    ],
    [
      "insert after an anchor inside a list goes after the whole list",
      [p("intro"), bullets("one", "two", "three"), p("outro")],
      [{ kind: "insert", position: "after", anchor: "two", blocks: [p("added")] }],
      "intro\none\ntwo\nthree\nadded\noutro",
    ],
    [
      "insert before an anchor",
      [p("first"), p("second")],
      [{ kind: "insert", position: "before", anchor: "cond", blocks: [p("new")] }],
      "first\nnew\nsecond",
    ],
    [
      "insert at the start and at the end",
      [p("middle")],
      [
        { kind: "insert", position: "start", blocks: [p("top")] },
        { kind: "insert", position: "end", blocks: [p("bottom")] },
      ],
      "top\nmiddle\nbottom",
    ],
    [
      "insert into an empty document replaces the empty paragraph",
      [{ type: "paragraph" }],
      [{ kind: "insert", position: "after", anchor: "nothing", blocks: [p("Hello")] }],
      "Hello",
    ],
    [
      "rewrite replaces everything",
      [p("old"), p("older")],
      [{ kind: "rewrite", blocks: [p("new")] }],
      "new",
    ],
    [
      "replace with inline nodes",
      [p("say X now")],
      [{ kind: "replace", find: "X", inline: [txt("loud", bold)] }],
      "say loud now",
    ],
    [
      "replace with blocks splits the paragraph",
      [p("before MARK after")],
      [{ kind: "replace", find: "MARK", blocks: [h(2, "Section")] }],
      "before \nSection\n after",
    ],
  ])("%s", (_, content, ops, expected) => {
    const he = editorWith(content);
    expect(applyDocsEdit(he.editor, edit(...ops))).toEqual({ ok: true });
    expect(textOf(he)).toBe(expected);
  });

  it("replace-all replaces three occurrences and keeps the bold mark of a bold first character", () => {
    const he = editorWith([p(txt("cat", bold), " and cat"), p("cat")]);
    expect(
      applyDocsEdit(he.editor, edit({ kind: "replace", find: "cat", all: true, text: "dog" })),
    ).toEqual({
      ok: true,
    });
    expect(textOf(he)).toBe("dog and dog\ndog");
    const first = he.editor.getJSON().content?.[0]?.content;
    expect(first?.[0]).toEqual(txt("dog", bold));
    expect(first?.[1]).toEqual(txt(" and dog"));
  });

  it.each<[string, JSONContent[], unknown[], string]>([
    [
      "a second operation not found leaves the first unapplied",
      [p("alpha beta")],
      [
        { kind: "replace", find: "alpha", text: "ALPHA" },
        { kind: "replace", find: "gamma", text: "GAMMA" },
      ],
      "notFound",
    ],
    ["an empty find", [p("a")], [{ kind: "replace", find: "", text: "b" }], "invalid"],
    ["an unknown kind", [p("a")], [{ kind: "move" }], "invalid"],
    ["an operation that is not an object", [p("a")], ["replace"], "invalid"],
    ["an insert without an anchor", [p("a")], [{ kind: "insert", blocks: [p("b")] }], "notFound"],
    ["blocks that are not a list", [p("a")], [{ kind: "rewrite", blocks: p("b") }], "invalid"],
    ["an empty list of blocks", [p("a")], [{ kind: "rewrite", blocks: [] }], "invalid"],
    [
      "a node the schema lacks",
      [p("a")],
      [{ kind: "rewrite", blocks: [{ type: "video" }] }],
      "invalid",
    ],
    [
      "a node with content the schema refuses",
      [p("a")],
      [{ kind: "rewrite", blocks: [{ type: "bulletList", content: [p("loose")] }] }],
      "invalid",
    ],
    [
      "more operations than an edit may carry, each of them fine",
      [p("alpha")],
      Array.from({ length: MAX_EDIT_OPERATIONS + 1 }, () => ({
        kind: "replace",
        find: "alpha",
        text: "alpha",
      })),
      "invalid",
    ],
    [
      "more text than an edit may carry, refused before the document is read",
      [p("alpha")],
      [
        { kind: "replace", find: "alpha", text: "ALPHA" },
        { kind: "insert", position: "end", blocks: [p("x".repeat(MAX_EDIT_CHARACTERS))] },
      ],
      "invalid",
    ],
    [
      "a replace-all whose text over 20 occurrences puts in more than an edit may",
      cats(20),
      [{ kind: "replace", find: "cat", all: true, text: "d".repeat(99_000) }],
      "invalid",
    ],
    [
      "a replace-all whose text over 100 occurrences puts in more than an edit may",
      cats(100),
      [{ kind: "replace", find: "cat", all: true, text: "d".repeat(99_000) }],
      "invalid",
    ],
    [
      "a replace-all whose blocks over two occurrences put in more than an edit may",
      cats(2),
      [{ kind: "replace", find: "cat", all: true, blocks: [p("d".repeat(60_000))] }],
      "invalid",
    ],
    [
      "a replace-all making more changes than an edit may, however small each",
      cats(MAX_EDIT_OPERATIONS + 1),
      [{ kind: "replace", find: "cat", all: true, text: "" }],
      "invalid",
    ],
    [
      "replaced occurrences and operations counted together",
      cats(MAX_EDIT_OPERATIONS),
      [
        { kind: "replace", find: "cat", all: true, text: "dog" },
        { kind: "insert", position: "end", blocks: [p("more")] },
      ],
      "invalid",
    ],
    [
      "blocks left empty by the content checks",
      [p("a")],
      [{ kind: "rewrite", blocks: [{ type: "image", attrs: { src: "javascript:alert(1)" } }] }],
      "invalid",
    ],
  ])("%s", (_, content, ops, reason) => {
    const he = editorWith(content);
    const before = he.editor.getJSON();
    expect(applyDocsEdit(he.editor, edit(...ops))).toEqual({ ok: false, reason });
    expect(he.editor.getJSON()).toEqual(before);
  });

  it("a replace-all up to both limits is applied whole", () => {
    const he = editorWith(cats(MAX_EDIT_OPERATIONS));
    const text = "d".repeat(MAX_EDIT_CHARACTERS / MAX_EDIT_OPERATIONS);
    expect(
      applyDocsEdit(he.editor, edit({ kind: "replace", find: "cat", all: true, text })),
    ).toEqual({ ok: true });
    expect(textOf(he)).toBe(
      Array.from({ length: MAX_EDIT_OPERATIONS }, (_, i) => `${text} ${i}`).join("\n"),
    );
  });

  it("content from the service passes the page's link, image and style checks", () => {
    const he = editorWith([p("x")]);
    const styled: Marks = [
      { type: "link", attrs: { href: "javascript:alert(1)" } },
      {
        type: "textStyle",
        attrs: { color: "expression(evil)", fontSize: "16px", fontFamily: "x" },
      },
    ];
    const result = applyDocsEdit(
      he.editor,
      edit({
        kind: "rewrite",
        blocks: [
          p(txt("kept", styled)),
          { type: "image", attrs: { src: "file:///etc/passwd" } },
          { type: "image", attrs: { src: "https://example.com/a.png" } },
        ],
      }),
    );
    expect(result).toEqual({ ok: true });
    const content = he.editor.getJSON().content ?? [];
    expect(content.map((node) => node.type)).toEqual(["paragraph", "image", "paragraph"]);
    expect(content[0]?.content?.[0]?.marks).toEqual([
      { type: "textStyle", attrs: { color: null, fontFamily: null, fontSize: "16px" } },
    ]);
    expect(content[1]?.attrs?.src).toBe("https://example.com/a.png");
  });

  it("an empty operation list changes nothing and answers ok", () => {
    const he = editorWith([p("same")]);
    const before = he.editor.state.doc;
    expect(applyDocsEdit(he.editor, edit())).toEqual({ ok: true });
    expect(he.editor.state.doc).toBe(before);
  });

  it("refuses a read-only editor", () => {
    const he = editorWith([p("a")]);
    he.editor.setEditable(false);
    expect(applyDocsEdit(he.editor, edit({ kind: "rewrite", blocks: [p("b")] }))).toEqual({
      ok: false,
      reason: "readOnly",
    });
    expect(textOf(he)).toBe("a");
  });

  it("an editor already torn down takes nothing and says so", () => {
    const he = headlessEditor();
    he.editor.commands.setContent({ type: "doc", content: [p("abc")] });
    he.destroy();
    expect(applyDocsEdit(he.editor, edit({ kind: "replace", find: "abc", text: "x" }))).toEqual({
      ok: false,
      reason: "invalid",
    });
  });

  /** Node JSON `levels` deep: blockquotes around a paragraph around its text. */
  const quotes = (levels: number): JSONContent => {
    let node = p("deep");
    for (let i = 2; i < levels; i++) node = { type: "blockquote", content: [node] };
    return node;
  };
  const sharedMatches = (he: HeadlessEditor) =>
    yXmlFragmentToProsemirror(he.editor.schema, he.ydoc.getXmlFragment("default")).eq(
      he.editor.state.doc,
    );

  it.each([
    [MAX_EDIT_DEPTH, { ok: true }],
    [MAX_EDIT_DEPTH + 1, { ok: false, reason: "invalid" }],
    [2_500, { ok: false, reason: "invalid" }],
    [20_000, { ok: false, reason: "invalid" }],
  ])("node JSON %i levels deep answers %j, and the shared document agrees", (levels, answer) => {
    const he = editorWith([p("top")]);
    const before = he.editor.state.doc;
    const ops = [{ kind: "insert", position: "end", blocks: [quotes(levels)] }];
    expect(applyDocsEdit(he.editor, edit(...ops))).toEqual(answer);
    if (!answer.ok) expect(he.editor.state.doc).toBe(before);
    expect(sharedMatches(he)).toBe(true);
  });

  it("a change the view fails on part way is put back, and the answer says nothing changed", () => {
    const he = editorWith([p("calm")]);
    // A plugin view that fails once the new state is in the view and the shared document.
    he.editor.registerPlugin(
      new Plugin({
        view: () => ({
          update(view) {
            if (view.state.doc.textContent.includes("fails")) throw new Error("view failed");
          },
        }),
      }),
    );
    const before = he.editor.getJSON();
    const ops = [{ kind: "insert", position: "end", blocks: [p("this fails")] }];
    expect(applyDocsEdit(he.editor, edit(...ops))).toEqual({ ok: false, reason: "invalid" });
    expect(he.editor.getJSON()).toEqual(before);
    expect(sharedMatches(he)).toBe(true);
    expect(he.editor.view.dom.textContent).toBe("calm");
  });

  it("one undo takes back the whole change and only it", () => {
    const he = editorWith([p("one two one")]);
    he.editor.commands.insertContentAt(he.editor.state.doc.content.size - 1, " typed");
    expect(textOf(he)).toBe("one two one typed");
    const ops = [
      { kind: "replace", find: "one", all: true, text: "1" },
      { kind: "insert", position: "end", blocks: [p("tail")] },
    ];
    expect(applyDocsEdit(he.editor, edit(...ops))).toEqual({ ok: true });
    expect(textOf(he)).toBe("1 two 1 typed\ntail");
    he.editor.commands.undo();
    expect(textOf(he)).toBe("one two one typed");
  });
});
