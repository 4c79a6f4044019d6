// How a person is named on screen.
import { cutCharacters } from "../text/cutCharacters";

/** Anyone the page draws: users, document owners, share members, comment authors. */
export interface Person {
  id?: unknown;
  name?: string | null;
  email?: string | null;
  profileImage?: string | null;
}

export function displayName(person: Person | null | undefined, fallback = "?"): string {
  const name = person?.name?.trim();
  if (name) return name;
  const local = person?.email?.split("@")[0];
  return local || fallback;
}

/** The first character (a whole code point) of the trimmed text, upper-cased; "?" for none. */
export function initialOf(text: string): string {
  const [first] = text.trim();
  return first ? first.toUpperCase() : "?";
}

/**
 * The most characters of a name drawn where it must fit a line (the caret's label, "Editing with",
 * the presence circles' titles), its ellipsis included: a long full name still reads whole, and a
 * name of thousands of characters cannot stretch the page.
 */
export const SHOWN_NAME_CHARACTERS = 40;

/** The name trimmed and cut to `SHOWN_NAME_CHARACTERS` whole characters, "…" marking a cut. */
export function shownName(name: string): string {
  const trimmed = name.trim();
  const cut = cutCharacters(trimmed, SHOWN_NAME_CHARACTERS);
  return cut === trimmed ? cut : `${cutCharacters(trimmed, SHOWN_NAME_CHARACTERS - 1)}…`;
}
