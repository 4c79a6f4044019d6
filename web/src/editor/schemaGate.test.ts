import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import type { JSONContent } from "@tiptap/core";
import { MAX_CONTENT_DEPTH, depthOf } from "./contentDepth";
import { editorContentJson } from "./contentJson";
import { documentTemplates } from "./documentTemplates";
import { contentForEditor, holdsText, type ContentChangeKind } from "./schemaGate";
import { headlessEditors } from "./testing/headlessEditor";
import { DICTIONARIES } from "../lib/i18n/dictionaries";
import { makeTranslate } from "../lib/i18n/translate";

const editor = headlessEditors();

const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });
const p = (...content: JSONContent[]): JSONContent => ({ type: "paragraph", content });
const txt = (text: string, marks?: JSONContent["marks"]): JSONContent =>
  marks ? { type: "text", text, marks } : { type: "text", text };

function nested(type: string, levels: number, inner: JSONContent): JSONContent {
  let node = inner;
  for (let level = 0; level < levels; level++) node = { type, content: [node] };
  return node;
}

/** How many levels of JSON a value nests, as the native side's reader counts them. */
function jsonLevels(value: unknown): number {
  let deepest = 0;
  const pending: [unknown, number][] = [[value, 1]];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [item, level] = next;
    if (typeof item !== "object" || item === null) continue;
    deepest = Math.max(deepest, level);
    for (const child of Object.values(item)) pending.push([child, level + 1]);
  }
  return deepest;
}

describe("the schema gate", () => {
  it.each<[string, JSONContent, string, ContentChangeKind[]]>([
    [
      "an unknown node with text keeps its text in its place",
      doc(p(txt("before")), { type: "iframe", content: [txt("inside")] }, p(txt("after"))),
      "before\n\ninside\n\nafter",
      ["unknownNode", "misplaced"],
    ],
    [
      "an unknown node with a text member keeps it",
      doc({ type: "embed", text: "embedded words" }),
      "embedded words",
      ["unknownNode", "misplaced"],
    ],
    [
      "an unknown node without text is dropped",
      doc(p(txt("kept")), { type: "iframe", attrs: { src: "https://example.com/" } }),
      "kept",
      ["unknownNode"],
    ],
    [
      "an unknown node alone leaves an empty paragraph, not nothing",
      doc({ type: "iframe" }),
      "",
      ["unknownNode", "filled"],
    ],
    [
      "an unknown mark is dropped, the known ones kept",
      doc(p(txt("marked", [{ type: "comment", attrs: { id: "c1" } }, { type: "bold" }]))),
      "marked",
      ["unknownMark"],
    ],
    [
      "empty text nodes are removed",
      doc(p(txt(""), txt("words"), { type: "text" })),
      "words",
      ["emptyText", "emptyText"],
    ],
    [
      "a paragraph inside a heading gives the heading its text",
      doc({ type: "heading", attrs: { level: 2 }, content: [p(txt("Title"))] }),
      "Title",
      ["misplaced"],
    ],
    [
      "a paragraph inside a code block gives its text, without marks",
      doc({ type: "codeBlock", content: [p(txt("x = 1", [{ type: "bold" }]))] }),
      "x = 1",
      ["misplaced", "unknownMark"],
    ],
    [
      "text right in the document is put into a paragraph",
      doc(txt("loose"), p(txt("held"))),
      "loose\n\nheld",
      ["misplaced"],
    ],
    [
      "a list item without its list is wrapped into one",
      doc({ type: "listItem", content: [p(txt("item"))] }),
      "item",
      ["misplaced"],
    ],
    [
      "text inside a rule follows it as a paragraph",
      doc({ type: "horizontalRule", content: [txt("rule words")] }, p(txt("after"))),
      "rule words\n\nafter",
      ["misplaced", "misplaced"],
    ],
    [
      "text inside an image follows it as a paragraph",
      doc({
        type: "image",
        attrs: { src: "https://example.com/a.png" },
        content: [p(txt("image words"))],
      }),
      "image words",
      ["misplaced"],
    ],
    [
      "text inside a hard break follows the break",
      doc(p(txt("line"), { type: "hardBreak", content: [txt("break words")] })),
      "linebreak words",
      ["misplaced"],
    ],
    [
      "text inside an image without an allowed address keeps its place",
      doc({ type: "image", attrs: { src: "javascript:x" }, content: [p(txt("kept words"))] }),
      "kept words",
      [],
    ],
  ])("%s", (_case, content, text, kinds) => {
    const h = editor();
    const gated = contentForEditor(content, h.editor.schema);
    expect(gated.changes.map((change) => change.kind)).toEqual(kinds);
    // Through the editor itself: what it holds is what the gate made, never an emptied document.
    h.editor.commands.setContent(gated.json);
    // (The editor keeps an empty paragraph after a last block that is not one.)
    const held = h.editor.getJSON().content!;
    expect(held.slice(0, gated.json.content!.length)).toEqual(gated.json.content);
    expect(gated.doc.textBetween(0, gated.doc.content.size, "\n\n")).toBe(text);
  });

  it.each<[string, unknown, string]>([
    [
      "a null mark",
      doc(p(txt("marked", [null as never, { type: "bold" }])), p(txt("rest"))),
      "marked|rest",
    ],
    [
      "marks given as a text",
      doc(p({ type: "text", text: "marked", marks: "bold" as never }), p(txt("rest"))),
      "marked|rest",
    ],
    [
      "content given as a text (an empty paragraph)",
      doc(p(txt("marked")), { type: "paragraph", content: "x" as never }, p(txt("rest"))),
      "marked||rest",
    ],
    [
      "null nodes among the content",
      doc(null as never, p(txt("marked")), 7 as never, p(txt("rest"))),
      "marked|rest",
    ],
  ])("reads %s as nothing and keeps the rest", (_case, content, text) => {
    const h = editor();
    const gated = contentForEditor(content, h.editor.schema);
    expect(gated.doc.textBetween(0, gated.doc.content.size, "|")).toBe(text);
  });

  it("keeps content already valid as it is, telling no change", () => {
    const h = editor();
    const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
    for (const template of documentTemplates(t)) {
      const gated = contentForEditor(template.content, h.editor.schema);
      expect(gated.changes).toEqual([]);
      expect(gated.json).toEqual(h.editor.schema.nodeFromJSON(template.content).toJSON());
    }
  });

  it("flattens content nested 2,000 levels deep to the limit, its text kept", () => {
    const h = editor();
    const deep = doc(nested("blockquote", 2_000, p(txt("deepest words"))), p(txt("after")));
    const gated = contentForEditor(deep, h.editor.schema);
    expect(gated.changes.map((change) => change.kind)).toContain("flattened");
    expect(depthOf(gated.doc) - 1).toBeLessThanOrEqual(MAX_CONTENT_DEPTH);
    expect(gated.doc.textBetween(0, gated.doc.content.size, "|")).toBe("deepest words|after");
  });

  it("tells content with text from content without", () => {
    expect(holdsText(doc(nested("iframe", 50, txt("x"))))).toBe(true);
    expect(holdsText(doc(p(), { type: "image", attrs: { src: "https://e.com/a.png" } }))).toBe(
      false,
    );
  });
});

describe("a collaborator's update nested 500 levels deep", () => {
  it("is held flattened in the editor, and its snapshot stays within the native side's reach", () => {
    const h = editor();
    const peer = new Y.Doc();
    const fragment = peer.getXmlFragment("default");
    peer.transact(() => {
      let holder: Y.XmlFragment | Y.XmlElement = fragment;
      // (Deeper still, the binding itself runs out of stack here; the real window takes 2,000.)
      for (let level = 0; level < 500; level++) {
        const quote = new Y.XmlElement("blockquote");
        holder.insert(0, [quote]);
        holder = quote;
      }
      const paragraph = new Y.XmlElement("paragraph");
      holder.insert(0, [paragraph]);
      paragraph.insert(0, [new Y.XmlText("deep words")]);
    });
    Y.applyUpdate(h.ydoc, Y.encodeStateAsUpdate(peer));

    const { doc: held } = h.editor.state;
    expect(depthOf(held) - 1).toBeLessThanOrEqual(MAX_CONTENT_DEPTH);
    expect(h.editor.getText()).toContain("deep words");
    h.editor.chain().focus("end").insertContent("and more").run();
    expect(h.editor.getText()).toMatch(/deep words[^]*and more/);
    // The stored JSON: far within the 1,000 levels the native side reads.
    expect(jsonLevels({ contentJson: editorContentJson(h.editor) })).toBeLessThan(300);
    // And the shared document holds the flattened content too, for every other page.
    const other = editor(new Y.Doc());
    Y.applyUpdate(other.ydoc, Y.encodeStateAsUpdate(h.ydoc));
    expect(depthOf(other.editor.state.doc) - 1).toBeLessThanOrEqual(MAX_CONTENT_DEPTH);
  });
});
