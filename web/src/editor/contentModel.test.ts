import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { Editor, type JSONContent } from "@tiptap/core";
import { buildEditorExtensions } from "./buildEditorExtensions";
import { editorContentJson, editorText, sanitizeContentJson } from "./contentJson";
import { documentTemplates, findTemplate } from "./documentTemplates";
import { headlessEditors } from "./testing/headlessEditor";
import { DICTIONARIES } from "../lib/i18n/dictionaries";
import { makeTranslate } from "../lib/i18n/translate";

const editor = headlessEditors();

const p = (...content: JSONContent[]): JSONContent => ({
  type: "paragraph",
  attrs: { textAlign: null },
  ...(content.length ? { content } : {}),
});
const txt = (text: string, ...marks: JSONContent["marks"] & object): JSONContent =>
  marks.length ? { type: "text", text, marks } : { type: "text", text };
const cell = (type: string, text: string, colwidth: number[] | null = null): JSONContent => ({
  type,
  attrs: { colspan: 1, rowspan: 1, colwidth, align: null },
  content: [p(txt(text))],
});

/** Every node and mark of the content model, each attribute set away from its default. */
const EVERY_NODE_AND_MARK: JSONContent = {
  type: "doc",
  content: [
    ...[1, 2, 3, 4].map((level) => ({
      type: "heading",
      attrs: { textAlign: "center", level },
      content: [txt(`Heading ${level}`)],
    })),
    {
      type: "paragraph",
      attrs: { textAlign: "justify" },
      content: [
        txt("line"),
        { type: "hardBreak" },
        txt("bold", { type: "bold" }),
        txt("italic", { type: "italic" }),
        txt("underline", { type: "underline" }),
        txt("strike", { type: "strike" }),
        txt("code", { type: "code" }),
        txt("link", {
          type: "link",
          attrs: {
            href: "mailto:someone@example.com",
            target: "_blank",
            rel: "noopener noreferrer nofollow",
            class: null,
            title: "Write",
          },
        }),
        txt("styled", {
          type: "textStyle",
          attrs: {
            color: "#dc2626",
            fontFamily: 'Georgia, "Noto Serif KR", serif',
            fontSize: "24px",
          },
        }),
        txt("marked", { type: "highlight", attrs: { color: "#bbf7d0" } }),
        txt("sub", { type: "subscript" }),
        txt("sup", { type: "superscript" }),
        // Several marks come back in the schema's order.
        txt("all", { type: "bold" }, { type: "italic" }, { type: "strike" }, { type: "underline" }),
      ],
    },
    { type: "blockquote", content: [p(txt("quoted"))] },
    { type: "bulletList", content: [{ type: "listItem", content: [p(txt("bullet"))] }] },
    {
      type: "orderedList",
      attrs: { start: 3, type: "a" },
      content: [{ type: "listItem", content: [p(txt("third"))] }],
    },
    {
      type: "taskList",
      content: [
        {
          type: "taskItem",
          attrs: { checked: true },
          content: [
            p(txt("done")),
            {
              type: "taskList",
              content: [
                { type: "taskItem", attrs: { checked: false }, content: [p(txt("nested"))] },
              ],
            },
          ],
        },
      ],
    },
    { type: "codeBlock", attrs: { language: "ts" }, content: [txt("const x = 1;")] },
    { type: "horizontalRule" },
    {
      type: "image",
      attrs: {
        src: "https://example.com/a.png",
        alt: "A",
        title: "Picture",
        width: 320,
        height: 200,
      },
    },
    {
      type: "table",
      content: [
        {
          type: "tableRow",
          content: [cell("tableHeader", "Head", [120]), cell("tableHeader", "Er")],
        },
        { type: "tableRow", content: [cell("tableCell", "one", [120]), cell("tableCell", "two")] },
      ],
    },
    p(txt("end")),
  ],
};

describe("content model", () => {
  it("every node and mark comes back from setContent and through the shared document", () => {
    const writer = editor();
    writer.editor.commands.setContent(EVERY_NODE_AND_MARK);
    expect(writer.editor.getJSON()).toEqual(EVERY_NODE_AND_MARK);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(writer.ydoc));
    expect(editor(copy).editor.getJSON()).toEqual(EVERY_NODE_AND_MARK);
    expect(editorContentJson(writer.editor)).toEqual(EVERY_NODE_AND_MARK);
  });

  it("a kit without collaboration keeps the same content and undoes by itself", () => {
    const element = document.createElement("div");
    const plain = new Editor({
      element,
      extensions: buildEditorExtensions({
        collaboration: false,
        comments: false,
        placeholder: false,
      }),
    });
    try {
      plain.commands.setContent(EVERY_NODE_AND_MARK);
      expect(plain.getJSON()).toEqual(EVERY_NODE_AND_MARK);
      const names = plain.extensionManager.extensions.map((extension) => extension.name);
      expect(names).not.toContain("collaboration");
      expect(names).not.toContain("placeholder");
      expect(names).not.toContain("commentHighlight");
      plain.commands.insertContentAt(1, "x");
      expect(plain.can().undo()).toBe(true);
    } finally {
      plain.destroy();
    }
  });
});

describe("plain text", () => {
  it("separates blocks by one line feed at any depth and keeps empty blocks and line breaks", () => {
    const h = editor();
    h.editor.commands.setContent(
      "<p>One<br>two</p><p></p><ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p>c</p></li></ul>" +
        "<blockquote><p>q</p></blockquote><table><tr><td><p>x</p></td><td><p>y</p></td></tr></table>" +
        "<pre><code>code</code></pre><p>end</p>",
    );
    expect(editorText(h.editor)).toBe("One\ntwo\n\na\nb\nc\nq\nx\ny\ncode\nend");
  });
});

describe("templates", () => {
  const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
  const korean = makeTranslate(DICTIONARIES.ko, DICTIONARIES.en);

  // What the user finds in a new document made from each template, as plain text.
  it.each([
    [
      "en",
      "meeting",
      "Meeting notes",
      "Meeting notes\nDate: YYYY-MM-DD  ·  Attendees: @name\nAgenda\n\n\nDiscussion\n\nDecisions\n\n" +
        "Action items\nOwner / task / due date\n",
    ],
    [
      "en",
      "proposal",
      "Project proposal",
      "Project name\nAuthor · Status: draft\nBackground\nExplain why this project is needed.\nGoals\n" +
        "Measurable goal 1\nMeasurable goal 2\nScope\nIn scope: …\nOut of scope: …\nTimeline\n" +
        "Phase\nWork\nDue\n1\nPlanning\n\n2\nDevelopment\n\n3\nLaunch\n\nRisks\n\n",
    ],
    [
      "en",
      "weekly",
      "Weekly report",
      "Weekly report\nPeriod: MM/DD to MM/DD\nDone this week\n\n\nPlan for next week\n\n" +
        "Issues · help needed\n\n",
    ],
    [
      "en",
      "reading",
      "Reading notes",
      "Book title\nAuthor · Date read\nOne-line summary\n\nMemorable passages\n\nMy thoughts\n",
    ],
    [
      "ko",
      "meeting",
      "회의록",
      "회의록\n날짜: YYYY-MM-DD  ·  참석자: @이름\n안건\n\n\n논의 내용\n\n결정 사항\n\n할 일\n" +
        "담당자 / 할 일 / 기한\n",
    ],
  ])("%s %s is named %s and fills the document with its text", (lang, id, name, text) => {
    const template = findTemplate(lang === "ko" ? korean : t, id)!;
    expect([template.name, template.title]).toEqual([name, name]);
    const h = editor();
    h.editor.commands.setContent(template.content);
    expect(editorText(h.editor)).toBe(text);
  });

  it("lists the four templates in order and finds only those by id", () => {
    expect(documentTemplates(t).map((template) => template.id)).toEqual([
      "meeting",
      "proposal",
      "weekly",
      "reading",
    ]);
    expect(findTemplate(t, "weekly")?.description).toBe("What got done, what's next");
    expect(findTemplate(t, "toString")).toBeUndefined();
    expect(findTemplate(t, "nope")).toBeUndefined();
  });

  it("the proposal's table has a header row, and its scope lines a bold lead-in", () => {
    const h = editor();
    h.editor.commands.setContent(findTemplate(t, "proposal")!.content);
    const blocks = (h.editor.getJSON() as JSONContent).content!;
    const table = blocks.find((node) => node.type === "table")!;
    expect(table.content!.map((row) => row.content!.map((c) => c.type))).toEqual([
      ["tableHeader", "tableHeader", "tableHeader"],
      ...Array(3).fill(["tableCell", "tableCell", "tableCell"]),
    ]);
    const scope = blocks.find((node) => node.content?.[0]?.text === "In scope: ")!;
    expect(scope.content).toEqual([txt("In scope: ", { type: "bold" }), txt("…")]);
  });
});

describe("sanitizing", () => {
  it.each([
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["  javascript:alert(1)", null],
    ["java\tscript:alert(1)", null],
    ["data:text/html,<script>x</script>", null],
    ["vbscript:x", null],
    ["ftp://example.com/file", null],
    ["/relative/path", null],
    ["#fragment", null],
    ["https://example.com/a?b=c", "https://example.com/a?b=c"],
    ["HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"],
    ["mailto:a@example.com", "mailto:a@example.com"],
    ["example.com/page", "https://example.com/page"],
  ])("a link to %j is kept as %j", (href, kept) => {
    const json = doc(p(txt("x", { type: "link", attrs: { href } })));
    const marks = sanitizeContentJson(json).content![0]!.content![0]!.marks!;
    expect(marks.map((mark) => mark.attrs?.href)).toEqual(kept === null ? [] : [kept]);
  });

  it("never renders a disallowed link or image, whether pasted or arriving through the shared document", () => {
    const hostile = doc(
      p(txt("bad", { type: "link", attrs: { href: "javascript:alert(1)" } })),
      { type: "image", attrs: { src: "javascript:alert(2)" } },
      p(txt("end")),
    );
    const peerDoc = new Y.Doc();
    const peer = editor(peerDoc);
    peer.editor.commands.setContent(hostile);
    const reader = editor(new Y.Doc());
    Y.applyUpdate(reader.ydoc, Y.encodeStateAsUpdate(peerDoc));
    const html = reader.editor.view.dom.innerHTML;
    expect(html).not.toContain("javascript");
    expect(sanitizeContentJson(reader.editor.getJSON()).content!.map((n) => n.type)).toEqual([
      "paragraph",
      "paragraph",
    ]);

    const pasted = editor();
    pasted.editor.commands.setContent(
      '<p><a href="javascript:alert(1)">a</a><a href="https://ok.example">b</a></p>' +
        '<img src="data:image/png;base64,AAAA"><img src="file:///etc/passwd"><img src="https://ok.example/i.png"><p>z</p>',
    );
    const json = pasted.editor.getJSON();
    expect(
      json.content!.filter((node) => node.type === "image").map((node) => node.attrs!.src),
    ).toEqual(["https://ok.example/i.png"]);
    expect(JSON.stringify(json)).not.toMatch(/javascript|data:|file:/);
  });

  it.each([
    ["color", "#DC2626", "#dc2626"],
    ["color", "rgb(220, 38, 38)", "#dc2626"],
    ["color", "#847971", "#847971"],
    ["color", "red", null],
    ["color", "#123456", null],
    ["color", "expression(alert(1))", null],
    ["fontFamily", "Arial, Helvetica, sans-serif", "Arial, Helvetica, sans-serif"],
    ["fontFamily", "Georgia, 'Noto Serif KR', serif", 'Georgia, "Noto Serif KR", serif'],
    ["fontFamily", "Comic Sans MS", null],
    ["fontFamily", "x; background: url(https://tracker.example)", null],
    ["fontSize", "16px", "16px"],
    ["fontSize", "13px", null],
    ["fontSize", "999px", null],
  ])("text style %s %j is kept as %j", (name, value, kept) => {
    const json = doc(p(txt("x", { type: "textStyle", attrs: { [name]: value } })));
    const marks = sanitizeContentJson(json).content![0]!.content![0]!.marks!;
    expect(marks.map((mark) => mark.attrs?.[name])).toEqual(kept === null ? [] : [kept]);

    const h = editor();
    const css = { color: "color", fontFamily: "font-family", fontSize: "font-size" }[name]!;
    const attribute = `${css}: ${value}`.replaceAll('"', "&quot;");
    h.editor.commands.setContent(`<p><span style="${attribute}">x</span></p>`);
    const parsed = h.editor.getJSON().content![0]!.content![0]!.marks ?? [];
    expect(parsed.map((mark) => mark.attrs?.[name]).filter(Boolean)).toEqual(
      kept === null ? [] : [kept],
    );
  });

  it("unlisted highlight colours fall back to the plain highlight", () => {
    const json = doc(p(txt("x", { type: "highlight", attrs: { color: "url(x)" } })));
    expect(sanitizeContentJson(json).content![0]!.content![0]!.marks).toEqual([
      { type: "highlight", attrs: { color: null } },
    ]);
  });

  it("commands refuse values outside the allowed ones", () => {
    const h = editor();
    h.editor.commands.setContent(doc(p(txt("select me"))));
    h.editor.commands.selectAll();
    expect(h.editor.commands.setLink({ href: "javascript:alert(1)" })).toBe(false);
    expect(h.editor.commands.setColor("red")).toBe(false);
    expect(h.editor.commands.setFontFamily("Papyrus")).toBe(false);
    expect(h.editor.commands.setFontSize("13px")).toBe(false);
    expect(h.editor.commands.setImage({ src: "javascript:alert(1)" })).toBe(false);
    expect(h.editor.getJSON()).toEqual(doc(p(txt("select me"))));
    expect(h.editor.commands.setColor("#2563EB")).toBe(true);
    expect(h.editor.getJSON().content![0]!.content![0]!.marks![0]!.attrs!.color).toBe("#2563eb");
  });
});

describe("attributes from outside the editor", () => {
  const COVER = "fixed inset-0 z-50 bg-brand";
  const linked = (attrs: Record<string, unknown>) =>
    p(txt("link", { type: "link", attrs: { href: "https://example.com", ...attrs } }));
  const linkOf = (json: JSONContent) => json.content![0]!.content![0]!.marks![0]!.attrs;
  const first = (json: JSONContent) => json.content![0]!.attrs;
  const innerFirst = (json: JSONContent) => json.content![0]!.content![0]!.attrs;
  const cellOf = (json: JSONContent) => json.content![0]!.content![0]!.content![0]!.attrs;
  const code = (language: unknown) => ({
    type: "codeBlock",
    attrs: { language },
    content: [txt("x")],
  });
  const heading = (level: unknown) => ({ type: "heading", attrs: { level }, content: [txt("h")] });
  const image = (attrs: Record<string, unknown>) => ({
    type: "image",
    attrs: { src: "https://example.com/a.png", ...attrs },
  });
  const tableWith = (attrs: Record<string, unknown>) => ({
    type: "table",
    content: [
      { type: "tableRow", content: [{ type: "tableCell", attrs, content: [p(txt("c"))] }] },
    ],
  });

  // Each: what a hostile or older writer sends, where its attributes end up, and what the editor
  // keeps of them.
  const CASES: [string, JSONContent, (json: JSONContent) => unknown, Record<string, unknown>][] = [
    [
      "a link's class, target and rel",
      linked({ class: COVER, target: "_self", rel: "opener", title: "Read" }),
      linkOf,
      { class: null, target: "_blank", rel: "noopener noreferrer nofollow", title: "Read" },
    ],
    ["a link's title that is no text", linked({ title: 7 }), linkOf, { title: null }],
    ["a code block's language with classes in it", code(`x ${COVER}`), first, { language: null }],
    ["a code block's language of 33 letters", code("a".repeat(33)), first, { language: null }],
    ["a code block's short language name", code("c++"), first, { language: "c++" }],
    ["a heading level above the offered ones", heading(7), first, { level: 4 }],
    ["a heading level of 0", heading(0), first, { level: 1 }],
    ["a heading level that is no number", heading("big"), first, { level: 1 }],
    [
      "an alignment with a style in it",
      { type: "paragraph", attrs: { textAlign: "center; position: fixed" }, content: [txt("a")] },
      first,
      { textAlign: null },
    ],
    [
      "an ordered list's start and type",
      {
        type: "orderedList",
        attrs: { start: "x", type: "disc; position: fixed" },
        content: [{ type: "listItem", content: [p(txt("i"))] }],
      },
      first,
      { start: 1, type: null },
    ],
    [
      "a task checked by a text",
      {
        type: "taskList",
        content: [{ type: "taskItem", attrs: { checked: "true" }, content: [p(txt("t"))] }],
      },
      innerFirst,
      { checked: false },
    ],
    [
      "an image over http, far too wide, with an alt that is no text",
      image({ src: "http://example.com/a.png", width: 99_999, height: "tall", alt: 5 }),
      first,
      { src: "https://example.com/a.png", width: 10_000, height: null, alt: null },
    ],
    [
      "a cell's spans and widths",
      tableWith({ colspan: "x", rowspan: -3, colwidth: "wide", align: "middle" }),
      cellOf,
      { colspan: 1, rowspan: 1, colwidth: null, align: null },
    ],
    ["a cell's column span past the limit", tableWith({ colspan: 1e9 }), cellOf, { colspan: 1000 }],
    [
      "a cell's column widths that are no numbers",
      tableWith({ colspan: 2, colwidth: [120, "x"] }),
      cellOf,
      { colwidth: [120, 0] },
    ],
  ];

  /** The content as a collaborator's client writes it into the shared document, values as given. */
  function writeShared(ydoc: Y.Doc, blocks: JSONContent[]): void {
    const element = (node: JSONContent): Y.XmlElement | Y.XmlText => {
      if (node.type === "text") {
        const text = new Y.XmlText();
        const marks = Object.fromEntries((node.marks ?? []).map((m) => [m.type, m.attrs ?? {}]));
        text.insert(0, node.text ?? "", marks);
        return text;
      }
      const yElement = new Y.XmlElement(node.type!);
      for (const [name, value] of Object.entries(node.attrs ?? {})) {
        yElement.setAttribute(name, value as string);
      }
      yElement.insert(0, (node.content ?? []).map(element));
      return yElement;
    };
    ydoc.getXmlFragment("default").insert(0, blocks.map(element));
  }

  it.each(CASES)("%s: the allowed forms in stored JSON", (_what, block, at, kept) => {
    expect(at(sanitizeContentJson(doc(block)))).toMatchObject(kept);
  });

  it.each(CASES)("%s: the allowed forms through the shared document", (_what, block, at, kept) => {
    // After a paragraph: a document that begins with a list puts the binding's first selection
    // outside any text, which the editor library warns about.
    const shared = new Y.Doc();
    writeShared(shared, [p(txt("first")), block]);
    const { content } = editor(shared).editor.getJSON();
    expect(at(doc(...content!.slice(1)))).toMatchObject(kept);
  });

  it("leaves no class or style the editor did not write in the drawn document", () => {
    const shared = new Y.Doc();
    writeShared(
      shared,
      CASES.map(([, block]) => block),
    );
    const reader = editor(shared);
    const dom = reader.editor.view.dom;
    const classes = [...dom.querySelectorAll("[class]")].flatMap((e) => [...e.classList]);
    expect(classes.filter((name) => COVER.split(" ").includes(name))).toEqual([]);
    expect(dom.innerHTML.match(/language-[^"]*|http:[^"]*|"_(self|top)"/g)).toEqual([
      "language-c++",
    ]);
    expect(dom.querySelector("a")?.getAttribute("target")).toBe("_blank");
    expect(dom.querySelectorAll("h4, h1")).toHaveLength(3);
    // Putting the values right is no edit of this page's user: nothing to undo.
    expect(reader.editor.can().undo()).toBe(false);
  });

  it("keeps pasted HTML to the same forms", () => {
    const h = editor();
    h.editor.commands.setContent(
      `<p><a href="https://example.com" class="${COVER}" target="_top" rel="opener">a</a></p>` +
        `<pre><code class="language-js">x</code></pre><h2>two</h2>` +
        `<table><tr><td colspan="1000000" data-colwidth="5">c</td></tr></table>`,
    );
    const json = h.editor.getJSON();
    expect(linkOf(json)).toMatchObject({ class: null, target: "_blank" });
    expect(json.content![1]!.attrs).toEqual({ language: "js" });
    expect(json.content![2]!.attrs).toMatchObject({ level: 2 });
    expect(cellOf(doc(json.content![3]!))).toMatchObject({ colspan: 1000 });
    expect(h.editor.view.dom.innerHTML).not.toContain("inset-0");
  });

  it("drops an image without an allowed address, also when it was all a table cell held", () => {
    const shared = new Y.Doc();
    const badImage = { type: "image", attrs: { src: "data:image/png;base64,AAAA" } };
    writeShared(shared, [
      p(txt("first")),
      {
        type: "table",
        content: [{ type: "tableRow", content: [{ type: "tableCell", content: [badImage] }] }],
      },
      { type: "image", attrs: { src: "javascript:alert(1)" } },
      p(txt("after")),
    ]);
    const reader = editor(shared);
    const json: JSONContent = reader.editor.getJSON();
    expect(JSON.stringify(json)).not.toMatch(/javascript|data:/);
    expect(json.content!.map((node) => node.type)).toEqual(["paragraph", "table", "paragraph"]);
    const cell = json.content![1]!.content![0]!.content![0]!;
    expect(cell.content!.map((node) => node.type)).toEqual(["paragraph"]);
    expect(reader.editor.view.dom.querySelector("img")).toBeNull();
  });
});

function doc(...content: JSONContent[]): JSONContent {
  return { type: "doc", content };
}
