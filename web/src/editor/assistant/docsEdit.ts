// Changes the assistant sends back for the open document ("docs.edit" client actions): found by
// their text in the document's plain text, applied all at once or not at all, as one undo step.
import type { Editor } from "@tiptap/core";
import { Fragment, Slice, type Node, type Schema } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import { yUndoPluginKey } from "@tiptap/y-tiptap";
import { MAX_CONTENT_DEPTH, nestsDeeperThan } from "../contentDepth";
import { contentForEditor } from "../schemaGate";
import { plainTextWithPositions } from "./plainTextWithPositions";

export type DocsEditReason = "notOpen" | "readOnly" | "notFound" | "invalid";

/** The deepest node JSON an edit may bring, in node levels: the limit of all content. */
export const MAX_EDIT_DEPTH = MAX_CONTENT_DEPTH;

/**
 * The most operations one edit may carry, and the most changes it may make: every occurrence a
 * replace-all replaces counts as one. Each operation reads the whole document's text again and
 * each change costs more the more came before it in the same step (a thousand replaced
 * occurrences hold the page for seconds); a change to the document the assistant saw needs a
 * handful.
 */
export const MAX_EDIT_OPERATIONS = 100;

/**
 * The most characters an edit may carry, all its texts and names together, and the most it may
 * put into the document: a replace-all puts its replacement in once for every occurrence. The
 * assistant sees at most 30,000 characters of the document (as Markdown and as text), so a
 * rewrite of all of it fits with room to spare; millions of characters would hold the page for
 * most of a minute.
 */
export const MAX_EDIT_CHARACTERS = 100_000;

export type DocsEditResult = { ok: true } | { ok: false; reason: DocsEditReason };

export interface DocsEditAction {
  type: "docs.edit";
  documentId: string;
  ops: unknown[];
}

export function isDocsEditAction(value: unknown): value is DocsEditAction {
  if (typeof value !== "object" || value === null) return false;
  const action = value as Record<string, unknown>;
  return (
    action.type === "docs.edit" &&
    typeof action.documentId === "string" &&
    Array.isArray(action.ops)
  );
}

/** An operation that cannot be applied; the whole action is then dropped. */
class EditRefused extends Error {
  constructor(readonly reason: DocsEditReason) {
    super(reason);
  }
}

type Operation = Record<string, unknown>;

/**
 * What the operations applied so far put into the document, held to the same limits as the edit
 * itself: it is taken before an operation's changes are made, so an edit whose result would pass
 * them is refused with nothing applied and without the time making them would cost.
 */
class EffectBudget {
  private changes = 0;
  private characters = 0;

  /** Takes `changes` changes that each put in what `content` holds, or refuses the whole edit. */
  take(changes: number, content: unknown): void {
    this.changes += changes;
    if (this.changes > MAX_EDIT_OPERATIONS) throw new EditRefused("invalid");
    const each = content === undefined ? 0 : charactersIn(content, MAX_EDIT_CHARACTERS);
    this.characters += changes * each;
    if (this.characters > MAX_EDIT_CHARACTERS) throw new EditRefused("invalid");
  }
}

export function applyDocsEdit(editor: Editor, action: DocsEditAction): DocsEditResult {
  if (!editor.isEditable) return { ok: false, reason: "readOnly" };
  if (
    action.ops.length > MAX_EDIT_OPERATIONS ||
    charactersIn(action.ops, MAX_EDIT_CHARACTERS) > MAX_EDIT_CHARACTERS
  ) {
    return { ok: false, reason: "invalid" };
  }
  const before = editor.state.doc;
  const tr = editor.state.tr;
  const effect = new EffectBudget();
  try {
    for (const op of action.ops) applyOperation(tr, editor.schema, op, effect);
  } catch (error) {
    return { ok: false, reason: error instanceof EditRefused ? error.reason : "invalid" };
  }
  const changedAt = before.content.findDiffStart(tr.doc.content);
  if (!tr.docChanged || changedAt === null) return { ok: true };

  // The change is an undo step of its own: nothing typed before or after joins it.
  const undoManager = yUndoPluginKey.getState(editor.state)?.undoManager;
  undoManager?.stopCapturing();
  try {
    editor.view.dispatch(tr);
  } catch {
    return putBack(editor, before, tr.doc);
  } finally {
    undoManager?.stopCapturing();
  }
  scrollToChange(editor, Math.min(changedAt + 1, editor.state.doc.content.size));
  return { ok: true };
}

/**
 * After a dispatch that failed part way: the view may have taken the new state before a part of
 * it failed (and the shared document some of it), so the document goes back to what it was, and
 * the answer says what the document now holds.
 */
function putBack(editor: Editor, before: Node, changed: Node): DocsEditResult {
  if (!editor.state.doc.eq(before)) {
    try {
      const { tr } = editor.state;
      editor.view.dispatch(
        tr.replaceWith(0, tr.doc.content.size, before.content).setMeta("addToHistory", false),
      );
    } catch {
      // What the document holds now is answered below.
    }
  }
  const holds = editor.state.doc;
  return !holds.eq(before) && holds.eq(changed) ? { ok: true } : { ok: false, reason: "invalid" };
}

function applyOperation(
  tr: Transaction,
  schema: Schema,
  value: unknown,
  effect: EffectBudget,
): void {
  if (typeof value !== "object" || value === null) throw new EditRefused("invalid");
  const op = value as Operation;
  switch (op.kind) {
    case "replace":
      return replaceText(tr, schema, op, effect);
    case "insert":
      effect.take(1, op.blocks);
      return insertBlocks(tr, schema, op);
    case "rewrite":
      effect.take(1, op.blocks);
      tr.replaceWith(0, tr.doc.content.size, nodesOf(schema, op.blocks));
      return;
    default:
      throw new EditRefused("invalid");
  }
}

function replaceText(tr: Transaction, schema: Schema, op: Operation, effect: EffectBudget): void {
  const find = op.find;
  if (typeof find !== "string" || find === "") throw new EditRefused("invalid");
  const { text, startPos, endPos } = plainTextWithPositions(tr.doc);
  const found: number[] = [];
  for (let at = text.indexOf(find); at >= 0; at = text.indexOf(find, at + find.length)) {
    found.push(at);
    if (op.all !== true) break;
  }
  if (found.length === 0) throw new EditRefused("notFound");
  // What each occurrence is replaced by, in the order the replacement below picks it.
  const putIn =
    typeof op.text === "string" ? op.text : op.blocks !== undefined ? op.blocks : op.inline;
  effect.take(found.length, putIn);
  const blocks = op.blocks !== undefined ? nodesOf(schema, op.blocks) : null;
  const inline =
    blocks === null && op.inline !== undefined ? nodesOf(schema, op.inline, "inline") : null;
  // Last to first, so the positions of the earlier matches still hold.
  for (const at of found.reverse()) {
    const from = startPos[at];
    const to = endPos[at + find.length - 1];
    if (from === undefined || to === undefined || from > to) throw new EditRefused("notFound");
    if (typeof op.text === "string") {
      if (op.text === "") tr.delete(from, to);
      else tr.replaceWith(from, to, schema.text(op.text, tr.doc.nodeAt(from)?.marks ?? []));
    } else if (inline !== null) {
      tr.replaceWith(from, to, inline);
    } else if (blocks !== null) {
      tr.replaceRange(from, to, new Slice(Fragment.from(blocks), 0, 0));
    }
  }
}

function insertBlocks(tr: Transaction, schema: Schema, op: Operation): void {
  const blocks = nodesOf(schema, op.blocks);
  const { doc } = tr;
  const only = doc.firstChild;
  if (doc.childCount === 1 && only?.type.name === "paragraph" && only.content.size === 0) {
    tr.replaceWith(0, doc.content.size, blocks);
    return;
  }
  if (op.position === "start") {
    tr.insert(0, blocks);
    return;
  }
  if (op.position === "end") {
    tr.insert(doc.content.size, blocks);
    return;
  }
  const anchor = op.anchor;
  if (typeof anchor !== "string" || anchor === "") throw new EditRefused("notFound");
  const { text, startPos } = plainTextWithPositions(doc);
  const at = text.indexOf(anchor);
  const pos = at < 0 ? undefined : startPos[at];
  if (pos === undefined) throw new EditRefused("notFound");
  const resolved = doc.resolve(pos);
  if (resolved.depth < 1) throw new EditRefused("notFound");
  tr.insert(op.position === "before" ? resolved.before(1) : resolved.after(1), blocks);
}

/**
 * Node JSON from the service as schema nodes, through the schema gate as any other content that
 * reaches the document (attributes checked, unsafe ones dropped); anything too deep, anything the
 * gate had to mend to fit the schema, or nothing left, makes the action invalid: the assistant's
 * change is applied as it was meant or not at all. Inline nodes are gated as one paragraph's.
 */
function nodesOf(schema: Schema, value: unknown, kind: "blocks" | "inline" = "blocks"): Node[] {
  if (!Array.isArray(value) || value.length === 0) throw new EditRefused("invalid");
  if (nestsDeeperThan(value, MAX_EDIT_DEPTH)) throw new EditRefused("invalid");
  const content = kind === "blocks" ? value : [{ type: "paragraph", content: value }];
  const { doc, changes } = contentForEditor({ type: "doc", content }, schema);
  if (changes.length > 0) throw new EditRefused("invalid");
  const holder = kind === "blocks" ? doc : doc.childCount === 1 ? doc.firstChild! : null;
  const nodes: Node[] = [];
  holder?.forEach((node) => nodes.push(node));
  if (nodes.length === 0) throw new EditRefused("invalid");
  return nodes;
}

/**
 * The characters of the texts and names in a JSON value (any other value counts as one), counted
 * only until they pass `limit`: past it, some number above `limit`.
 */
function charactersIn(value: unknown, limit: number): number {
  let count = 0;
  const pending: unknown[] = [value];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    if (typeof next === "string") count += next.length;
    else if (Array.isArray(next)) pending.push(...(next as unknown[]));
    else if (typeof next === "object" && next !== null) {
      for (const [key, entry] of Object.entries(next)) {
        count += key.length;
        pending.push(entry);
      }
    } else count += 1;
    if (count > limit) return count;
  }
  return count;
}

function scrollToChange(editor: Editor, pos: number): void {
  try {
    const { node } = editor.view.domAtPos(pos);
    const element = node instanceof Element ? node : node.parentElement;
    element?.scrollIntoView({ block: "nearest", inline: "nearest" });
  } catch {
    // A view without layout (or a position it cannot map) has nothing to scroll.
  }
}
