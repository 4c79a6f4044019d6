// What each attribute of the content may hold: the values the editor itself writes, and nothing
// else. Content also arrives from outside the editor's own input (another page through the shared
// document, a stored version, a template, the assistant, pasted HTML), and any attribute that
// reaches the page is drawn: a link's class could cover the window, a code block's language
// becomes a class too. One table serves every way in: the extensions' parse and render rules,
// the state guard (attributeGuard.ts) and `sanitizeContentJson`.
import { safeImageSrc, safeLinkHref } from "./safeAddresses";
import { pickFontFamily, pickFontSize, pickHighlightColor, pickTextColor } from "./textStyles";

export const HEADING_LEVELS = [1, 2, 3, 4] as const;
export type HeadingLevel = (typeof HEADING_LEVELS)[number];
export const TEXT_ALIGNMENTS = ["left", "center", "right", "justify"] as const;

/** Every link opens outside the page, without opener or referrer. */
export const LINK_TARGET = "_blank";
export const LINK_REL = "noopener noreferrer nofollow";

/** HTML's own limits on a cell's spans: a table counts its cells by them. */
export const MAX_COLUMN_SPAN = 1000;
export const MAX_ROW_SPAN = 65_534;
/** The widest image or column the editor keeps, in pixels. */
export const MAX_SIZE_PX = 10_000;

const CELL_ALIGNMENTS = ["left", "center", "right"];
const LIST_TYPES = ["1", "a", "A", "i", "I"];
const CODE_LANGUAGE = /^[A-Za-z0-9+#._-]{1,32}$/;

type Rule = (value: unknown) => unknown;
export type Attrs = Readonly<Record<string, unknown>>;

/** A whole number read from a number or a numeric text, or NaN. */
export function wholeNumber(value: unknown): number {
  const number =
    typeof value === "number"
      ? value
      : typeof value === "string" && value.trim() !== ""
        ? Number(value)
        : NaN;
  return Number.isFinite(number) ? Math.trunc(number) : NaN;
}

/** A heading level clamped to the offered ones; 1 for anything that is not a number. */
export function headingLevel(value: unknown): HeadingLevel {
  const level = wholeNumber(value);
  if (Number.isNaN(level) || level < 1) return 1;
  return Math.min(level, Math.max(...HEADING_LEVELS)) as HeadingLevel;
}

/** A table cell's column or row span: a whole number from 1 to `max`. */
export function tableSpan(value: unknown, max = MAX_COLUMN_SPAN): number {
  const span = wholeNumber(value);
  return Number.isNaN(span) ? 1 : Math.min(Math.max(span, 1), max);
}

const oneOf =
  (list: readonly unknown[]): Rule =>
  (value) =>
    list.includes(value) ? value : null;

const text: Rule = (value) => (typeof value === "string" ? value : null);

const size: Rule = (value) => {
  const pixels = wholeNumber(value);
  return Number.isNaN(pixels) || pixels < 1 ? null : Math.min(pixels, MAX_SIZE_PX);
};

/** Column widths as the column resizing writes them: one per spanned column, 0 for unset. */
const columnWidths: Rule = (value) => {
  if (!Array.isArray(value) || value.length === 0 || value.length > MAX_COLUMN_SPAN) return null;
  return value.map((width) => {
    const pixels = wholeNumber(width);
    return Number.isNaN(pixels) || pixels < 0 ? 0 : Math.min(pixels, MAX_SIZE_PX);
  });
};

const listStart: Rule = (value) => {
  const start = wholeNumber(value);
  return Number.isNaN(start) ? 1 : start;
};

const codeLanguage: Rule = (value) =>
  typeof value === "string" && CODE_LANGUAGE.test(value) ? value : null;

const alignment = oneOf(TEXT_ALIGNMENTS);

const CELL = {
  colspan: (value: unknown) => tableSpan(value),
  rowspan: (value: unknown) => tableSpan(value, MAX_ROW_SPAN),
  colwidth: columnWidths,
  align: oneOf(CELL_ALIGNMENTS),
};

// Node and mark type names do not overlap, so one table holds both.
const RULES: Readonly<Record<string, Readonly<Record<string, Rule>>>> = {
  paragraph: { textAlign: alignment },
  heading: { level: headingLevel, textAlign: alignment },
  orderedList: { start: listStart, type: oneOf(LIST_TYPES) },
  taskItem: { checked: (value) => value === true },
  codeBlock: { language: codeLanguage },
  image: { src: safeImageSrc, alt: text, title: text, width: size, height: size },
  tableCell: CELL,
  tableHeader: CELL,
  link: {
    href: safeLinkHref,
    target: () => LINK_TARGET,
    rel: () => LINK_REL,
    class: () => null,
    title: text,
  },
  textStyle: { color: pickTextColor, fontFamily: pickFontFamily, fontSize: pickFontSize },
  highlight: { color: pickHighlightColor },
};

/** Types that mean nothing once all of these are refused: they are dropped. */
const NEEDED: Readonly<Record<string, readonly string[]>> = {
  image: ["src"],
  link: ["href"],
  textStyle: ["color", "fontFamily", "fontSize"],
};

/** The rule of one attribute of a node or mark type, if it has one. */
export function attributeRule(type: string, name: string): Rule | undefined {
  return Object.hasOwn(RULES, type) && Object.hasOwn(RULES[type]!, name)
    ? RULES[type]![name]
    : undefined;
}

function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  return (
    Array.isArray(a) &&
    Array.isArray(b) &&
    a.length === b.length &&
    a.every((entry, index) => Object.is(entry, b[index]))
  );
}

/**
 * The attributes of a node or mark of `type` with every ruled one checked: the very same object
 * when nothing changes, a copy when something does, and null when the node or mark means nothing
 * without a value that was refused (an image without an address, a link without a target).
 */
export function checkedAttrs(type: string, attrs: Attrs): Attrs | null {
  if (!Object.hasOwn(RULES, type)) return attrs;
  const rules = RULES[type]!;
  let checked: Record<string, unknown> | null = null;
  for (const [name, rule] of Object.entries(rules)) {
    const value = rule(attrs[name]);
    // An attribute left out is unset: the node or mark takes its default.
    if (same(value, attrs[name]) || (value === null && attrs[name] === undefined)) continue;
    checked ??= { ...attrs };
    checked[name] = value;
  }
  const result = checked ?? attrs;
  const needed = Object.hasOwn(NEEDED, type) ? NEEDED[type]! : [];
  if (
    needed.length > 0 &&
    needed.every((name) => result[name] === null || result[name] === undefined)
  )
    return null;
  return result;
}
