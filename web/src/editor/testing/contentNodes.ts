// Short builders of content JSON for tests: the nodes and marks of the content model by name.
import type { JSONContent } from "@tiptap/core";

export type Mark = NonNullable<JSONContent["marks"]>[number];

type Inline = JSONContent | string;
const inline = (content: Inline[]) => content.map((c) => (typeof c === "string" ? txt(c) : c));

export const txt = (text: string, ...marks: Mark[]): JSONContent =>
  marks.length ? { type: "text", text, marks } : { type: "text", text };
export const br: JSONContent = { type: "hardBreak" };
export const p = (...content: Inline[]): JSONContent => ({
  type: "paragraph",
  content: inline(content),
});
export const h = (level: number, ...content: Inline[]): JSONContent => ({
  type: "heading",
  attrs: { level },
  content: inline(content),
});
export const li = (...content: JSONContent[]): JSONContent => ({ type: "listItem", content });
export const task = (checked: boolean, ...content: JSONContent[]): JSONContent => ({
  type: "taskItem",
  attrs: { checked },
  content,
});
export const ul = (...items: JSONContent[]): JSONContent => ({
  type: "bulletList",
  content: items,
});
export const ol = (start: number, ...items: JSONContent[]): JSONContent => ({
  type: "orderedList",
  attrs: { start },
  content: items,
});
export const tasks = (...items: JSONContent[]): JSONContent => ({
  type: "taskList",
  content: items,
});
export const quote = (...content: JSONContent[]): JSONContent => ({ type: "blockquote", content });
export const code = (text: string): JSONContent => ({
  type: "codeBlock",
  content: text ? [txt(text)] : [],
});
export const hr: JSONContent = { type: "horizontalRule" };
export const image = (src: string, alt: string): JSONContent => ({
  type: "image",
  attrs: { src, alt },
});
export const cell = (...content: JSONContent[]): JSONContent => ({ type: "tableCell", content });
/** A cell merged over `colspan` columns and `rowspan` rows. */
export const merged = (
  colspan: number,
  rowspan: number,
  ...content: JSONContent[]
): JSONContent => ({
  type: "tableCell",
  attrs: { colspan, rowspan },
  content,
});
/** A row of cells, each given as a cell or as the text of its one paragraph. */
export const row = (...cells: (JSONContent | string)[]): JSONContent => ({
  type: "tableRow",
  content: cells.map((c) => (typeof c === "string" ? cell(p(c)) : c)),
});
export const table = (...rows: JSONContent[]): JSONContent => ({ type: "table", content: rows });

export const bold: Mark = { type: "bold" };
export const italic: Mark = { type: "italic" };
export const strike: Mark = { type: "strike" };
export const codeMark: Mark = { type: "code" };
export const link = (href: string): Mark => ({ type: "link", attrs: { href } });
