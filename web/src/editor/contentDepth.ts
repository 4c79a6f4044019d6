// How deep content may nest. Every node level costs the stored JSON two of the 1,000 levels the
// native side reads (the node's object and its content list; a text node's marks take two more),
// and a view nested thousands of levels deep draws nothing readable anyway. Content from any way
// in (a collaborator's update, a stored version, the assistant) is held to one limit: nodes nested
// deeper are flattened into the blocks of text they hold, so nothing typed is lost and every
// snapshot stays within what the native side reads.
import type { JSONContent } from "@tiptap/core";
import type { Node } from "@tiptap/pm/model";
import { Transform } from "@tiptap/pm/transform";

/**
 * The most node levels content may nest (the document's own children are level 1, a text node
 * counts as a level). 100 levels are about 205 levels of stored JSON: far within the native
 * side's 1,000, and far above what any document needs.
 */
export const MAX_CONTENT_DEPTH = 100;

/**
 * The level whose nodes are flattened when they hold deeper content: their blocks of text then sit
 * right under them. Fitting those blocks back into the node may wrap each in up to two more levels
 * (a table's row and cell), and the text is one more, which still ends within the limit.
 */
export const FLATTEN_LEVEL = MAX_CONTENT_DEPTH - 4;

// Nodes never change, so a node's depth is worked out once however often it is asked for.
const depths = new WeakMap<Node, number>();

/** How many levels a node spans: 1 for a leaf, else one more than its deepest child. */
export function depthOf(node: Node): number {
  let depth = depths.get(node);
  if (depth !== undefined) return depth;
  depth = 1;
  node.forEach((child) => {
    depth = Math.max(depth!, depthOf(child) + 1);
  });
  depths.set(node, depth);
  return depth;
}

/** Whether a document nests deeper than the limit (its own level not counted). */
export function nestsTooDeep(doc: Node): boolean {
  return depthOf(doc) - 1 > MAX_CONTENT_DEPTH;
}

/**
 * The blocks of text and leaf blocks (images, rules) inside `node`, in document order, whatever
 * holds them; found without a stack as deep as the content.
 */
function flatBlocks(node: Node): Node[] {
  const out: Node[] = [];
  const pending: Node[] = [];
  node.forEach((child) => pending.push(child));
  pending.reverse();
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    if (next.isTextblock || next.isLeaf) {
      out.push(next);
      continue;
    }
    const children: Node[] = [];
    next.forEach((child) => children.push(child));
    for (let index = children.length - 1; index >= 0; index--) pending.push(children[index]!);
  }
  return out;
}

/**
 * Applies to `tr` the steps that flatten every node at the flattening level that holds content
 * deeper than the limit; answers whether there were any. Last position first, so that the earlier
 * positions still hold.
 */
export function holdDepth(tr: Transform): boolean {
  const places: { pos: number; node: Node }[] = [];
  const visit = (node: Node, pos: number, level: number) => {
    if (level + depthOf(node) - 1 <= MAX_CONTENT_DEPTH) return;
    if (level === FLATTEN_LEVEL) {
      places.push({ pos, node });
      return;
    }
    node.forEach((child, offset) => visit(child, pos + 1 + offset, level + 1));
  };
  tr.doc.forEach((child, offset) => visit(child, offset, 1));
  for (const { pos, node } of places.reverse()) {
    tr.replaceWith(pos + 1, pos + node.nodeSize - 1, flatBlocks(node));
  }
  return places.length > 0;
}

/** The document with its too-deep content flattened (the same document when there is none). */
export function heldDocument(doc: Node): Node {
  if (!nestsTooDeep(doc)) return doc;
  const tr = new Transform(doc);
  holdDepth(tr);
  return tr.doc;
}

/** Which node types of content JSON hold text directly, and which hold nothing. */
export interface BlockKinds {
  isTextblock(type: string): boolean;
  isLeaf(type: string): boolean;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function childrenOf(json: JSONContent): JSONContent[] {
  return Array.isArray(json.content) ? json.content.filter(isObject) : [];
}

/**
 * Content JSON with every node at the flattening level that nests deeper than the limit given
 * the blocks of text it holds instead (`onFlattened` told each time). JSON from outside may nest
 * as deep as it likes: this walks it with a stack no deeper than the limit.
 */
export function heldJson(
  json: JSONContent,
  kinds: BlockKinds,
  onFlattened = () => {},
): JSONContent {
  const hold = (node: JSONContent, level: number): JSONContent => {
    const content = childrenOf(node);
    if (content.length === 0) return node;
    if (level >= FLATTEN_LEVEL && nestsDeeperThan(content, MAX_CONTENT_DEPTH - level)) {
      onFlattened();
      return { ...node, content: flatJsonBlocks(content, kinds) };
    }
    return { ...node, content: content.map((child) => hold(child, level + 1)) };
  };
  return hold(json, 0);
}

/** The texts, blocks of text and leaves inside `nodes`, in order, with flat inline content. */
function flatJsonBlocks(nodes: JSONContent[], kinds: BlockKinds): JSONContent[] {
  const out: JSONContent[] = [];
  walkInOrder(nodes, (node) => {
    const type = typeof node.type === "string" ? node.type : "";
    if (type === "text") out.push(node);
    else if (kinds.isTextblock(type))
      out.push({ ...node, content: flatJsonInline(childrenOf(node)) });
    else if (kinds.isLeaf(type)) out.push(node);
    else return true;
    return false;
  });
  return out;
}

function flatJsonInline(nodes: JSONContent[]): JSONContent[] {
  const out: JSONContent[] = [];
  walkInOrder(nodes, (node) => {
    if (node.type !== "text") return true;
    out.push(node);
    return false;
  });
  return out;
}

/** Visits nodes in document order without recursion; `visit` answers whether to go inside. */
function walkInOrder(nodes: JSONContent[], visit: (node: JSONContent) => boolean): void {
  const pending = [...nodes].reverse();
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    if (visit(next)) pending.push(...childrenOf(next).reverse());
  }
}

/** Whether JSON nodes nest more than `limit` levels (they are level 1), found without recursion. */
export function nestsDeeperThan(nodes: unknown[], limit: number): boolean {
  const pending: [node: unknown, level: number][] = nodes.map((node) => [node, 1]);
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [node, level] = next;
    if (level > limit) return true;
    const content = isObject(node) ? node.content : null;
    if (Array.isArray(content)) for (const child of content) pending.push([child, level + 1]);
  }
  return false;
}
