// The content JSON: the editor's document as the page stores, restores and exchanges it (node
// and attribute names are the editor library's). Content that comes from outside the editor's
// own input rules (a stored version, a template, the assistant's edits) may carry values the page
// does not accept; `sanitizeContentJson` keeps every attribute to the rules the editor's own
// extensions follow (attributeRules.ts).
import type { Editor, JSONContent } from "@tiptap/core";
import { checkedAttrs, type Attrs } from "./attributeRules";

export type { JSONContent };

type Mark = NonNullable<JSONContent["marks"]>[number];

const attrsOf = (value: unknown): Attrs =>
  typeof value === "object" && value !== null ? (value as Attrs) : {};

/**
 * A copy of the content with every attribute checked: unsafe links, images without an allowed
 * address and empty text styles dropped, anything else outside its allowed forms reset.
 */
export function sanitizeContentJson(node: JSONContent): JSONContent {
  const copy: JSONContent = { ...node };
  if (typeof node.type === "string") {
    const given = attrsOf(node.attrs);
    const attrs = checkedAttrs(node.type, given);
    if (attrs !== null && attrs !== given) copy.attrs = { ...attrs };
  }
  // Content from outside may give anything for these lists (null entries, a text in place of a
  // list): what is not a node or a mark is nothing.
  if (node.content !== undefined) {
    copy.content = (Array.isArray(node.content) ? node.content : []).flatMap(
      (child: unknown): JSONContent[] => {
        if (!isObject(child)) return [];
        if (typeof child.type !== "string" || checkedAttrs(child.type, attrsOf(child.attrs))) {
          return [sanitizeContentJson(child)];
        }
        // A node that means nothing without a refused value goes; what it held stays.
        return sanitizeContentJson({ content: child.content as JSONContent[] }).content ?? [];
      },
    );
  }
  if (node.marks !== undefined) {
    copy.marks = (Array.isArray(node.marks) ? node.marks : []).flatMap(
      (mark) => sanitizeMark(mark) ?? [],
    );
  }
  return copy;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function sanitizeMark(mark: unknown): Mark | null {
  if (!isObject(mark) || typeof mark.type !== "string") return null;
  const given = attrsOf(mark.attrs);
  const attrs = checkedAttrs(mark.type, given);
  if (attrs === null) return null;
  return attrs === given ? (mark as Mark) : { ...(mark as Mark), attrs: { ...attrs } };
}

/** The editor's document as content JSON, in the form the page stores. */
export function editorContentJson(editor: Editor): JSONContent {
  return sanitizeContentJson(editor.getJSON());
}

/**
 * The editor's plain text: one `separator` between text blocks however deeply they nest (list
 * items, quotes, table cells), a line break as a line feed. The editor's own text export puts a
 * separator at every block boundary instead, which leaves blank lines inside lists and tables.
 */
export function editorText(editor: Editor, separator = "\n"): string {
  const { doc } = editor.state;
  return doc.textBetween(0, doc.content.size, separator, (leaf) =>
    leaf.type.name === "hardBreak" ? "\n" : "",
  );
}
