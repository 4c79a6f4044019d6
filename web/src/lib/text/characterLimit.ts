// A field's length limit counted in characters (whole code points), as the store counts them.
// The browser's own `maxLength` counts UTF-16 units, so an emoji costs two: a title of 150 emoji
// would be cut to 100, and one already longer than 200 units would make the form refuse to send
// without saying why.
import { cutCharacters } from "./cutCharacters";

/** The longest document title the store keeps, in characters. */
export const TITLE_MAX_CHARACTERS = 200;

export function characterCount(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

export interface FittedEdit {
  value: string;
  /** Where the caret belongs: after what was kept of the typed or pasted text (-1: it fit). */
  caret: number;
}

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/**
 * The field's text after an edit from `previous` to `next` with at most `limit` characters: as
 * with `maxLength`, what the edit put in is cut to the room left, and the text around it stays.
 */
export function fitEdit(previous: string, next: string, limit: number): FittedEdit {
  if (characterCount(next) <= limit) return { value: next, caret: -1 };
  const shorter = Math.min(previous.length, next.length);
  let head = 0;
  while (head < shorter && previous[head] === next[head]) head++;
  if (head > 0 && isHigh(next.charCodeAt(head - 1))) head--;
  let tail = 0;
  while (
    tail < shorter - head &&
    previous[previous.length - 1 - tail] === next[next.length - 1 - tail]
  ) {
    tail++;
  }
  if (tail > 0 && isLow(next.charCodeAt(next.length - tail))) tail--;
  const before = next.slice(0, head);
  const after = next.slice(next.length - tail);
  const room = limit - characterCount(before) - characterCount(after);
  if (room < 0) {
    const value = cutCharacters(next, limit);
    return { value, caret: value.length };
  }
  const kept = cutCharacters(next.slice(head, next.length - tail), room);
  return { value: before + kept + after, caret: before.length + kept.length };
}

/**
 * The value to keep after an input event on `input`, whose text was `previous`: when the edit
 * went past `limit` characters, the field is set to the fitted text with the caret after it.
 */
export function takeLimitedInput(input: HTMLInputElement, previous: string, limit: number): string {
  const fitted = fitEdit(previous, input.value, limit);
  if (fitted.value !== input.value) {
    input.value = fitted.value;
    input.setSelectionRange(fitted.caret, fitted.caret);
  }
  return fitted.value;
}
