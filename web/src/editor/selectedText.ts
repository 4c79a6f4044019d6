// The selected text as the find bar and comments take it: blocks joined by a blank, cut to a
// number of whole characters.
import type { Editor } from "@tiptap/core";
import { cutCharacters } from "../lib/text/cutCharacters";

/** The selection's text, blocks joined by " ", cut to `limit` characters; "" when empty. */
export function selectedText(editor: Editor, limit: number): string {
  const { from, to, empty } = editor.state.selection;
  if (empty) return "";
  return cutCharacters(editor.state.doc.textBetween(from, to, " "), limit);
}
