// Find and replace: the `searchHighlight` extension marks every match of the current term in the
// document, and the search commands move through the matches and replace them. The matches live
// in the extension's storage; they are computed again only when the term, the case option or the
// document changes, and other transactions just map the decorations.
import { Extension, type Editor } from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

export const SEARCH_REFRESH_META = "searchHighlight:refresh";
export const searchHighlightKey = new PluginKey<DecorationSet>("searchHighlight");

export interface SearchMatch {
  from: number;
  to: number;
}

export interface SearchStorage {
  term: string;
  caseSensitive: boolean;
  index: number;
  matches: SearchMatch[];
}

declare module "@tiptap/core" {
  interface Storage {
    searchHighlight: SearchStorage;
  }
}

/**
 * One character in lower case, alone: the term and the text go through this same fold, so text
 * equal to the term always matches it. Lower-casing a whole word would treat a Greek capital
 * sigma at a word's end as final "ς" and every other as "σ"; the two forms of the one letter
 * fold alike here, so "ΣΟΦΟΣ" and "σοφος" find each other.
 */
function foldCase(char: string): string {
  const lower = char.toLocaleLowerCase();
  return lower === "ς" ? "σ" : lower;
}

/**
 * Every occurrence of the term inside one text block, never overlapping and never across blocks.
 * Hard breaks and other inline leaves add no characters, so a match may span them.
 */
export function findSearchMatches(
  doc: ProseMirrorNode,
  term: string,
  caseSensitive: boolean,
): SearchMatch[] {
  if (term === "") return [];
  const fold = caseSensitive ? (char: string) => char : foldCase;
  let needle = "";
  for (const char of term) needle += fold(char);
  const matches: SearchMatch[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    // Lower-casing can change a character's length, so each code unit of the searched text
    // remembers the document range of the character it came from.
    let haystack = "";
    const starts: number[] = [];
    const ends: number[] = [];
    node.forEach((child, offset) => {
      if (!child.isText) return;
      let index = 0;
      for (const char of child.text ?? "") {
        const start = pos + 1 + offset + index;
        const folded = fold(char);
        for (let unit = 0; unit < folded.length; unit++) {
          starts.push(start);
          ends.push(start + char.length);
        }
        haystack += folded;
        index += char.length;
      }
    });
    let at = haystack.indexOf(needle);
    while (at !== -1) {
      matches.push({ from: starts[at]!, to: ends[at + needle.length - 1]! });
      at = haystack.indexOf(needle, at + Math.max(1, needle.length));
    }
    return false;
  });
  return matches;
}

function decorationsFor(doc: ProseMirrorNode, storage: SearchStorage): DecorationSet {
  return DecorationSet.create(
    doc,
    storage.matches.map((match, i) =>
      Decoration.inline(match.from, match.to, {
        class: i === storage.index ? "doc-search-match is-current" : "doc-search-match",
      }),
    ),
  );
}

export const searchHighlight = Extension.create<Record<string, never>, SearchStorage>({
  name: "searchHighlight",

  addStorage() {
    return { term: "", caseSensitive: false, index: 0, matches: [] };
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin<DecorationSet>({
        key: searchHighlightKey,
        state: {
          init: () => DecorationSet.empty,
          apply: (tr, old) => {
            if (!tr.getMeta(SEARCH_REFRESH_META) && !(tr.docChanged && storage.term !== "")) {
              return old.map(tr.mapping, tr.doc);
            }
            storage.matches = findSearchMatches(tr.doc, storage.term, storage.caseSensitive);
            if (storage.index >= storage.matches.length) storage.index = 0;
            return decorationsFor(tr.doc, storage);
          },
        },
        props: {
          decorations: (state) => searchHighlightKey.getState(state),
        },
      }),
    ];
  },
});

function refresh(editor: Editor): void {
  const tr = editor.state.tr.setMeta(SEARCH_REFRESH_META, true).setMeta("addToHistory", false);
  editor.view.dispatch(tr);
}

function selectCurrent(editor: Editor): void {
  const { matches, index } = editor.storage.searchHighlight;
  const match = matches[index];
  if (!match) return;
  const tr = editor.state.tr.setSelection(
    TextSelection.create(editor.state.doc, match.from, match.to),
  );
  editor.view.dispatch(tr.scrollIntoView());
  // The editor scrolls only to a selection it shows itself, and while the find field has the
  // focus it shows none: the current match is brought into view here. Its scroll margin (the
  // style sheet's) keeps it clear of the find bar over the top of the scrolling area.
  const shown = editor.view.dom.querySelector(".doc-search-match.is-current");
  shown?.scrollIntoView({ block: "nearest", inline: "nearest" });
}

/** Stores the term and the case option, highlights the matches and selects the first one. */
export function setSearchTerm(editor: Editor, term: string, caseSensitive: boolean): number {
  const storage = editor.storage.searchHighlight;
  storage.term = term;
  storage.caseSensitive = caseSensitive;
  storage.index = 0;
  refresh(editor);
  selectCurrent(editor);
  return storage.matches.length;
}

export function moveSearchMatch(editor: Editor, step: 1 | -1): void {
  const storage = editor.storage.searchHighlight;
  const count = storage.matches.length;
  if (count === 0) return;
  storage.index = (storage.index + step + count) % count;
  refresh(editor);
  selectCurrent(editor);
}

export function replaceCurrentMatch(editor: Editor, replacement: string): void {
  const storage = editor.storage.searchHighlight;
  const match = storage.matches[storage.index];
  if (!match) return;
  const tr = editor.state.tr;
  if (replacement === "") tr.delete(match.from, match.to);
  else tr.insertText(replacement, match.from, match.to);
  editor.view.dispatch(tr.setMeta(SEARCH_REFRESH_META, true));
  // The same index now names the match that followed the replaced one.
  selectCurrent(editor);
}

export function replaceAllMatches(editor: Editor, replacement: string): number {
  const { matches } = editor.storage.searchHighlight;
  if (matches.length === 0) return 0;
  const tr = editor.state.tr;
  for (const match of [...matches].reverse()) {
    if (replacement === "") tr.delete(match.from, match.to);
    else tr.insertText(replacement, match.from, match.to);
  }
  editor.view.dispatch(tr.setMeta(SEARCH_REFRESH_META, true));
  return matches.length;
}

export function clearSearch(editor: Editor): void {
  const storage = editor.storage.searchHighlight;
  storage.term = "";
  storage.matches = [];
  storage.index = 0;
  refresh(editor);
}
