// The state guard: after every change of the document, any node or mark whose attributes break
// the rules of attributeRules.ts is put right in the same update, before the view draws it or any
// other plugin reads it. The shared document's binding builds nodes straight from a collaborator's
// values, without the parse rules, and a table plugin would even count cells by a span it is
// given; here they all meet the same rules as typed and pasted content. (What a collaborator
// wrote is put right in the shared document itself before the binding draws it, sharedRepair.ts;
// this is the editor's own line.)
import { Extension } from "@tiptap/core";
import type { Mark, Node } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import { checkedAttrs } from "./attributeRules";

export const attributeGuardKey = new PluginKey("attributeGuard");

type Fix = (tr: Transaction) => void;

/**
 * The fixes the document needs, last position first. Nodes and marks already seen to keep to the
 * rules are remembered (nodes never change), so an edit looks only at what it made new.
 */
function fixesOf(doc: Node, known: WeakSet<object>): Fix[] {
  const fixes: Fix[] = [];
  const visit = (node: Node, pos: number): boolean => {
    if (known.has(node)) return true;
    let clean = true;
    node.forEach((child, offset) => {
      // A node's content starts one position after its own start; the document has no start.
      if (!visit(child, node.type.name === "doc" ? offset : pos + 1 + offset)) clean = false;
    });
    if (node.type.name !== "doc") {
      const attrs = checkedAttrs(node.type.name, node.attrs);
      if (attrs === null) {
        fixes.push((tr) => tr.delete(pos, pos + node.nodeSize));
        clean = false;
      } else if (attrs !== node.attrs) {
        fixes.push((tr) => tr.setNodeMarkup(pos, undefined, attrs));
        clean = false;
      }
    }
    for (const mark of node.marks) {
      if (known.has(mark)) continue;
      const attrs = checkedAttrs(mark.type.name, mark.attrs);
      if (attrs === mark.attrs) {
        known.add(mark);
        continue;
      }
      fixes.push(markFix(mark, attrs, pos, pos + node.nodeSize));
      clean = false;
    }
    if (clean) known.add(node);
    return clean;
  };
  visit(doc, 0);
  return fixes.reverse();
}

function markFix(mark: Mark, attrs: Mark["attrs"] | null, from: number, to: number): Fix {
  return (tr) => {
    tr.removeMark(from, to, mark);
    if (attrs !== null) tr.addMark(from, to, mark.type.create(attrs));
  };
}

const fromSharedDocument = (tr: Transaction) =>
  (tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)?.isChangeOrigin === true;

export const attributeGuard = Extension.create({
  name: "attributeGuard",
  // First of all plugins, so that no other one sees a value before it is put right.
  priority: 10_000,

  addProseMirrorPlugins() {
    const known = new WeakSet<object>();
    return [
      new Plugin({
        key: attributeGuardKey,
        appendTransaction(transactions, _old, state: EditorState) {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const fixes = fixesOf(state.doc, known);
          if (fixes.length === 0) return null;
          const tr = state.tr;
          for (const fix of fixes) fix(tr);
          // Putting right what a collaborator sent is no edit of this page's user: nothing to
          // undo. After the user's own change it joins that change.
          if (transactions.some(fromSharedDocument)) tr.setMeta("addToHistory", false);
          return tr;
        },
      }),
    ];
  },
});
