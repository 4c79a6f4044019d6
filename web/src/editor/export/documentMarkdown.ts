// The Markdown writer of the download: one rule per node type of the content model, read from the
// content JSON. Whatever the document holds, a CommonMark viewer (with the usual table and
// strike-through extensions) reads the result as the same text and structure: nothing in it is
// taken for raw HTML, an entity, a heading, a list, a quote, a rule or code; a code span or block
// never ends early; an address always stays one address; lists next to each other stay apart;
// and a block inside a list item or quote carries the item's indent or the quote's marker on
// every line.
import type { JSONContent } from "@tiptap/core";
import { MAX_ROW_SPAN, tableSpan } from "../attributeRules";
import { sanitizeContentJson } from "../contentJson";
import { inlineLines, type InlineWriting } from "./inlineMarkdown";

/**
 * The Markdown of a block, without the indent or quote marker of what holds it; a list written
 * with `otherMarker` uses its kind's second marker.
 */
type BlockRule = (node: JSONContent, otherMarker: boolean) => string;

/** The Markdown of a document JSON, ending in one line feed. */
export function documentMarkdown(doc: JSONContent): string {
  const checked = sanitizeContentJson(doc);
  return `${blocksMarkdown(checked.content).trim()}\n`;
}

/** The first-level heading line that titles a downloaded document. */
export function titleMarkdown(title: string): string {
  return `# ${headingText(escapeMarkdownText(title))}`;
}

// What a reader takes for the end of a line.
const LINE_ENDING = /\r\n?|\n/g;

// An ampersand that a viewer would read as the start of a character reference.
const ENTITY_AMPERSAND = /&(?=#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]*;)/g;

/** Text with every character that Markdown would read as markup behind a backslash. */
function escapeMarkdownText(text: string): string {
  return text.replace(/[\\*_`[\]<~]/g, "\\$&").replace(ENTITY_AMPERSAND, "\\&");
}

/**
 * A character with a backslash when Markdown would read it as markup wherever it stands. A
 * carriage return, which a reader would take for the end of a line, is a character reference.
 */
function escapeMarkdownCharacter(char: string): string {
  if (char === "\r") return "&#13;";
  return /^[\\*_`[\]<~]$/.test(char) ? `\\${char}` : char;
}

/**
 * Code (a span's or a block's) without the carriage returns that a reader would take for the ends
 * of lines: with a line feed after it, one line break; alone, a blank, as a reader reads any line
 * ending inside a code span (code has no character references).
 */
function codeAsShown(code: string): string {
  return code.replace(/\r\n/g, "\n").replace(/\r/g, " ");
}

const WRITING: InlineWriting = {
  escapeText: escapeMarkdownCharacter,
  codeSpan,
  address: markdownAddress,
};

// The largest number CommonMark reads as a list's number (nine digits); a list numbered from
// further on is written from there, its items all under the cap.
const LARGEST_LIST_NUMBER = 999_999_999;

const BLOCK_RULES: Record<string, BlockRule> = {
  heading: (node) =>
    `${"#".repeat(Number(node.attrs?.level) || 1)} ${headingText(oneLine(node.content))}`,
  paragraph: (node) => paragraphMarkdown(inlineLines(node.content, WRITING)),
  blockquote: (node) => prefixLines(blocksMarkdown(node.content), "> ", "> "),
  codeBlock: (node) => {
    const code = codeAsShown((node.content ?? []).map((child) => child.text ?? "").join(""));
    const fence = "`".repeat(Math.max(3, longestBacktickRun(code) + 1));
    return `${fence}\n${code}\n${fence}`;
  },
  horizontalRule: () => "---",
  image: imageMarkdown,
  bulletList: (node, otherMarker) => listMarkdown(node, () => bullet(otherMarker)),
  orderedList: (node, otherMarker) => {
    const start = Math.min(
      Math.max(Math.trunc(Number(node.attrs?.start)) || 1, 1),
      LARGEST_LIST_NUMBER,
    );
    return listMarkdown(
      node,
      (_, index) => `${Math.min(start + index, LARGEST_LIST_NUMBER)}${otherMarker ? ")" : "."}`,
    );
  },
  taskList: (node, otherMarker) =>
    listMarkdown(
      node,
      () => bullet(otherMarker),
      (item) => (item.attrs?.checked ? "[x]" : "[ ]"),
    ),
  table: tableMarkdown,
};

function bullet(otherMarker: boolean): string {
  return otherMarker ? "*" : "-";
}

/** The Markdown of a block; what holds it puts its indent or quote marker before each line. */
function blockMarkdown(node: JSONContent, otherMarker = false): string {
  const rule = BLOCK_RULES[node.type ?? ""];
  return rule ? rule(node, otherMarker) : blocksMarkdown(node.content);
}

function blocksMarkdown(nodes: JSONContent[] | undefined): string {
  return sequenceMarkdown(nodes).join("\n\n");
}

// The kinds of list that a viewer tells apart only by their markers: bullets and tasks both
// write "-" (or "*"), numbers "." (or ")").
const LIST_KINDS: Record<string, string> = {
  bulletList: "bullet",
  taskList: "bullet",
  orderedList: "number",
};

/**
 * The Markdown of blocks that follow one another. A viewer takes a list that follows a list of
 * the same kind, however many blank lines are between, for more items of the one before, so such
 * a list takes the other marker of its kind than the list before it. A block that writes nothing
 * (an empty paragraph) leaves no trace in between.
 */
function sequenceMarkdown(nodes: JSONContent[] | undefined): string[] {
  let previous: { kind?: string; otherMarker: boolean } = { otherMarker: false };
  return (nodes ?? []).map((node) => {
    const kind = LIST_KINDS[node.type ?? ""];
    const otherMarker = kind !== undefined && kind === previous.kind && !previous.otherMarker;
    const markdown = blockMarkdown(node, otherMarker);
    if (markdown !== "") previous = { kind, otherMarker };
    return markdown;
  });
}

/**
 * `first` before the first line and `rest` before every other line; a line left blank gets the
 * prefix without its trailing blanks (a quote's blank line is ">", an indented one empty).
 */
function prefixLines(markdown: string, first: string, rest: string): string {
  return markdown
    .split("\n")
    .map((line, index) => {
      const prefix = index === 0 ? first : rest;
      return line === "" ? prefix.trimEnd() : prefix + line;
    })
    .join("\n");
}

// What begins a block when it begins a line: a heading, a quote, a bullet (its marker followed by
// a blank or nothing) or a rule of hyphens. (Asterisks, underscores, backticks and tildes, which
// begin the other rules, bullets and fences, are escaped wherever they are.)
const BLOCK_START = /^(?:#{1,6}(?=[ \t]|$)|>|[-+](?=[ \t]|$)|(?:-[ \t]*){3,}$)/;
const ORDERED_START = /^(\d{1,9})([.)])(?=[ \t]|$)/;
// Under a line of the same paragraph: a run of "=" or "-" would make that line a heading, and a
// row of hyphen cells would make it a table's header.
const UNDERLINE = /^(?:=+|-+)[ \t]*$/;
const TABLE_DELIMITER_ROW = /^\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;

/**
 * A paragraph from its lines, with whatever a viewer would read as the start of another block
 * escaped (a backslash before the marker), and each line break as two blanks and a line feed, or
 * as a backslash after a line left empty (which a viewer would take for a blank line ending the
 * paragraph).
 */
function paragraphMarkdown(lines: string[]): string {
  return lines
    .map((line, index) => {
      let escaped = line;
      if (BLOCK_START.test(line)) escaped = `\\${line}`;
      else if (ORDERED_START.test(line)) escaped = line.replace(ORDERED_START, "$1\\$2");
      else if (index > 0 && (UNDERLINE.test(line) || TABLE_DELIMITER_ROW.test(line))) {
        escaped = `\\${line}`;
      }
      if (index === lines.length - 1) return escaped;
      return escaped === "" ? "\\\n" : `${escaped}  \n`;
    })
    .join("");
}

/** Inline content on one line (a heading's, a cell's), a line break as a blank. */
function oneLine(nodes: JSONContent[] | undefined): string {
  return inlineLines(nodes, WRITING, true).join(" ");
}

/**
 * A heading's text on its one line: a line break, which a heading cannot hold, becomes a blank,
 * and a closing run of "#", which a viewer would drop, gets a backslash.
 */
function headingText(markdown: string): string {
  return markdown.replace(/ *(?:\r\n?|\n)/g, " ").replace(/(^|[ \t])(#+[ \t]*)$/, "$1\\$2");
}

/**
 * An image on one line: a line break in its alt text (which a blank line after it would turn into
 * two paragraphs of literal markup) is written as a blank.
 */
function imageMarkdown(node: JSONContent): string {
  const alt = escapeMarkdownText(String(node.attrs?.alt ?? "").replace(LINE_ENDING, " "));
  return `![${alt}](${markdownAddress(String(node.attrs?.src ?? ""))})`;
}

function listMarkdown(
  list: JSONContent,
  marker: (item: JSONContent, index: number) => string,
  checkbox?: (item: JSONContent) => string,
): string {
  return (list.content ?? [])
    .map((item, index) => {
      const opening = `${marker(item, index)} `;
      const [head, rest] = itemHead(item, checkbox?.(item));
      let body = head;
      for (const markdown of rest) {
        body += (interruptsParagraph(markdown) ? "\n" : "\n\n") + markdown;
      }
      // Every further line of the item is indented by the width of its marker, so that it stays
      // inside the item ("1. " needs three blanks, "10. " four).
      return opening + prefixLines(body, "", " ".repeat(opening.length));
    })
    .join("\n");
}

/**
 * What follows an item's marker on its line, and the Markdown of the item's other blocks. A
 * reader lets an item begin with one blank line at most, and a blank line after the marker
 * would end it, so the first block that writes anything (after an empty first paragraph, the
 * next block) goes on the marker's line; a rule there is written "___", which a "-" or "*"
 * before it cannot turn into a rule of the whole line. A task's checkbox is its text's start: a
 * first block that is not a paragraph follows the checkbox's line.
 */
function itemHead(item: JSONContent, box: string | undefined): [string, string[]] {
  const children = item.content ?? [];
  const blocks = sequenceMarkdown(children)
    .map((markdown, i) => ({ markdown, type: children[i]!.type }))
    .filter((block) => block.markdown !== "");
  const [first, ...others] = blocks;
  const rest = others.map((block) => block.markdown);
  if (box !== undefined) {
    if (first?.type === "paragraph") return [`${box} ${first.markdown.trimStart()}`, rest];
    return [box, blocks.map((block) => block.markdown)];
  }
  if (!first) return ["", []];
  return [first.type === "horizontalRule" ? "___" : first.markdown.trimStart(), rest];
}

/**
 * True when Markdown can follow a paragraph line directly and still begin a new block: a list
 * whose first item has text, numbered from 1 when numbered. Anything else after a paragraph (or
 * after a list or quote, whose last paragraph would take it in) needs a blank line between.
 */
function interruptsParagraph(markdown: string): boolean {
  return /^(?:-|1\.) +\S/.test(markdown);
}

// A table cell holds one line of text. Markdown has no form for blocks inside a cell (a list, a
// quote, a second paragraph, a line break): their text is written one after the other, a blank
// between, so that the words stay in their cell.
function tableMarkdown(table: JSONContent): string {
  const rows = tableGrid(table).map((cells) =>
    cells.map((cell) => (cell ? cellMarkdown(cell).replace(/\|/g, "\\|") : "")),
  );
  const [header, ...body] = rows;
  if (!header) return "";
  const width = Math.max(...rows.map((cells) => cells.length));
  const line = (cells: string[]) =>
    `| ${Array.from({ length: width }, (_, i) => cells[i] ?? "").join(" | ")} |`;
  return [line(header), line(Array(width).fill("---")), ...body.map(line)].join("\n");
}

/**
 * The table's rows as the grid the editor lays it out in, each place holding the cell that begins
 * there, or null where a merged cell reaches from the left or from above (or where a short row has
 * nothing). Markdown has no merged cells: a merged cell's text goes into its first place and the
 * places it reaches over stay empty, so that every other cell stays under its own header. A cell
 * lands in the first place of its row that nothing above reaches into, as in a web page's table;
 * a span past the last row ends there.
 */
function tableGrid(table: JSONContent): (JSONContent | null)[][] {
  const rows = table.content ?? [];
  const grid: (JSONContent | null)[][] = rows.map(() => []);
  rows.forEach((row, r) => {
    let column = 0;
    for (const cell of row.content ?? []) {
      while (grid[r]![column] !== undefined) column++;
      const columns = tableSpan(cell.attrs?.colspan);
      const lastRow = Math.min(r + tableSpan(cell.attrs?.rowspan, MAX_ROW_SPAN), rows.length);
      for (let reached = r; reached < lastRow; reached++) {
        for (let c = column; c < column + columns; c++) grid[reached]![c] ??= null;
      }
      grid[r]![column] = cell;
      column += columns;
    }
  });
  return grid.map((cells) => Array.from(cells, (cell) => cell ?? null));
}

function cellMarkdown(node: JSONContent): string {
  const parts = (node.content ?? []).map((block) => {
    if (block.type === "image") return imageMarkdown(block);
    if (block.content?.some((child) => child.type === "text" || child.type === "hardBreak")) {
      return oneLine(block.content);
    }
    return cellMarkdown(block);
  });
  return parts
    .filter((part) => part !== "")
    .join(" ")
    .replace(/ *\n/g, " ");
}

/**
 * A code span: a backtick run longer than any inside the text, with a blank inside it when the
 * text starts or ends with a backtick (or with blanks at both ends, which a viewer strips).
 */
function codeSpan(code: string): string {
  const text = codeAsShown(code);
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
 * percent-encoded. Backslashes are doubled and an ampersand that would begin a character
 * reference gets one, since a viewer reads both inside addresses too.
 */
function markdownAddress(address: string): string {
  const needsBrackets = /[\s()<>\u0000-\u001f\u007f]/.test(address);
  const escaped = address.replace(/\\/g, "\\\\").replace(ENTITY_AMPERSAND, "\\&");
  if (!needsBrackets) return escaped;
  const encoded = escaped.replace(/[<>\u0000-\u001f\u007f]/g, (c) => encodeURIComponent(c));
  return `<${encoded}>`;
}
