// The standalone web page of the download: the editor's own rendering of the document under the
// escaped title, with a fixed style sheet. Nothing else of the document reaches the page's markup.
import { getHTMLFromFragment, type Editor } from "@tiptap/core";
import { sanitizeContentJson } from "../contentJson";

/** Each of & < > " ' as a decimal character reference. */
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

const STYLE_RULES: [selector: string, declarations: string][] = [
  [
    "body",
    'font-family: -apple-system, "Apple SD Gothic Neo", "Segoe UI", Roboto, sans-serif; max-width: 760px; margin: 48px auto; padding: 0 24px; line-height: 1.7; color: #1f1f1f',
  ],
  ["h1, h2, h3, h4", "line-height: 1.3"],
  ["table", "border-collapse: collapse; width: 100%"],
  ["td, th", "border: 1px solid #ccc; padding: 6px 9px; vertical-align: top"],
  ["th", "background: #f7f5f3"],
  ["blockquote", "border-left: 3px solid #ddd; margin: 0; padding-left: 1em; color: #555"],
  ["pre", "background: #1c1c1e; color: #f4f2ef; padding: 12px; border-radius: 8px; overflow: auto"],
  ["code", "font-family: ui-monospace, Menlo, monospace"],
  ["img", "max-width: 100%"],
  ["ul[data-type=taskList]", "list-style: none; padding-left: 0"],
  ["ul[data-type=taskList] li", "display: flex; gap: .5em"],
];

export const EXPORT_STYLE = `\n${STYLE_RULES.map(([selector, declarations]) => `${selector} { ${declarations}; }`).join("\n")}\n`;

/**
 * The editor's rendering of its document as checked content: a link by an address outside the
 * allowed forms is left out with its text kept, and such an image is left out, as in the other
 * formats (rendered as they are, they would be a dead link and a broken image).
 */
export function documentHtml(editor: Editor): string {
  const checked = editor.schema.nodeFromJSON(sanitizeContentJson(editor.getJSON()));
  return getHTMLFromFragment(checked.content, editor.schema);
}

/** The whole web page, as one line of text. */
export function exportHtmlPage(title: string, bodyHtml: string, documentLanguage: string): string {
  const safeTitle = escapeHtml(title);
  return (
    `<!DOCTYPE html><html lang="${escapeHtml(documentLanguage)}"><head><meta charset="utf-8">` +
    `<meta name="viewport" content="width=device-width,initial-scale=1">` +
    `<title>${safeTitle}</title><style>${EXPORT_STYLE}</style></head>` +
    `<body><h1>${safeTitle}</h1>${bodyHtml}</body></html>`
  );
}
