// The content JSON: the editor's document as the page stores, restores and exchanges it (node
// and attribute names are the editor library's). Content that comes from outside the editor's
// own input rules (a stored version, another page through the shared document) may carry values
// the page does not accept; `sanitizeContentJson` keeps only the allowed addresses and styles.
import type { Editor, JSONContent } from "@tiptap/core";
import { safeImageSrc, safeLinkHref } from "./safeAddresses";
import { pickFontFamily, pickFontSize, pickHighlightColor, pickTextColor } from "./textStyles";

export type { JSONContent };

type Mark = NonNullable<JSONContent["marks"]>[number];

/** A copy of the content with unsafe links and images dropped and unlisted styles unset. */
export function sanitizeContentJson(node: JSONContent): JSONContent {
  const copy: JSONContent = { ...node };
  if (node.content) {
    copy.content = node.content
      .filter((child) => child.type !== "image" || safeImageSrc(child.attrs?.src) !== null)
      .map(sanitizeContentJson);
  }
  if (node.marks) copy.marks = node.marks.flatMap((mark) => sanitizeMark(mark) ?? []);
  return copy;
}

function sanitizeMark(mark: Mark): Mark | null {
  const attrs = mark.attrs ?? {};
  switch (mark.type) {
    case "link": {
      const href = safeLinkHref(attrs.href);
      return href === null ? null : { ...mark, attrs: { ...attrs, href } };
    }
    case "textStyle": {
      const styles = {
        color: pickTextColor(attrs.color),
        fontFamily: pickFontFamily(attrs.fontFamily),
        fontSize: pickFontSize(attrs.fontSize),
      };
      if (Object.values(styles).every((value) => value === null)) return null;
      return { ...mark, attrs: { ...attrs, ...styles } };
    }
    case "highlight":
      return { ...mark, attrs: { ...attrs, color: pickHighlightColor(attrs.color) } };
    default:
      return mark;
  }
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
