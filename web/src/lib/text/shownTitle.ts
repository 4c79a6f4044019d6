// A document title as the page shows it (the title field, the lists, the window title, the names
// of exported files). Titles come from the account service and from older stores as they were
// written: a control character would reach the window title as it is, and a directional override
// turns the rest of the line around, also around the words the page puts after it. Line breaks
// and tabs read as the blanks they stand for; a title past the store's length is cut to it.
import { TITLE_MAX_CHARACTERS } from "./characterLimit";
import { cutCharacters } from "./cutCharacters";

// C0 and C1 controls and DEL; the embeddings, overrides and isolates of the directional
// formatting characters.
const BLANK_CONTROLS = /[\t\n\v\f\r\u0085\u2028\u2029]/g;
const DROPPED = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/g;

/** The title with line breaks as blanks, other controls and overrides gone, at most 200 characters. */
export function shownTitle(title: string): string {
  const clean = title.replace(BLANK_CONTROLS, " ").replace(DROPPED, "");
  return cutCharacters(clean, TITLE_MAX_CHARACTERS);
}
