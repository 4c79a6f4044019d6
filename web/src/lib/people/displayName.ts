// How a person is named on screen. Names come from the account service and from other people's
// pages as those like them, so every name goes through the page's one cleaning of shown text.
import { cutCharacters } from "../text/cutCharacters";
import { shownText } from "../text/shownTitle";

/** Anyone the page draws: users, document owners, share members, comment authors. */
export interface Person {
  id?: unknown;
  name?: string | null;
  email?: string | null;
  profileImage?: string | null;
}

/**
 * The person's name as shown (`shownText`, blanks around it removed); else the part of the e-mail
 * address before "@", shown alike; else the fallback. A name of invisible characters only is none.
 */
export function displayName(person: Person | null | undefined, fallback = "?"): string {
  const name = shown(person?.name);
  if (name) return name;
  return shown(person?.email?.split("@")[0]) || fallback;
}

const shown = (text: string | null | undefined) =>
  typeof text === "string" ? shownText(text).trim() : "";

// Blanks, and the characters drawn as nothing that the cleaning keeps (joiners, variation
// selectors), before the first drawn character.
const LEADING_INVISIBLE = /^[\p{White_Space}\p{Default_Ignorable_Code_Point}]+/u;

/** The first drawn character (a whole code point) of the text, upper-cased; "?" for none. */
export function initialOf(text: string): string {
  const [first] = shownText(text).replace(LEADING_INVISIBLE, "");
  return first ? first.toUpperCase() : "?";
}

/**
 * The most characters of a name drawn where it must fit a line (the caret's label, "Editing with",
 * the presence circles' titles), its ellipsis included: a long full name still reads whole, and a
 * name of thousands of characters cannot stretch the page.
 */
export const SHOWN_NAME_CHARACTERS = 40;

/**
 * The name as `shownText` draws it, trimmed and cut to `SHOWN_NAME_CHARACTERS` whole characters,
 * "…" marking a cut; "" when nothing visible is left.
 */
export function shownName(name: string): string {
  const trimmed = shownText(name).trim();
  const cut = cutCharacters(trimmed, SHOWN_NAME_CHARACTERS);
  return cut === trimmed ? cut : `${cutCharacters(trimmed, SHOWN_NAME_CHARACTERS - 1)}…`;
}
