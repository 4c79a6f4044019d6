// The one way content JSON from outside the editor (a stored version, a template, the account
// service, the assistant) reaches it. The editor takes only a document its schema holds: given
// anything else, setting the content swaps it for an empty document without a word, and a restore
// would empty the document while saying it restored it. Here every value is first made valid:
// attributes to their rules (attributeRules.ts), then the nodes to the schema, and the depth to
// its limit (contentDepth.ts); what was changed is told.
import type { JSONContent } from "@tiptap/core";
import { Fragment, type Mark, type Node, type NodeType, type Schema } from "@tiptap/pm/model";
import { sanitizeContentJson } from "./contentJson";
import { heldDocument, heldJson, type BlockKinds } from "./contentDepth";

export type ContentChangeKind =
  /** A node type the editor does not know: its children or its text kept in its place. */
  | "unknownNode"
  /** A mark type the editor does not know, or one the node it is on cannot carry: dropped. */
  | "unknownMark"
  /** A text node without text (the schema holds none): dropped. */
  | "emptyText"
  /** A node its parent cannot hold: wrapped, its children lifted, or dropped. */
  | "misplaced"
  /** Content nested deeper than the limit: flattened into its blocks of text. */
  | "flattened"
  /** Nodes a place requires and the content lacked (a document's first block): added empty. */
  | "filled";

export interface ContentChange {
  kind: ContentChangeKind;
  /** The type named in the content (as given; "" when it named none). */
  type: string;
}

export interface GatedContent {
  /** The content as the editor holds it: a document its schema accepts. */
  doc: Node;
  json: JSONContent;
  /** What had to change, in the order met; empty when the content was valid as given. */
  changes: ContentChange[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const typeName = (value: unknown) => (typeof value === "string" ? value : "");

/** `content` made valid for the editor's schema, with what was changed. */
export function contentForEditor(content: unknown, schema: Schema): GatedContent {
  const changes: ContentChange[] = [];
  const given = isObject(content) && content.type === "doc" ? content : null;
  if (given === null) changes.push({ kind: "unknownNode", type: typeName(content) });
  const kinds: BlockKinds = {
    isTextblock: (type) => Object.hasOwn(schema.nodes, type) && schema.nodes[type]!.isTextblock,
    isLeaf: (type) => Object.hasOwn(schema.nodes, type) && schema.nodes[type]!.isLeaf,
  };
  const held = heldJson((given ?? { type: "doc" }) as JSONContent, kinds, () =>
    changes.push({ kind: "flattened", type: "doc" }),
  );
  const checked = sanitizeContentJson(held);
  const children = childrenOf(checked).flatMap((child) => nodesOf(child, schema, changes));
  const built = fitInto(schema.topNodeType, null, children, [], changes) ?? emptyDoc(schema);
  const doc = heldDocument(built);
  if (doc !== built) changes.push({ kind: "flattened", type: "doc" });
  try {
    doc.check();
    return { doc, json: doc.toJSON() as JSONContent, changes };
  } catch {
    // Nothing above builds what the schema refuses; should it anyway, an empty document is what
    // the editor would have made of it, and it is said.
    changes.push({ kind: "misplaced", type: "doc" });
    const empty = emptyDoc(schema);
    return { doc: empty, json: empty.toJSON() as JSONContent, changes };
  }
}

/** Whether content JSON holds any text at all, however it nests; found without deep recursion. */
export function holdsText(content: unknown): boolean {
  const pending: unknown[] = [content];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    if (!isObject(next)) continue;
    if (typeof next.text === "string" && next.text.trim() !== "") return true;
    if (Array.isArray(next.content)) pending.push(...(next.content as unknown[]));
  }
  return false;
}

function emptyDoc(schema: Schema): Node {
  return schema.topNodeType.createAndFill()!;
}

function childrenOf(json: JSONContent): JSONContent[] {
  return Array.isArray(json.content) ? json.content.filter(isObject) : [];
}

/** The nodes one JSON node becomes before it is placed: none, itself, or what it held. */
function nodesOf(json: JSONContent, schema: Schema, changes: ContentChange[]): Node[] {
  if (json.type === "text") {
    if (typeof json.text !== "string" || json.text === "") {
      changes.push({ kind: "emptyText", type: "text" });
      return [];
    }
    return [schema.text(json.text, marksOf(json, schema, changes))];
  }
  const type =
    typeof json.type === "string" && json.type !== schema.topNodeType.name
      ? schema.nodes[json.type]
      : undefined;
  const children = childrenOf(json).flatMap((child) => nodesOf(child, schema, changes));
  if (type === undefined || !Object.hasOwn(schema.nodes, type.name)) {
    changes.push({ kind: "unknownNode", type: typeName(json.type) });
    if (children.length > 0) return children;
    return typeof json.text === "string" && json.text !== "" ? [schema.text(json.text)] : [];
  }
  if (type.isLeaf && children.length > 0) {
    // A leaf holds nothing, yet what was given inside it is someone's text: it follows the leaf
    // (a block's text as a paragraph of its own once the leaf's parent places it).
    changes.push({ kind: "misplaced", type: type.name });
    const leaf = fitInto(type, json.attrs ?? null, [], marksOf(json, schema, changes), changes);
    return leaf === null ? children : [leaf, ...children];
  }
  const node = fitInto(type, json.attrs ?? null, children, marksOf(json, schema, changes), changes);
  if (node !== null) return [node];
  changes.push({ kind: "misplaced", type: type.name });
  return children;
}

function marksOf(json: JSONContent, schema: Schema, changes: ContentChange[]): readonly Mark[] {
  if (!Array.isArray(json.marks)) return [];
  let marks: readonly Mark[] = [];
  for (const mark of json.marks) {
    const name = isObject(mark) ? typeName(mark.type) : "";
    if (!Object.hasOwn(schema.marks, name)) {
      changes.push({ kind: "unknownMark", type: name });
      continue;
    }
    try {
      marks = schema.markFromJSON(mark).addToSet(marks);
    } catch {
      changes.push({ kind: "unknownMark", type: name });
    }
  }
  return marks;
}

/**
 * A node of `type` holding as much of `children` as it can, in order: each child taken as it is,
 * after the nodes its place needs first, or wrapped in the nodes that can hold it; a child that
 * fits nowhere gives its own children in its place, and a leaf that fits nowhere is dropped. Runs
 * of inline nodes where blocks belong go into paragraphs. Null when no such node can be made.
 */
function fitInto(
  type: NodeType,
  attrs: JSONContent["attrs"] | null,
  children: Node[],
  marks: readonly Mark[],
  changes: ContentChange[],
): Node | null {
  const schema = type.schema;
  const placed: Node[] = [];
  let match = type.contentMatch;
  const queue = type.inlineContent ? children : inlineRunsInParagraphs(children, schema, changes);
  for (let index = 0; index < queue.length; index++) {
    const child = withAllowedMarks(queue[index]!, type, changes);
    const direct = match.matchType(child.type);
    if (direct) {
      placed.push(child);
      match = direct;
      continue;
    }
    const before = match.fillBefore(Fragment.from(child));
    const after = before && match.matchFragment(before)?.matchType(child.type);
    if (before && after) {
      if (before.childCount > 0) changes.push({ kind: "filled", type: type.name });
      before.forEach((node) => placed.push(node));
      placed.push(child);
      match = after;
      continue;
    }
    changes.push({ kind: "misplaced", type: child.type.name });
    const wrapped = wrap(child, match.findWrapping(child.type));
    const wrappedMatch = wrapped && match.matchType(wrapped.type);
    if (wrapped && wrappedMatch) {
      placed.push(wrapped);
      match = wrappedMatch;
      continue;
    }
    // Lifted: what it held takes its place (its text, for a block where only text goes). Text
    // that even a paragraph cannot bring here has no place in this node: it is dropped.
    if (!type.inlineContent && child.inlineContent) continue;
    const lifted: Node[] = [];
    child.forEach((node) => lifted.push(node));
    queue.splice(
      index + 1,
      0,
      ...(type.inlineContent ? lifted : lifted.filter((n) => !n.isInline)),
    );
  }
  const end = match.fillBefore(Fragment.empty, true);
  if (end === null) return null;
  if (end.childCount > 0) changes.push({ kind: "filled", type: type.name });
  end.forEach((node) => placed.push(node));
  try {
    return type.create(attrs, placed, marks);
  } catch {
    return null;
  }
}

/** The node without the marks its parent type cannot carry. */
function withAllowedMarks(node: Node, parent: NodeType, changes: ContentChange[]): Node {
  const kept = node.marks.filter((mark) => parent.allowsMarkType(mark.type));
  if (kept.length === node.marks.length) return node;
  for (const mark of node.marks) {
    if (!kept.includes(mark)) changes.push({ kind: "unknownMark", type: mark.type.name });
  }
  return node.mark(kept);
}

function wrap(node: Node, wrapping: readonly NodeType[] | null): Node | null {
  if (wrapping === null) return null;
  let wrapped: Node | null = node;
  for (let index = wrapping.length - 1; index >= 0 && wrapped !== null; index--) {
    wrapped = wrapping[index]!.createAndFill(null, wrapped);
  }
  return wrapped;
}

/** Runs of inline nodes among blocks, each put into one paragraph. */
function inlineRunsInParagraphs(nodes: Node[], schema: Schema, changes: ContentChange[]): Node[] {
  if (!nodes.some((node) => node.isInline)) return nodes;
  changes.push({ kind: "misplaced", type: "text" });
  const paragraph = schema.nodes.paragraph!;
  const out: Node[] = [];
  let run: Node[] = [];
  const close = () => {
    if (run.length > 0) out.push(paragraph.create(null, run));
    run = [];
  };
  for (const node of nodes) {
    if (node.isInline) run.push(node);
    else {
      close();
      out.push(node);
    }
  }
  close();
  return out;
}
