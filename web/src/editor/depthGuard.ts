// The depth guard: after every change of the document, content nested deeper than the limit
// (contentDepth.ts) is flattened in the same update, before the view draws it, so that the page
// never holds content no snapshot can store. A collaborator's update is flattened in the shared
// document itself before the binding draws it (sharedRepair.ts); this is the editor's own line.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import { holdDepth, nestsTooDeep } from "./contentDepth";

export const depthGuardKey = new PluginKey("depthGuard");

export const depthGuard = Extension.create({
  name: "depthGuard",
  // Next after the attribute guard: no other plugin sees the deep content first.
  priority: 9_999,

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: depthGuardKey,
        appendTransaction(transactions, _old, state) {
          if (!transactions.some((tr) => tr.docChanged) || !nestsTooDeep(state.doc)) return null;
          const tr = state.tr;
          if (!holdDepth(tr)) return null;
          // Flattening what a collaborator sent is no edit of this page's user: nothing to undo.
          const shared = transactions.some(
            (each) =>
              (each.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)
                ?.isChangeOrigin === true,
          );
          if (shared) tr.setMeta("addToHistory", false);
          return tr;
        },
      }),
    ];
  },
});
