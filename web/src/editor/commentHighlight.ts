// Comment marks: the `commentHighlight` extension draws each open thread's anchored text and
// reports clicks on it. Anchors are pairs of Yjs relative positions taken through the
// collaboration binding, so they follow concurrent edits; the marks are rebuilt from them
// whenever a change arrives from the shared document, and only mapped for local edits.
import { Extension, type Editor } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import {
  absolutePositionToRelativePosition,
  relativePositionToAbsolutePosition,
  ySyncPluginKey,
} from "@tiptap/y-tiptap";
import * as Y from "yjs";

export const COMMENT_REFRESH_META = "commentHighlight:refresh";
export const commentHighlightKey = new PluginKey<DecorationSet>("commentHighlight");

/** The JSON form Yjs gives relative positions (members `type`, `tname`, `item`, `assoc`). */
export type RelativePositionJson = Record<string, unknown>;

export interface CommentAnchor {
  from: RelativePositionJson;
  to: RelativePositionJson;
}

export interface CommentRange {
  id: string;
  anchor: CommentAnchor;
}

export interface CommentHighlightOptions {
  ydoc: Y.Doc | null;
  onActivate: (id: string | null) => void;
}

export interface CommentHighlightStorage {
  ranges: CommentRange[];
  activeId: string | null;
}

declare module "@tiptap/core" {
  interface Storage {
    commentHighlight: CommentHighlightStorage;
  }
}

function bindingOf(state: EditorState) {
  return ySyncPluginKey.getState(state)?.binding ?? null;
}

/** The selection as a Yjs anchor; null for an empty selection or before the binding is ready. */
export function selectionAnchor(editor: Editor): CommentAnchor | null {
  const { selection } = editor.state;
  const binding = bindingOf(editor.state);
  if (selection.empty || !binding) return null;
  const toJson = (pos: number) =>
    Y.relativePositionToJSON(
      absolutePositionToRelativePosition(pos, binding.type, binding.mapping),
    ) as RelativePositionJson;
  return { from: toJson(selection.from), to: toJson(selection.to) };
}

/** The editor range an anchor covers now, or null when it no longer resolves to any text. */
export function anchorRange(
  state: EditorState,
  ydoc: Y.Doc,
  anchor: CommentAnchor,
): { from: number; to: number } | null {
  const binding = bindingOf(state);
  if (!binding) return null;
  try {
    const resolve = (json: RelativePositionJson) =>
      relativePositionToAbsolutePosition(
        ydoc,
        binding.type,
        Y.createRelativePositionFromJSON(json),
        binding.mapping,
      );
    const from = resolve(anchor.from);
    const to = resolve(anchor.to);
    if (from === null || to === null || to <= from) return null;
    const size = state.doc.content.size;
    return { from: Math.min(Math.max(from, 0), size), to: Math.min(Math.max(to, 0), size) };
  } catch {
    return null;
  }
}

export function setCommentRanges(
  editor: Editor,
  ranges: CommentRange[],
  activeId: string | null,
): void {
  const storage = editor.storage.commentHighlight;
  // No marks before and none after: the marks drawn stay as they are, and every transaction runs
  // through every plugin (the collaboration binding compares the whole document each time).
  const unchanged = ranges.length === 0 && storage.ranges.length === 0;
  storage.ranges = ranges;
  storage.activeId = activeId;
  if (unchanged) return;
  editor.view.dispatch(
    editor.state.tr.setMeta(COMMENT_REFRESH_META, true).setMeta("addToHistory", false),
  );
}

export const commentHighlight = Extension.create<CommentHighlightOptions, CommentHighlightStorage>({
  name: "commentHighlight",

  addOptions() {
    return { ydoc: null, onActivate: () => {} };
  },

  addStorage() {
    return { ranges: [], activeId: null };
  },

  addProseMirrorPlugins() {
    const { ydoc } = this.options;
    const storage = this.storage;
    const options = this.options;
    const build = (state: EditorState): DecorationSet => {
      if (!ydoc || storage.ranges.length === 0) return DecorationSet.empty;
      const decorations = storage.ranges.flatMap(({ id, anchor }) => {
        const range = anchorRange(state, ydoc, anchor);
        if (!range) return [];
        const active = id === storage.activeId;
        return [
          Decoration.inline(range.from, range.to, {
            class: active ? "doc-comment-mark is-active" : "doc-comment-mark",
            "data-comment-id": id,
          }),
        ];
      });
      return DecorationSet.create(state.doc, decorations);
    };
    return [
      new Plugin<DecorationSet>({
        key: commentHighlightKey,
        state: {
          init: (_config, state) => build(state),
          apply: (tr, old, _oldState, newState) => {
            const fromShared = tr.docChanged && Boolean(tr.getMeta(ySyncPluginKey)?.isChangeOrigin);
            if (tr.getMeta(COMMENT_REFRESH_META) || fromShared) return build(newState);
            return old.map(tr.mapping, tr.doc);
          },
        },
        props: {
          decorations: (state) => commentHighlightKey.getState(state),
          handleClick: (_view, _pos, event) => {
            const target = event.target instanceof Element ? event.target : null;
            const mark = target?.closest("[data-comment-id]");
            options.onActivate(mark?.getAttribute("data-comment-id") ?? null);
            return false;
          },
        },
      }),
    ];
  },
});
