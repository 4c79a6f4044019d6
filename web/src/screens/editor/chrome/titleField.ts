// How wide the title field is drawn: wide characters (from U+2E80 up: the CJK scripts, Hangul,
// full-width forms) take two character widths, every other code point one.

export function titleFieldWidth(text: string): number {
  let width = 0;
  for (const char of text) width += (char.codePointAt(0) as number) >= 0x2e80 ? 2 : 1;
  return width;
}

/** The field's width in character widths: at least 8 and at most 56, plus 2 for the padding. */
export function titleFieldColumns(text: string): number {
  return Math.min(Math.max(titleFieldWidth(text), 8), 56) + 2;
}
