// Text, marks and block structure of a document in one plain form, read either from the content
// JSON or, through a real CommonMark reader (with the table and strike-through extensions), from
// Markdown, so that a test can tell whether the Markdown reads back as the document. Raw HTML,
// indented code and soft line breaks have no counterpart in the content model and come out as
// blocks and text of their own, which no document has.
//
// What Markdown cannot say is left out of the content's form: a line break at a paragraph's end,
// bold, italic or strike-through on the blanks at the ends of its run (a delimiter there does not
// count), and a list number beyond nine digits.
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
    case "codeBlock":
      return [{ type: "codeBlock", text: (node.content ?? []).map((c) => c.text ?? "").join("") }];
    case "horizontalRule":
      return [{ type: "horizontalRule" }];
    case "image":
      return [{ type: "image", src: readAddress(imageSrc(node)), alt: String(node.attrs?.alt) }];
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
      const rows = (node.content ?? []).map((row) => (row.content ?? []).map(cellInline));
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

// A cell holds one line: the text of its blocks one after the other, a blank between.
function cellInline(cell: JSONContent): Inline[] {
  const pieces: Inline[][] = [];
  const collect = (node: JSONContent) => {
    if (node.type === "image") {
      pieces.push([{ image: readAddress(imageSrc(node)), alt: String(node.attrs?.alt) }]);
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
    return [...node.text].map((char) => ({ char, marks }));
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

/** The structure of Markdown as the reader reads it. */
export function markdownStructure(markdown: string): Block[] {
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
