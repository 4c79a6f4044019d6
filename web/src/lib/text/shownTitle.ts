// Names and titles as the page shows them (the title field, the lists, the window title, the
// names of exported files, the upload dialogs, every person's name). They come from the account
// service, from other people's pages and from older stores as they were written: a control
// character would be drawn as a box or reach the window title as it is, a directional override
// turns the rest of the line around, also around the words and names the page puts after it, and
// a text of invisible characters only would show as a blank where "Untitled" or a fallback name
// belongs. Line breaks and tabs read as the blanks they stand for; a title past the store's
// length is cut to it.
import { TITLE_MAX_CHARACTERS } from "./characterLimit";
import { cutCharacters } from "./cutCharacters";

// Line breaks and tabs.
const BLANK_CONTROLS = /[\t\n\v\f\r\u0085\u2028\u2029]/g;
// C0 and C1 controls and DEL; the embeddings, overrides, isolates and marks of the directional
// formatting characters (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069); and the invisible
// characters that shape no text: the soft hyphen, the Hangul fillers, the zero-width space, the
// word joiner and the invisible operators with the deprecated format characters (U+2060–U+206F),
// and the byte order mark. The zero-width joiner and non-joiner and the variation selectors stay:
// they change how the characters around them are drawn (Indic and Persian letters, emoji).
const DROPPED =
  /[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u115f\u1160\u200b\u200e\u200f\u202a-\u202e\u2060-\u206f\u3164\ufeff\uffa0]/g;
// Something that is drawn: any character that is neither a blank nor one the fonts draw as nothing.
const VISIBLE = /[^\p{White_Space}\p{Default_Ignorable_Code_Point}]/u;

/**
 * Outside text as the page draws it on one line: line breaks and tabs as blanks, controls,
 * directional formatting and invisible fillers gone; "" when nothing visible is left, so the
 * caller's fallback ("Untitled", "Unnamed user") shows instead of a blank.
 */
export function shownText(text: string): string {
  return visibleOrNothing(text.replace(BLANK_CONTROLS, " ").replace(DROPPED, ""));
}

/** The title as `shownText` draws it, at most 200 characters; "" when nothing visible is left. */
export function shownTitle(title: string): string {
  // The visible part may lie past the cut.
  return visibleOrNothing(cutCharacters(shownText(title), TITLE_MAX_CHARACTERS));
}

function visibleOrNothing(text: string): string {
  return VISIBLE.test(text) ? text : "";
}
