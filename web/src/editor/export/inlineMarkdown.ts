// Inline content (text with marks, line breaks) as Markdown that a CommonMark reader reads back as
// the same text with the same bold, italic, strike-through, code and links.
//
// A reader takes "*", "_" and "~~" for emphasis only where its flanking rules let them open or
// close: an opening run must not be followed by a blank, and when it is followed by punctuation it
// must come after a blank or punctuation itself (and a closing run the other way round). So the
// writer puts the blanks at a run's edges outside its delimiters, and where a delimiter meets
// punctuation on its inner side and a letter on its outer side, it writes that letter as a
// character reference ("a*(x)*b" becomes "&#97;*(x)*&#98;"): the reference reads back as the
// same letter but ends in punctuation, so the delimiter opens or closes, and nothing needs to be
// widened or left as literal asterisks.
import type { JSONContent } from "@tiptap/core";

type Emphasis = "bold" | "italic" | "strike";
const EMPHASES: readonly Emphasis[] = ["bold", "italic", "strike"];

interface Marks {
  bold: boolean;
  italic: boolean;
  strike: boolean;
  code: boolean;
  /** The link's address; "" for none. */
  href: string;
}

/** One character (a whole code point) or a line break, with the marks it is written with. */
type Atom = { char: string; marks: Marks } | { char: null; marks: Marks };

/** How the writer writes a text character, a code span or a link's address. */
export interface InlineWriting {
  escapeText: (text: string) => string;
  codeSpan: (text: string) => string;
  address: (href: string) => string;
}

/**
 * The lines of inline content, each without its line break. With `breaksAsBlanks` (a heading or
 * a table cell, which hold one line) every line break is a blank and there is one line; else the
 * line breaks at the end, which a reader cannot show, are dropped.
 */
export function inlineLines(
  nodes: JSONContent[] | undefined,
  writing: InlineWriting,
  breaksAsBlanks = false,
): string[] {
  const atoms = inlineAtoms(nodes, breaksAsBlanks);
  if (!breaksAsBlanks) while (atoms.length && atoms[atoms.length - 1]!.char === null) atoms.pop();
  markBreaks(atoms);
  for (const emphasis of EMPHASES) trimRuns(atoms, emphasis);
  const tokens = nestedTokens(atoms, writing);
  chooseDelimiters(tokens);
  fixFlanking(tokens);
  return renderLines(tokens);
}

const NO_MARKS: Marks = { bold: false, italic: false, strike: false, code: false, href: "" };

function inlineAtoms(nodes: JSONContent[] | undefined, breaksAsBlanks: boolean): Atom[] {
  const atoms: Atom[] = [];
  for (const node of nodes ?? []) {
    if (node.type === "hardBreak") {
      atoms.push(breaksAsBlanks ? { char: " ", marks: NO_MARKS } : { char: null, marks: NO_MARKS });
    } else if (node.type === "text") {
      const marks = nodeMarks(node);
      // The editor's own input never puts a line feed or a carriage return into a text (Enter
      // makes a block, Shift+Enter a line break), but a text from elsewhere (another client, a
      // stored version, content JSON) can hold them. The editor shows a line feed, or a carriage
      // return and a line feed, as a line break, so it is written as one (a blank on a line of
      // its own); a carriage return alone shows as nothing and is left to the writing of
      // characters and code. Written raw, either would end the line and could begin a block.
      for (const char of (node.text ?? "").replace(/\r\n/g, "\n")) {
        if (char !== "\n") atoms.push({ char, marks });
        else atoms.push(breaksAsBlanks ? { char: " ", marks } : { char: null, marks: NO_MARKS });
      }
    }
  }
  return atoms;
}

function nodeMarks(node: JSONContent): Marks {
  const marks = { ...NO_MARKS };
  for (const mark of node.marks ?? []) {
    if (mark.type === "bold" || mark.type === "italic" || mark.type === "strike") {
      marks[mark.type] = true;
    } else if (mark.type === "code") {
      marks.code = true;
    } else if (mark.type === "link" && typeof mark.attrs?.href === "string") {
      marks.href = mark.attrs.href;
    }
  }
  return marks;
}

/**
 * A line break lies inside a bold, italic, struck or linked run when the characters on both
 * sides of it are in that run; it never lies inside code, which cannot hold a line break.
 */
function markBreaks(atoms: Atom[]): void {
  for (let i = 0; i < atoms.length; i++) {
    if (atoms[i]!.char !== null) continue;
    const before = nearestCharacter(atoms, i, -1);
    const after = nearestCharacter(atoms, i, 1);
    if (!before || !after) continue;
    atoms[i] = {
      char: null,
      marks: {
        bold: before.bold && after.bold,
        italic: before.italic && after.italic,
        strike: before.strike && after.strike,
        code: false,
        href: before.href === after.href ? before.href : "",
      },
    };
  }
}

function nearestCharacter(atoms: Atom[], from: number, step: 1 | -1): Marks | undefined {
  for (let i = from + step; i >= 0 && i < atoms.length; i += step) {
    if (atoms[i]!.char !== null) return atoms[i]!.marks;
  }
  return undefined;
}

// What some reader takes for white space: readers trim a line's ends as JavaScript does, and
// some take JavaScript's white space for the flanking rules too, which counts the line and
// paragraph separators, the vertical tab and the byte order mark. Such a character never stands
// at a delimiter's inner side or at a line's end unwritten.
const WHITE_SPACE = /^[\s\p{Zs}]$/u;
// White space beside a delimiter as CommonMark counts it: Unicode's space separators, tab, line
// feed, form feed and carriage return. Only this, or punctuation, is safe at a delimiter's outer
// side; any other character there (a line separator, say) is written as a character reference.
// The vertical tab is counted with them: the JavaScript readers take it for white space, and one
// of them reads its character reference as U+FFFD, so no other form of it reads back.
const FLANKING_WHITE_SPACE = /^[\t\n\v\f\r\p{Zs}]$/u;

/** A blank or a line break outside code: what may not stand at the inner side of a delimiter. */
function isBlank(atom: Atom): boolean {
  return atom.char === null || (!atom.marks.code && WHITE_SPACE.test(atom.char));
}

/** Takes `emphasis` off the blanks and line breaks at both ends of each of its runs. */
function trimRuns(atoms: Atom[], emphasis: Emphasis): void {
  const unmark = (i: number) => {
    atoms[i] = { char: atoms[i]!.char, marks: { ...atoms[i]!.marks, [emphasis]: false } } as Atom;
  };
  let i = 0;
  while (i < atoms.length) {
    if (!atoms[i]!.marks[emphasis]) {
      i++;
      continue;
    }
    let end = i;
    while (end < atoms.length && atoms[end]!.marks[emphasis]) end++;
    let first = i;
    let last = end - 1;
    while (first <= last && isBlank(atoms[first]!)) unmark(first++);
    while (last >= first && isBlank(atoms[last]!)) unmark(last--);
    i = end;
  }
}

// ---- Tokens: the Markdown in pieces, delimiters apart from the text they enclose ----

type SpanMark = Emphasis | "link";

interface Delimiter {
  kind: "open" | "close";
  mark: SpanMark;
  /** Ties an opening delimiter to its closing one. */
  span: number;
  text: string;
}

type Token =
  | { kind: "char"; char: string; text: string }
  | { kind: "code"; text: string }
  | { kind: "break"; text: "" }
  | Delimiter;

interface OpenSpan {
  mark: SpanMark;
  href: string;
  span: number;
}

function hasMark(marks: Marks, mark: SpanMark, href: string): boolean {
  return mark === "link" ? marks.href !== "" && marks.href === href : marks[mark];
}

/**
 * The atoms as tokens with every span well nested: at each atom the spans that it is not in are
 * closed (with those inside them), and the spans it begins are opened, the longest outermost so
 * that it is split the least. Code is innermost, one code span for characters of the same marks.
 */
function nestedTokens(atoms: Atom[], writing: InlineWriting): Token[] {
  const tokens: Token[] = [];
  const stack: OpenSpan[] = [];
  let spans = 0;
  const runEnd = (from: number, mark: SpanMark, href: string) => {
    let end = from;
    while (end < atoms.length && hasMark(atoms[end]!.marks, mark, href)) end++;
    return end;
  };
  let i = 0;
  while (i < atoms.length) {
    const atom = atoms[i]!;
    const keep = stack.findIndex((open) => !hasMark(atom.marks, open.mark, open.href));
    if (keep !== -1) {
      for (const open of stack.splice(keep).reverse()) {
        const text = open.mark === "link" ? `](${writing.address(open.href)})` : "";
        tokens.push({ kind: "close", mark: open.mark, span: open.span, text });
      }
    }
    const opening: OpenSpan[] = [];
    // A span never begins with a line break (a delimiter at a line's end cannot open): one that
    // goes on past it opens after it, as the break has no marks a reader could show.
    // On a tie the link is outermost, then strike, italic and bold.
    for (const mark of ["link", "strike", "italic", "bold"] as const) {
      const href = atom.marks.href;
      const begins = atom.char !== null && !stack.some((open) => open.mark === mark);
      if (begins && hasMark(atom.marks, mark, href)) {
        opening.push({ mark, href: mark === "link" ? href : "", span: spans++ });
      }
    }
    const ends = new Map(opening.map((open) => [open, runEnd(i, open.mark, open.href)]));
    opening.sort((a, b) => ends.get(b)! - ends.get(a)!);
    for (const open of opening) {
      stack.push(open);
      const text = open.mark === "link" ? "[" : "";
      tokens.push({ kind: "open", mark: open.mark, span: open.span, text });
    }
    if (atom.char === null) {
      tokens.push({ kind: "break", text: "" });
      i++;
    } else if (atom.marks.code) {
      let end = i;
      let code = "";
      while (
        end < atoms.length &&
        atoms[end]!.char !== null &&
        sameMarks(atoms[end]!.marks, atom.marks)
      ) {
        code += atoms[end]!.char;
        end++;
      }
      tokens.push({ kind: "code", text: writing.codeSpan(code) });
      i = end;
    } else {
      tokens.push({ kind: "char", char: atom.char, text: writing.escapeText(atom.char) });
      i++;
    }
  }
  for (const open of stack.reverse()) {
    const text = open.mark === "link" ? `](${writing.address(open.href)})` : "";
    tokens.push({ kind: "close", mark: open.mark, span: open.span, text });
  }
  escapeInContext(tokens);
  return tokens;
}

function sameMarks(a: Marks, b: Marks): boolean {
  return (
    a.bold === b.bold &&
    a.italic === b.italic &&
    a.strike === b.strike &&
    a.code === b.code &&
    a.href === b.href
  );
}

// An ampersand that a reader would take for the start of a character reference.
const ENTITY_START = /^&(?:#[0-9]{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]*;)/;

/**
 * What only the characters around it make markup: an ampersand that begins a character
 * reference, and a "!" just before a link's "[" (which would make the link an image).
 */
function escapeInContext(tokens: Token[]): void {
  tokens.forEach((token, i) => {
    if (token.kind !== "char") return;
    const next = tokens[i + 1];
    if (token.char === "!" && next?.kind === "open" && next.mark === "link") {
      token.text = "\\!";
    }
    if (token.char === "&") {
      let after = "";
      for (let j = i; j < tokens.length && tokens[j]!.kind === "char" && after.length < 12; j++) {
        after += (tokens[j] as { char: string }).char;
      }
      if (ENTITY_START.test(after)) token.text = "\\&";
    }
  });
}

/**
 * The delimiter of each emphasis span. Two runs of the same character side by side would read as
 * one run, so: bold "**", strike "~~", italic "*" — or "_" when it touches a bold delimiter,
 * except that bold and italic of exactly the same text share one run of three asterisks.
 */
function chooseDelimiters(tokens: Token[]): void {
  const closeAt = new Map<number, number>();
  tokens.forEach((token, i) => {
    if (token.kind === "close") closeAt.set(token.span, i);
  });
  const pairs: [number, number][] = [];
  tokens.forEach((token, i) => {
    if (token.kind === "open" && token.mark !== "link") pairs.push([i, closeAt.get(token.span)!]);
  });
  const delimiter = (i: number) => {
    const token = tokens[i];
    return token?.kind === "open" || token?.kind === "close" ? token : undefined;
  };
  const write = ([open, close]: [number, number], text: string) => {
    delimiter(open)!.text = text;
    delimiter(close)!.text = text;
  };
  const boldPair = (open: number, close: number) => {
    const [a, b] = [delimiter(open), delimiter(close)];
    return a?.kind === "open" && a.mark === "bold" && b?.kind === "close" && b.span === a.span;
  };
  for (const pair of pairs) {
    const mark = delimiter(pair[0])!.mark;
    if (mark !== "italic") write(pair, mark === "bold" ? "**" : "~~");
  }
  for (const [open, close] of pairs) {
    if (delimiter(open)!.mark !== "italic") continue;
    const beside = [open - 1, open + 1, close - 1, close + 1];
    if (boldPair(open - 1, close + 1) || boldPair(open + 1, close - 1)) {
      write([open, close], "");
      if (boldPair(open - 1, close + 1)) write([open - 1, close + 1], "***");
      else write([open + 1, close - 1], "***");
    } else if (beside.some((i) => delimiter(i)?.mark === "bold")) {
      write([open, close], "_");
    } else {
      write([open, close], "*");
    }
  }
}

// ---- Flanking ----

/** Punctuation as every reader takes it: ASCII punctuation and Unicode's punctuation classes. */
const PUNCTUATION = /^[!-/:-@[-`{-~\p{P}]$/u;
/** What a reader may take for punctuation: symbols too, as newer readers do. */
const MAYBE_PUNCTUATION = /^[!-/:-@[-`{-~\p{P}\p{S}]$/u;

/** A source character beside a delimiter (null at a line's edge) and the text token it is of. */
interface Neighbour {
  char: string | null;
  token?: { char: string; text: string };
}

/** The source character just before (`step` -1) or after (1) token `i`. */
function neighbour(tokens: Token[], i: number, step: 1 | -1): Neighbour {
  for (let j = i + step; j >= 0 && j < tokens.length; j += step) {
    const token = tokens[j]!;
    if (token.kind === "break") return { char: null };
    if (token.text === "") continue;
    const chars = [...token.text];
    const char = step === 1 ? chars[0]! : chars[chars.length - 1]!;
    return { char, token: token.kind === "char" ? token : undefined };
  }
  return { char: null };
}

const isSafeOutside = ({ char }: Neighbour) =>
  char === null || FLANKING_WHITE_SPACE.test(char) || PUNCTUATION.test(char);

/**
 * Makes every delimiter open or close where it stands. Its inner side may not be a blank: one
 * left there (where the nesting split a run) is written as a reference. When the inner side is
 * punctuation (or the delimiter is "_", which never opens or closes between letters), the outer
 * side must be a blank or punctuation, so a letter there is written as a reference. A reference
 * is punctuation on both of its sides, which can in turn need the delimiter beyond it handled,
 * hence the repeat.
 */
function fixFlanking(tokens: Token[]): void {
  let changed = true;
  while (changed) {
    changed = false;
    tokens.forEach((token, i) => {
      if ((token.kind !== "open" && token.kind !== "close") || token.mark === "link") return;
      if (token.text === "") return;
      const inward: 1 | -1 = token.kind === "open" ? 1 : -1;
      const inner = neighbour(tokens, i, inward);
      const outer = neighbour(tokens, i, inward === 1 ? -1 : 1);
      if (inner.token && WHITE_SPACE.test(inner.char!)) {
        // A blank inside a run that the nesting split (a bold run ending in the middle of a
        // struck one reopens the strike-through after it) is written as a reference.
        inner.token.text = reference(inner.token.char);
        changed = true;
        return;
      }
      const strict = token.text === "_" || MAYBE_PUNCTUATION.test(inner.char ?? "");
      if (!strict || isSafeOutside(outer) || !outer.token) return;
      outer.token.text = reference(outer.token.char);
      changed = true;
    });
  }
}

/** A character as a decimal character reference. */
function reference(char: string): string {
  return `&#${char.codePointAt(0)};`;
}

// ---- Lines ----

/**
 * The tokens as lines. A reader drops the blanks at a line's ends, so a blank there is written as
 * a character reference.
 */
function renderLines(tokens: Token[]): string[] {
  const lines: Token[][] = [[]];
  for (const token of tokens) {
    if (token.kind === "break") lines.push([]);
    else lines[lines.length - 1]!.push(token);
  }
  return lines.map((line) => {
    const written = line.filter((token) => token.text !== "");
    for (const edge of [written[0], written[written.length - 1]]) {
      if (edge?.kind === "char" && WHITE_SPACE.test(edge.char)) {
        edge.text = reference(edge.char);
      }
    }
    return line.map((token) => token.text).join("");
  });
}
