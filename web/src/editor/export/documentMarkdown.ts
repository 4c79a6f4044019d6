// The Markdown writer of the download: one rule per node type of the content model, read from the
// content JSON. Whatever the document holds, a Markdown viewer reads the result as the same text:
// nothing in it is taken for raw HTML, a code span or block never ends early, and an address
// always stays one address.
import type { JSONContent } from "@tiptap/core";
import { sanitizeContentJson } from "../contentJson";

type BlockRule = (node: JSONContent, prefix: string) => string;

/** The Markdown of a document JSON, ending in one line feed. */
export function documentMarkdown(doc: JSONContent): string {
  const checked = sanitizeContentJson(doc);
  return `${blocksMarkdown(checked.content, "\n\n").trim()}\n`;
}

/** Text with every character that Markdown would read as markup behind a backslash. */
export function escapeMarkdownText(text: string): string {
  return text.replace(/[\\*_`[\]<]/g, "\\$&");
}

const BLOCK_RULES: Record<string, BlockRule> = {
  heading: (node) =>
    `${"#".repeat(Number(node.attrs?.level) || 1)} ${inlineMarkdown(node.content)}`,
  paragraph: (node, prefix) => prefix + inlineMarkdown(node.content),
  blockquote: (node) =>
    (node.content ?? []).map((child) => quoteLines(blockMarkdown(child))).join("\n>\n"),
  codeBlock: (node) => {
    const code = (node.content ?? []).map((child) => child.text ?? "").join("");
    const fence = "`".repeat(Math.max(3, longestBacktickRun(code) + 1));
    return `${fence}\n${code}\n${fence}`;
  },
  horizontalRule: () => "---",
  image: (node) =>
    `![${escapeMarkdownText(String(node.attrs?.alt ?? ""))}](${markdownAddress(String(node.attrs?.src ?? ""))})`,
  bulletList: (node, prefix) => listMarkdown(node, prefix, () => "-"),
  orderedList: (node, prefix) => {
    const start = Number(node.attrs?.start) || 1;
    return listMarkdown(node, prefix, (_, index) => `${start + index}.`);
  },
  taskList: (node, prefix) =>
    listMarkdown(node, prefix, (item) => (item.attrs?.checked ? "- [x]" : "- [ ]")),
  table: tableMarkdown,
};

function blockMarkdown(node: JSONContent, prefix = ""): string {
  const rule = BLOCK_RULES[node.type ?? ""];
  if (rule) return rule(node, prefix);
  return blocksMarkdown(node.content, "\n\n", prefix);
}

function blocksMarkdown(nodes: JSONContent[] | undefined, separator: string, prefix = ""): string {
  return (nodes ?? []).map((child) => blockMarkdown(child, prefix)).join(separator);
}

/** Every line of a quoted block behind "> ", so that lists and code stay inside the quote. */
function quoteLines(markdown: string): string {
  return markdown
    .split("\n")
    .map((line) => `> ${line}`)
    .join("\n");
}

function listMarkdown(
  list: JSONContent,
  prefix: string,
  marker: (item: JSONContent, index: number) => string,
): string {
  return (list.content ?? [])
    .map((item, index) => {
      const [first, ...rest] = item.content ?? [];
      const head = first ? blockMarkdown(first).trimStart() : "";
      const lines = [`${prefix}${marker(item, index)} ${head}`];
      for (const child of rest) lines.push(blockMarkdown(child, `${prefix}  `));
      return lines.join("\n");
    })
    .join("\n");
}

function tableMarkdown(table: JSONContent): string {
  const rows = (table.content ?? []).map((row) =>
    (row.content ?? []).map((cell) =>
      (cell.content ?? [])
        .map((block) => inlineMarkdown(block.content))
        .join(" ")
        // A line break would end the table row in the middle of the cell.
        .replace(/ {2}\n/g, " ")
        .replace(/\|/g, "\\|"),
    ),
  );
  const [header, ...body] = rows;
  if (!header) return "";
  const width = Math.max(...rows.map((cells) => cells.length));
  const line = (cells: string[]) =>
    `| ${Array.from({ length: width }, (_, i) => cells[i] ?? "").join(" | ")} |`;
  return [line(header), line(Array(width).fill("---")), ...body.map(line)].join("\n");
}

function inlineMarkdown(nodes: JSONContent[] | undefined): string {
  return (nodes ?? []).map(inlineNodeMarkdown).join("");
}

function inlineNodeMarkdown(node: JSONContent): string {
  if (node.type === "hardBreak") return "  \n";
  if (node.type !== "text") return "";
  const text = node.text ?? "";
  const marks = new Map((node.marks ?? []).map((mark) => [mark.type, mark.attrs ?? {}]));
  let out = marks.has("code") ? codeSpan(text) : escapeMarkdownText(text);
  if (marks.has("bold")) out = `**${out}**`;
  if (marks.has("italic")) out = `*${out}*`;
  if (marks.has("strike")) out = `~~${out}~~`;
  const href = marks.get("link")?.href;
  if (typeof href === "string" && href !== "") out = `[${out}](${markdownAddress(href)})`;
  return out;
}

/**
 * A code span: a backtick run longer than any inside the text, with a blank inside it when the
 * text starts or ends with a backtick (or with blanks at both ends, which a viewer strips).
 */
function codeSpan(text: string): string {
  const run = "`".repeat(longestBacktickRun(text) + 1);
  const padded =
    text.startsWith("`") || text.endsWith("`") || /^ .*[^ ].* $/s.test(text) ? ` ${text} ` : text;
  return run + padded + run;
}

function longestBacktickRun(text: string): number {
  return Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
}

/**
 * An address as one link destination. A plain address is written as it is; one holding blanks,
 * brackets or line breaks goes between angle brackets, with angle brackets and control characters
 * percent-encoded. Backslashes are doubled, since a viewer reads them as escapes.
 */
export function markdownAddress(address: string): string {
  const needsBrackets = /[\s()<>\u0000-\u001f\u007f]/.test(address);
  const escaped = address.replace(/\\/g, "\\\\");
  if (!needsBrackets) return escaped;
  const encoded = escaped.replace(/[<>\u0000-\u001f\u007f]/g, (c) => encodeURIComponent(c));
  return `<${encoded}>`;
}
