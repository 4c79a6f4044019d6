// Text, marks and block structure of a document in one plain form, read either from the content
// JSON or, through a real CommonMark reader, from Markdown, so that a test can tell whether the
// Markdown reads back as the document. Two readers: markdown-it (with its table and strike-through
// extensions) and commonmark.js, which has neither; its reading takes a paragraph that is a table
// as GFM's table rule does (rows split at unescaped "|", each cell's text read as inline content
// by commonmark.js itself) and is for content without strike-through. Raw HTML, indented code and
// soft line breaks have no counterpart in the content model and come out as blocks and text of
// their own, which no document has.
//
// What Markdown cannot say is left out of the content's form: a line break at a paragraph's end,
// bold, italic or strike-through on the blanks at the ends of its run (a delimiter there does not
// count), and a list number beyond nine digits.
import { Node as CommonmarkNode, Parser as CommonmarkParser } from "commonmark";
import MarkdownIt, { type Token } from "markdown-it";
import type { JSONContent } from "@tiptap/core";

export type Inline =
  { text: string; marks: string[] } | { lineBreak: true } | { image: string; alt: string };

export type Block =
  | { type: "paragraph"; inline: Inline[] }
  | { type: "heading"; level: number; inline: Inline[] }
  | { type: "blockquote"; blocks: Block[] }
  | { type: "codeBlock"; text: string }
  | { type: "horizontalRule" }
  | { type: "image"; src: string; alt: string }
  | { type: "list"; kind: "bullet" | "ordered" | "task"; start: number; items: ListItem[] }
  | { type: "table"; rows: Inline[][][] }
  | { type: "unreadable"; what: string };

export interface ListItem {
  checked?: boolean;
  blocks: Block[];
}

const reader = new MarkdownIt({ html: true });

/** An address as the reader writes it into a link, to compare with what it read. */
const readAddress = (address: string) => reader.normalizeLink(address);

// The marks the Markdown writer keeps; the others (underline, styles, highlight, sub- and
// superscript) have no Markdown form.
const KEPT_MARKS = new Set(["bold", "italic", "strike", "code"]);
const EMPHASIS = ["bold", "italic", "strike"];
const LARGEST_LIST_NUMBER = 999_999_999;

/** The structure of a content JSON, as its Markdown should read. */
export function contentStructure(doc: JSONContent): Block[] {
  return (doc.content ?? []).flatMap(contentBlock);
}

function contentBlock(node: JSONContent): Block[] {
  const children = () => (node.content ?? []).flatMap(contentBlock);
  switch (node.type) {
    case "paragraph": {
      const inline = contentInline(node.content, false);
      return inline.length ? [{ type: "paragraph", inline }] : [];
    }
    case "heading":
      return [
        {
          type: "heading",
          level: Number(node.attrs?.level) || 1,
          // A heading holds one line: a line break is read as a blank.
          inline: contentInline(node.content, true),
        },
      ];
    case "blockquote":
      return [{ type: "blockquote", blocks: children() }];
    case "codeBlock": {
      const text = (node.content ?? []).map((c) => c.text ?? "").join("");
      return [{ type: "codeBlock", text: codeAsShown(text) }];
    }
    case "horizontalRule":
      return [{ type: "horizontalRule" }];
    case "image":
      return [{ type: "image", src: readAddress(imageSrc(node)), alt: imageAlt(node) }];
    case "bulletList":
    case "orderedList":
    case "taskList":
      return [
        {
          type: "list",
          kind:
            node.type === "bulletList" ? "bullet" : node.type === "taskList" ? "task" : "ordered",
          start: node.type === "orderedList" ? listStart(node.attrs?.start) : 1,
          items: (node.content ?? []).map((item) => ({
            ...(node.type === "taskList" ? { checked: Boolean(item.attrs?.checked) } : {}),
            blocks: (item.content ?? []).flatMap(contentBlock),
          })),
        },
      ];
    case "table": {
      const rows = tableGrid(node.content ?? []);
      const width = Math.max(0, ...rows.map((cells) => cells.length));
      return rows.length
        ? [{ type: "table", rows: rows.map((cells) => padCells(cells, width)) }]
        : [];
    }
    default:
      return children();
  }
}

function listStart(start: unknown): number {
  return Math.min(Math.max(Math.trunc(Number(start)) || 1, 1), LARGEST_LIST_NUMBER);
}

function imageSrc(node: JSONContent): string {
  return String(node.attrs?.src ?? "");
}

// An alt text is one line: a line break in it reads as a blank.
function imageAlt(node: JSONContent): string {
  return String(node.attrs?.alt).replace(/\r\n?|\n/g, " ");
}

// Code as Markdown can hold it: a carriage return and a line feed as a line feed, a carriage
// return alone as a blank (code has no character references).
function codeAsShown(text: string): string {
  return text.replace(/\r\n/g, "\n").replace(/\r/g, " ");
}

// A cell holds one line: the text of its blocks one after the other, a blank between.
function cellInline(cell: JSONContent): Inline[] {
  const pieces: Inline[][] = [];
  const collect = (node: JSONContent) => {
    if (node.type === "image") {
      pieces.push([{ image: readAddress(imageSrc(node)), alt: imageAlt(node) }]);
    } else if (node.content?.some((child) => child.type === "text" || child.type === "hardBreak")) {
      const inline = contentInline(node.content, true);
      if (inline.length) pieces.push(inline);
    } else {
      (node.content ?? []).forEach(collect);
    }
  };
  (cell.content ?? []).forEach(collect);
  return breaksAsBlanks(
    pieces.flatMap((piece, i) => (i ? [{ lineBreak: true }, ...piece] : piece)),
  );
}

function breaksAsBlanks(pieces: Inline[]): Inline[] {
  return mergeText(
    pieces.map((piece) => ("lineBreak" in piece ? { text: " ", marks: [] } : piece)),
  );
}

function padCells(cells: Inline[][], width: number): Inline[][] {
  return Array.from({ length: width }, (_, i) => cells[i] ?? []);
}

/**
 * The rows' cells in the columns the editor shows them in: a merged cell's text in the first
 * place it covers and nothing in the others, each cell in the first place of its row that no cell
 * above reaches into.
 */
function tableGrid(rows: JSONContent[]): Inline[][][] {
  const taken = rows.map(() => new Set<number>());
  return rows.map((row, r) => {
    const cells: Inline[][] = [];
    let column = 0;
    for (const cell of row.content ?? []) {
      while (taken[r]!.has(column)) column++;
      const columns = Math.max(1, Number(cell.attrs?.colspan) || 1);
      const below = Math.max(1, Number(cell.attrs?.rowspan) || 1);
      for (let reached = r; reached < Math.min(r + below, rows.length); reached++) {
        for (let c = column; c < column + columns; c++) taken[reached]!.add(c);
      }
      cells[column] = cellInline(cell);
      column += columns;
    }
    const width = Math.max(cells.length, ...[...taken[r]!].map((c) => c + 1));
    return Array.from({ length: width }, (_, c) => cells[c] ?? []);
  });
}

type Atom = { char: string; marks: string[] } | { lineBreak: true };

/** Inline content as it can read back, on one line (`oneLine`, a line break as a blank) or not. */
function contentInline(nodes: JSONContent[] | undefined, oneLine: boolean): Inline[] {
  const atoms = (nodes ?? []).flatMap((node): Atom[] => {
    if (node.type === "hardBreak")
      return [oneLine ? { char: " ", marks: [] } : { lineBreak: true }];
    if (node.type !== "text" || !node.text) return [];
    const marks = (node.marks ?? []).flatMap((mark) => {
      if (mark.type === "link") return [`link ${readAddress(String(mark.attrs?.href))}`];
      return KEPT_MARKS.has(mark.type) ? [mark.type] : [];
    });
    const text = marks.includes("code") ? codeAsShown(node.text) : node.text;
    return [...text.replace(/\r\n/g, "\n")].map((char): Atom => {
      if (char !== "\n") return { char, marks };
      // The editor shows a line feed inside a text as a line break; on a line of its own, as a
      // blank.
      return oneLine ? { char: " ", marks } : { lineBreak: true };
    });
  });
  while (atoms.length && "lineBreak" in atoms[atoms.length - 1]!) atoms.pop();
  for (const mark of EMPHASIS) withoutEdgeBlanks(atoms, mark);
  return mergeText(
    atoms.map((atom) => ("char" in atom ? { text: atom.char, marks: atom.marks } : atom)),
  );
}

/**
 * Takes `mark` off the blanks (outside code) at the ends of each of its runs; a line break is in
 * a run when the characters on both sides of it are.
 */
function withoutEdgeBlanks(atoms: Atom[], mark: string): void {
  const nearest = (from: number, step: number) => {
    for (let i = from + step; i >= 0 && i < atoms.length; i += step) {
      const atom = atoms[i]!;
      if ("char" in atom) return atom.marks.includes(mark);
    }
    return false;
  };
  const inRun = atoms.map((atom, i) =>
    "char" in atom ? atom.marks.includes(mark) : nearest(i, -1) && nearest(i, 1),
  );
  const blank = (atom: Atom) =>
    !("char" in atom) || (!atom.marks.includes("code") && /^[\s\p{Zs}]$/u.test(atom.char));
  const unmark = (i: number) => {
    const atom = atoms[i]!;
    if ("char" in atom) atoms[i] = { char: atom.char, marks: atom.marks.filter((m) => m !== mark) };
  };
  for (let start = 0; start < atoms.length;) {
    if (!inRun[start]) {
      start++;
      continue;
    }
    let end = start;
    while (end < atoms.length && inRun[end]) end++;
    let first = start;
    let last = end - 1;
    while (first <= last && blank(atoms[first]!)) unmark(first++);
    while (last >= first && blank(atoms[last]!)) unmark(last--);
    start = end;
  }
}

/** Neighbouring text with the same marks as one piece, marks in one order. */
function mergeText(pieces: Inline[]): Inline[] {
  const out: Inline[] = [];
  for (const piece of pieces) {
    if (!("text" in piece)) {
      out.push(piece);
      continue;
    }
    if (piece.text === "") continue;
    const marks = [...piece.marks].sort();
    const last = out[out.length - 1];
    if (last && "text" in last && last.marks.join("\n") === marks.join("\n")) {
      last.text += piece.text;
    } else {
      out.push({ text: piece.text, marks });
    }
  }
  return out;
}

export type Reader = "markdown-it" | "commonmark.js";

/** The structure of Markdown as a reader reads it. */
export function markdownStructure(markdown: string, by: Reader = "markdown-it"): Block[] {
  if (by === "commonmark.js") return commonmarkBlocks(commonmark.parse(markdown));
  const tokens = reader.parse(markdown, {});
  const [blocks] = readBlocks(tokens, 0, null);
  return blocks;
}

// Reads blocks from `tokens[start]` until the closing token of type `until`; answers them and
// the index after that token.
function readBlocks(tokens: Token[], start: number, until: string | null): [Block[], number] {
  const blocks: Block[] = [];
  let i = start;
  while (i < tokens.length) {
    const token = tokens[i]!;
    if (token.type === until) return [blocks, i + 1];
    switch (token.type) {
      case "paragraph_open": {
        const inline = readInline(tokens[i + 1]!.children ?? []);
        const [only] = inline;
        if (inline.length === 1 && only && "image" in only) {
          blocks.push({ type: "image", src: only.image, alt: only.alt });
        } else if (inline.length) {
          blocks.push({ type: "paragraph", inline });
        }
        i += 3;
        break;
      }
      case "heading_open":
        blocks.push({
          type: "heading",
          level: Number(token.tag.slice(1)),
          inline: readInline(tokens[i + 1]!.children ?? []),
        });
        i += 3;
        break;
      case "blockquote_open": {
        const [inner, next] = readBlocks(tokens, i + 1, "blockquote_close");
        blocks.push({ type: "blockquote", blocks: inner });
        i = next;
        break;
      }
      case "fence":
        blocks.push({ type: "codeBlock", text: token.content.replace(/\n$/, "") });
        i += 1;
        break;
      case "hr":
        blocks.push({ type: "horizontalRule" });
        i += 1;
        break;
      case "bullet_list_open":
      case "ordered_list_open": {
        const [list, next] = readList(tokens, i);
        blocks.push(list);
        i = next;
        break;
      }
      case "table_open": {
        const [table, next] = readTable(tokens, i + 1);
        blocks.push(table);
        i = next;
        break;
      }
      default:
        blocks.push({ type: "unreadable", what: `${token.type}: ${token.content}` });
        i += 1;
    }
  }
  return [blocks, i];
}

// A checkbox where a list item's own text begins, as task lists write it; the writer puts a
// backslash before a "[" of the user's text, so this is only ever the writer's checkbox.
const CHECKBOX = /^\[([ x])\](?:[ \t]|$)/;

function readList(tokens: Token[], start: number): [Block, number] {
  const open = tokens[start]!;
  const ordered = open.type === "ordered_list_open";
  const close = ordered ? "ordered_list_close" : "bullet_list_close";
  const items: ListItem[] = [];
  let i = start + 1;
  let tasks = 0;
  while (tokens[i]!.type !== close) {
    // The raw text of the item's first paragraph, before escapes are read.
    const firstInline = tokens[i + 1]?.type === "paragraph_open" ? tokens[i + 2] : undefined;
    const checkbox = firstInline ? CHECKBOX.exec(firstInline.content) : null;
    if (checkbox && firstInline) {
      tasks++;
      stripCheckbox(firstInline);
    }
    const [blocks, next] = readBlocks(tokens, i + 1, "list_item_close");
    items.push(checkbox ? { checked: checkbox[1] === "x", blocks } : { blocks });
    i = next;
  }
  const kind = ordered ? "ordered" : tasks === 0 ? "bullet" : "task";
  const list: Block = { type: "list", kind, start: Number(attribute(open, "start") || 1), items };
  if (!ordered && tasks > 0 && tasks < items.length) {
    return [{ type: "unreadable", what: "a list of tasks and bullets" }, i + 1];
  }
  return [list, i + 1];
}

function stripCheckbox(inline: Token): void {
  const first = inline.children?.[0];
  if (first?.type === "text") first.content = first.content.replace(/^\[[ x]\][ \t]?/, "");
}

function readTable(tokens: Token[], start: number): [Block, number] {
  const rows: Inline[][][] = [];
  let cells: Inline[][] = [];
  let i = start;
  for (; tokens[i]!.type !== "table_close"; i++) {
    const token = tokens[i]!;
    if (token.type === "tr_open") cells = [];
    if (token.type === "tr_close") rows.push(cells);
    if (token.type === "inline") cells.push(readInline(token.children ?? []));
  }
  return [{ type: "table", rows }, i + 1];
}

function attribute(token: Token, name: string): string {
  return String(token.attrGet(name) ?? "");
}

const OPENING: Record<string, (token: Token) => string> = {
  strong_open: () => "bold",
  em_open: () => "italic",
  s_open: () => "strike",
  link_open: (token) => `link ${attribute(token, "href")}`,
};
const CLOSING: Record<string, string> = {
  strong_close: "bold",
  em_close: "italic",
  s_close: "strike",
  link_close: "link ",
};

function readInline(tokens: Token[]): Inline[] {
  const pieces: Inline[] = [];
  const marks: string[] = [];
  for (const token of tokens) {
    const open = OPENING[token.type];
    const close = CLOSING[token.type];
    if (open) marks.push(open(token));
    else if (close)
      marks.splice(
        marks.findLastIndex((mark) => mark.startsWith(close)),
        1,
      );
    else if (token.type === "text") pieces.push({ text: token.content, marks: [...marks] });
    else if (token.type === "code_inline") {
      pieces.push({ text: token.content, marks: [...marks, "code"] });
    } else if (token.type === "hardbreak") pieces.push({ lineBreak: true });
    else if (token.type === "image") {
      const alt = (token.children ?? []).map((child) => child.content).join("");
      pieces.push({ image: attribute(token, "src"), alt });
    } else pieces.push({ text: `[${token.type}: ${token.content}]`, marks: ["unreadable"] });
  }
  return mergeText(pieces);
}

// ---- commonmark.js ----

// The parts of commonmark.js's parser that its typings leave out: the inline parser, through
// which every paragraph passes with its text as written (the markers of what holds it taken off),
// and that text on the node.
interface InlineParser {
  parse(this: InlineParser, block: CommonmarkNode): void;
}
type WithSource = CommonmarkNode & { _string_content: string | null };

const commonmark = new CommonmarkParser();
const inlineParser = (commonmark as unknown as { inlineParser: InlineParser }).inlineParser;
const parseInline = inlineParser.parse;
const paragraphSource = new WeakMap<CommonmarkNode, string>();
inlineParser.parse = function (this: InlineParser, block: CommonmarkNode) {
  if (block.type === "paragraph") {
    paragraphSource.set(block, (block as WithSource)._string_content ?? "");
  }
  parseInline.call(this, block);
};

/** Text read as the inline content of a paragraph, whatever block it would begin. */
function commonmarkInlineOf(text: string): CommonmarkNode {
  const node = new CommonmarkNode("paragraph") as WithSource;
  node._string_content = text;
  parseInline.call(inlineParser, node);
  return node;
}

function* childrenOf(node: CommonmarkNode): Generator<CommonmarkNode> {
  for (let child = node.firstChild; child; child = child.next) yield child;
}

function commonmarkBlocks(parent: CommonmarkNode): Block[] {
  const blocks: Block[] = [];
  for (const node of childrenOf(parent)) {
    switch (node.type) {
      case "paragraph": {
        const table = commonmarkTable(paragraphSource.get(node) ?? "");
        if (table) {
          blocks.push(table);
          break;
        }
        const inline = commonmarkInline(node, []);
        const [only] = inline;
        if (inline.length === 1 && only && "image" in only) {
          blocks.push({ type: "image", src: only.image, alt: only.alt });
        } else if (inline.length) {
          blocks.push({ type: "paragraph", inline });
        }
        break;
      }
      case "heading":
        blocks.push({ type: "heading", level: node.level, inline: commonmarkInline(node, []) });
        break;
      case "block_quote":
        blocks.push({ type: "blockquote", blocks: commonmarkBlocks(node) });
        break;
      case "code_block":
        // An indented code block has no info string, a fenced one at least an empty one.
        blocks.push(
          node.info === null
            ? { type: "unreadable", what: `indented code: ${node.literal}` }
            : { type: "codeBlock", text: (node.literal ?? "").replace(/\n$/, "") },
        );
        break;
      case "thematic_break":
        blocks.push({ type: "horizontalRule" });
        break;
      case "list":
        blocks.push(commonmarkList(node));
        break;
      default:
        blocks.push({ type: "unreadable", what: `${node.type}: ${node.literal}` });
    }
  }
  return blocks;
}

function commonmarkList(list: CommonmarkNode): Block {
  const ordered = list.listType === "ordered";
  let tasks = 0;
  const items = [...childrenOf(list)].map((item): ListItem => {
    const first = item.firstChild;
    const source = first?.type === "paragraph" ? (paragraphSource.get(first) ?? "") : "";
    const checkbox = CHECKBOX.exec(source.trim());
    const blocks = commonmarkBlocks(item);
    if (!checkbox) return { blocks };
    tasks++;
    const [head] = blocks;
    if (head?.type === "paragraph") {
      const [text, ...rest] = head.inline;
      if (text && "text" in text) text.text = text.text.replace(/^\[[ x]\][ \t]?/, "");
      head.inline = mergeText(text ? [text, ...rest] : rest);
      if (!head.inline.length) blocks.shift();
    }
    return { checked: checkbox[1] === "x", blocks };
  });
  if (!ordered && tasks > 0 && tasks < items.length) {
    return { type: "unreadable", what: "a list of tasks and bullets" };
  }
  const kind = ordered ? "ordered" : tasks === 0 ? "bullet" : "task";
  return { type: "list", kind, start: ordered ? (list.listStart ?? 1) : 1, items };
}

function commonmarkInline(parent: CommonmarkNode, marks: string[]): Inline[] {
  const pieces: Inline[] = [];
  for (const node of childrenOf(parent)) {
    const inner = (mark: string) => pieces.push(...commonmarkInline(node, [...marks, mark]));
    switch (node.type) {
      case "text":
        pieces.push({ text: node.literal ?? "", marks: [...marks] });
        break;
      case "code":
        pieces.push({ text: node.literal ?? "", marks: [...marks, "code"] });
        break;
      case "linebreak":
        pieces.push({ lineBreak: true });
        break;
      case "emph":
        inner("italic");
        break;
      case "strong":
        inner("bold");
        break;
      case "link":
        inner(`link ${node.destination ?? ""}`);
        break;
      case "image":
        pieces.push({ image: node.destination ?? "", alt: plainText(node) });
        break;
      default:
        pieces.push({ text: `[${node.type}: ${node.literal}]`, marks: ["unreadable"] });
    }
  }
  return mergeText(pieces);
}

/** An image's description as its alt text: the text of everything in it. */
function plainText(node: CommonmarkNode): string {
  return [...childrenOf(node)]
    .map((child) => {
      if (child.type === "softbreak" || child.type === "linebreak") return "\n";
      return child.isContainer ? plainText(child) : (child.literal ?? "");
    })
    .join("");
}

// GFM's table: a header row, a row of hyphen cells as wide as the header, then the body rows,
// each made as wide as the header; cells are split at each "|" without a backslash before it, and
// "\|" stands for "|" inside a cell.
const DELIMITER_ROW = /^\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;

function commonmarkTable(source: string): Block | null {
  const lines = source.replace(/\n$/, "").split("\n");
  if (lines.length < 2 || !DELIMITER_ROW.test(lines[1]!)) return null;
  const width = tableCells(lines[1]!).length;
  const [header, ...body] = [lines[0]!, ...lines.slice(2)].map(tableCells);
  if (header!.length !== width) return null;
  const rows = [header!, ...body].map((cells) =>
    Array.from({ length: width }, (_, i) =>
      commonmarkInline(commonmarkInlineOf(cells[i] ?? ""), []),
    ),
  );
  return { type: "table", rows };
}

function tableCells(line: string): string[] {
  let row = line.trim();
  if (row.startsWith("|")) row = row.slice(1);
  if (row.endsWith("|") && !row.endsWith("\\|")) row = row.slice(0, -1);
  const cells: string[] = [];
  let cell = "";
  for (let i = 0; i < row.length; i++) {
    if (row[i] === "\\" && row[i + 1] === "|") {
      cell += "|";
      i++;
    } else if (row[i] === "|") {
      cells.push(cell.trim());
      cell = "";
    } else {
      cell += row[i];
    }
  }
  return [...cells, cell.trim()];
}
