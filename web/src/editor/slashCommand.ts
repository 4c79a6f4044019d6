// The slash command: typing "/" at the end of an otherwise empty top-level paragraph opens the
// block menu. The `slashCommand` extension lets the open menu see every key press in the editor
// before anything else does; `slashQueryAt` tells whether, and for what query, the menu applies.
import { Extension } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { Plugin, PluginKey } from "@tiptap/pm/state";

export type SlashKeyHandler = (event: KeyboardEvent) => boolean;

export interface SlashCommandStorage {
  handler: SlashKeyHandler | null;
  setKeyHandler(handler: SlashKeyHandler | null): void;
  /** Asks the current handler about a key press; true when it handled the key. */
  handleKeyDown(event: KeyboardEvent): boolean;
}

declare module "@tiptap/core" {
  interface Storage {
    slashCommand: SlashCommandStorage;
  }
}

export interface SlashQuery {
  from: number;
  to: number;
  query: string;
}

const QUERY = /^\/([^\s/]{0,24})$/u;

export function slashQueryAt(state: EditorState): SlashQuery | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const { $from } = selection;
  const paragraph = $from.parent;
  if (paragraph.type.name !== "paragraph" || $from.depth !== 1) return null;
  if ($from.parentOffset !== paragraph.content.size) return null;
  // Inline leaves (hard breaks) count as a line feed, which no query may hold.
  const text = paragraph.textBetween(0, paragraph.content.size, "", "\n");
  const match = QUERY.exec(text);
  if (!match) return null;
  const from = $from.start();
  return { from, to: from + text.length, query: match[1]! };
}

export const slashCommand = Extension.create<Record<string, never>, SlashCommandStorage>({
  name: "slashCommand",

  // Ahead of every keymap, so Enter or Tab pick a menu item instead of splitting the paragraph.
  priority: 10_000,

  addStorage() {
    const storage: SlashCommandStorage = {
      handler: null,
      setKeyHandler(handler) {
        storage.handler = handler;
      },
      handleKeyDown(event) {
        return storage.handler?.(event) ?? false;
      },
    };
    return storage;
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: new PluginKey("slashCommand"),
        props: { handleKeyDown: (_view, event) => storage.handleKeyDown(event) },
      }),
    ];
  },
});
