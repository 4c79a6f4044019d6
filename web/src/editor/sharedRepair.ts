// The shared document's repair. Another client (another version of this program, or anything that
// speaks the sync protocol) may write content in a shape this editor's schema does not take: a
// paragraph inside a paragraph, a table inside a heading, text inside a rule, a mark a code block
// cannot carry, a node type it does not know. Left to itself, the collaboration binding deletes
// whatever it cannot make into a node, from the shared state, for everyone. Here every top-level
// block the other side changed is read back as content JSON and, where the editor could not hold
// it as it is, put right in the shared document itself, before the binding draws it: its shape
// through the schema gate (the same repair a restored version gets), its attributes in place.
//
// Several pages may receive the same content at one moment, and each repairs it. A repair that
// rebuilds a block is therefore written as if by one client whose id and clocks follow from the
// block and its repaired form alone: every page writes the very same items, and the shared state
// holds the repaired block once however many pages wrote it. A repair of attributes sets only the
// values that differ, in place, as a client whose id follows from the block's items.
import { Extension, type JSONContent } from "@tiptap/core";
import type { Mark, Node, Schema } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import * as Y from "yjs";
import { checkedAttrs } from "./attributeRules";
import { MAX_CONTENT_DEPTH, depthOf } from "./contentDepth";
import { contentForEditor } from "./schemaGate";

/** The origin of the repairs' own transactions: they need no repair, nor undoing. */
export const sharedRepairOrigin = new PluginKey("sharedRepair");

/**
 * The most one repair transaction writes in place, roughly, in bytes: far under what the store
 * takes in one change (1 MiB), so that what a repair writes is always stored and never holds back
 * the user's own typing. More is written in several transactions.
 */
export const REPAIR_BUDGET_BYTES = 128 * 1024;

type Block = Y.XmlElement | Y.XmlText | Y.XmlHook;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

// A hashed suffix tells marks of one type apart that may overlap (the binding's own form).
const markName = (key: string) => /^(.*)--[a-zA-Z0-9+/=]{8}$/.exec(key)?.[1] ?? key;

const plainValue = (value: unknown) => (value instanceof Y.AbstractType ? value.toJSON() : value);

/** A shared type as the content JSON it holds (a text as its runs). */
function jsonOf(type: Block): JSONContent[] {
  if (type instanceof Y.XmlText) {
    const runs = type.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[];
    return runs.flatMap((run): JSONContent[] => {
      if (typeof run.insert !== "string") {
        return run.insert instanceof Y.XmlElement || run.insert instanceof Y.XmlText
          ? jsonOf(run.insert)
          : [];
      }
      const marks = Object.entries(run.attributes ?? {}).map(([key, attrs]) =>
        isObject(attrs) && Object.keys(attrs).length > 0
          ? { type: markName(key), attrs }
          : { type: markName(key) },
      );
      return [
        marks.length > 0
          ? { type: "text", text: run.insert, marks }
          : { type: "text", text: run.insert },
      ];
    });
  }
  if (!(type instanceof Y.XmlElement)) return [];
  const attrs: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(type.getAttributes())) attrs[key] = plainValue(value);
  const content = type.toArray().flatMap((child) => jsonOf(child as Block));
  return [
    {
      type: type.nodeName,
      ...(Object.keys(attrs).length > 0 ? { attrs } : {}),
      ...(content.length > 0 ? { content } : {}),
    },
  ];
}

/** The block as the editor would hold it, or null when its shape or depth does not fit. */
function fittingNode(json: JSONContent[], schema: Schema): Node | null {
  if (json.length !== 1 || json[0]!.type === "text") return null;
  try {
    const node = schema.nodeFromJSON(json[0]);
    node.check();
    return depthOf(node) <= MAX_CONTENT_DEPTH ? node : null;
  } catch {
    return null;
  }
}

/** One write of an attribute repair, with about how many bytes it adds. */
interface Fix {
  bytes: number;
  apply(): void;
}

const sizeOf = (value: unknown) => (value === null ? 0 : (JSON.stringify(value)?.length ?? 0));

/**
 * Whether stored attributes are the ones given, as the binding compares them (unset and null
 * alike): where they differ, the binding writes the whole node or text again with the next edit
 * near it, in the same change as that edit, however long its values.
 */
function sameAttrs(stored: Record<string, unknown>, given: Readonly<Record<string, unknown>>) {
  const keys = Object.keys(given).filter((key) => given[key] !== null && given[key] !== undefined);
  const storedKeys = Object.keys(stored).filter(
    (key) => stored[key] !== null && stored[key] !== undefined && key !== "ychange",
  );
  return (
    storedKeys.length === keys.length && keys.every((key) => sameValue(stored[key], given[key]))
  );
}

function sameValue(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The in-place writes that leave a fitting block's attributes as the editor holds them: every
 * value kept to its rules, the defaults the editor fills in written, what it does not know taken
 * out. Null when a node would have to go (it means nothing without a value that was refused),
 * which a rebuild does instead.
 */
function attributeFixes(block: Y.XmlElement, schema: Schema): Fix[] | null {
  const fixes: Fix[] = [];
  const pending: Block[] = [block];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const type = next;
    if (type instanceof Y.XmlText) {
      let index = 0;
      for (const run of type.toDelta() as {
        insert: unknown;
        attributes?: Record<string, unknown>;
      }[]) {
        // An embed in a text is nothing the binding can draw: the block is rebuilt instead.
        if (typeof run.insert !== "string") return null;
        const from = index;
        const length = run.insert.length;
        index += length;
        for (const [key, given] of Object.entries(run.attributes ?? {})) {
          const stored = isObject(given) ? given : {};
          const mark: Mark = schema.mark(markName(key), stored);
          const checked = checkedAttrs(mark.type.name, mark.attrs);
          if (checked !== null && sameAttrs(stored, checked)) continue;
          const value = checked === null ? null : { ...checked };
          fixes.push({
            bytes: sizeOf(value) + 64,
            // Taken off first, then set: formatting over the old value at once writes the old
            // value again after the run, as long as it was.
            apply: () => {
              type.format(from, length, { [key]: null });
              if (value !== null) type.format(from, length, { [key]: value });
            },
          });
        }
      }
      continue;
    }
    if (!(type instanceof Y.XmlElement)) continue;
    const stored: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(type.getAttributes()))
      stored[key] = plainValue(value);
    const checked = checkedAttrs(type.nodeName, schema.nodes[type.nodeName]!.create(stored).attrs);
    if (checked === null) return null;
    if (!sameAttrs(stored, checked)) {
      for (const key of Object.keys(stored)) {
        const kept = Object.hasOwn(checked, key) && checked[key] !== null;
        if (kept || stored[key] === null) continue;
        fixes.push({ bytes: key.length + 32, apply: () => type.removeAttribute(key) });
      }
      for (const [key, value] of Object.entries(checked)) {
        if (value === null || value === undefined || sameValue(stored[key], value)) continue;
        fixes.push({
          bytes: sizeOf(value) + key.length + 32,
          apply: () => type.setAttribute(key, value as string),
        });
      }
    }
    for (const child of type.toArray()) pending.push(child as Block);
  }
  return fixes;
}

function fixesOf(block: Y.XmlElement, schema: Schema): Fix[] | null {
  try {
    return attributeFixes(block, schema);
  } catch {
    // Values the editor's own attribute handling refuses: the block is rebuilt.
    return null;
  }
}

/** A node of the editor as the shared types the binding writes for it. */
function sharedTypeOf(node: Node): Y.XmlElement {
  const element = new Y.XmlElement(node.type.name);
  for (const [key, value] of Object.entries(node.attrs)) {
    if (value !== null && value !== undefined) element.setAttribute(key, value as string);
  }
  const children: (Y.XmlElement | Y.XmlText)[] = [];
  let run: Node[] = [];
  const closeRun = () => {
    if (run.length === 0) return;
    const text = new Y.XmlText();
    text.applyDelta(
      run.map((each) => ({
        insert: each.text!,
        attributes: Object.fromEntries(each.marks.map((mark) => [mark.type.name, mark.attrs])),
      })),
    );
    children.push(text);
    run = [];
  };
  node.forEach((child) => {
    if (child.isText) run.push(child);
    else {
      closeRun();
      children.push(sharedTypeOf(child));
    }
  });
  closeRun();
  element.insert(0, children);
  return element;
}

/** A 32-bit FNV-1a hash of a text: the same on every page. */
function hash32(text: string): number {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index++) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash;
}

const idText = (item: Y.Item | null) =>
  item === null ? "-" : `${item.id.client}:${item.id.clock}`;

interface Rebuild {
  /** The block replaced; null to put the nodes at the start of an emptied document. */
  block: Block | null;
  nodes: Node[];
}

/**
 * Repairs the given top-level blocks of `fragment` (all of them when none are given) where the
 * editor could not hold them as they are; answers whether anything was written.
 */
export function repairSharedContent(
  fragment: Y.XmlFragment,
  schema: Schema,
  blocks?: Iterable<Block>,
): boolean {
  const doc = fragment.doc;
  if (doc === null) return false;
  const rebuilds: Rebuild[] = [];
  const inPlace: Y.XmlElement[] = [];
  const seen = new Set<Block>();
  for (const block of blocks ?? (fragment.toArray() as Block[])) {
    if (seen.has(block) || block._item === null || block._item.deleted) continue;
    if (block.parent !== fragment) continue;
    seen.add(block);
    const json = jsonOf(block);
    const node = block instanceof Y.XmlElement ? fittingNode(json, schema) : null;
    const fixes = node !== null ? fixesOf(block as Y.XmlElement, schema) : null;
    if (fixes !== null) {
      if (fixes.length > 0) inPlace.push(block as Y.XmlElement);
      continue;
    }
    const gated = contentForEditor({ type: "doc", content: json }, schema);
    const nodes: Node[] = [];
    // A block that held no text at all is only taken out, not replaced by an empty paragraph.
    if (
      gated.doc.textContent !== "" ||
      gated.doc.childCount > 1 ||
      !gated.doc.firstChild!.isTextblock
    )
      gated.doc.forEach((child) => nodes.push(child));
    rebuilds.push({ block, nodes });
  }
  writeRepairs(fragment, schema, inPlace, rebuilds);
  return inPlace.length > 0 || rebuilds.length > 0 || fillEmptied(fragment, schema);
}

/**
 * A document whose every block was taken out (an undo, or another client) holds no block, which
 * the editor cannot show: the binding would stop taking edits until one comes. It is given its
 * empty first block at once, written as one client on every page, so it is there once.
 */
function fillEmptied(fragment: Y.XmlFragment, schema: Schema): boolean {
  if (fragment.length > 0 || fragment._start === null) return false;
  const empty = schema.topNodeType.createAndFill()!;
  const nodes: Node[] = [];
  empty.forEach((node) => nodes.push(node));
  writeRepairs(fragment, schema, [], [{ block: null, nodes }]);
  return true;
}

/**
 * Every item of a shared type and of what it holds, deleted ones too: what the writes of a repair
 * hang on. Two pages that see the same fingerprint write the same items for the same repair.
 */
interface SharedItems {
  _start: Y.Item | null;
  _map: Map<string, Y.Item>;
}

function fingerprint(type: SharedItems): string {
  const parts: string[] = [];
  const pending = [type];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    for (let item = next._start; item !== null; item = item.right) {
      parts.push(`${idText(item)}+${item.length}${item.deleted ? "d" : ""}`);
      if (item.content instanceof Y.ContentType) pending.push(item.content.type as SharedItems);
    }
    const keys = [...next._map.keys()].sort();
    for (const key of keys) parts.push(`${key}=${idText(next._map.get(key)!)}`);
  }
  return parts.join(",");
}

/**
 * The repairs written as if by one client each, whose id follows from what the repair writes and
 * what it hangs on: the same repair is the very same items on every page. They are written on a
 * copy of the document, whose client id is set for each repair, and what that wrote is applied
 * here. In place: each block's attributes set, in transactions of at most the repair budget.
 * Rebuilt: each block's repaired nodes inserted right after it, then the block deleted.
 */
function writeRepairs(
  fragment: Y.XmlFragment,
  schema: Schema,
  inPlace: Y.XmlElement[],
  rebuilds: Rebuild[],
): void {
  const doc = fragment.doc!;
  if (inPlace.length === 0 && rebuilds.length === 0) return;
  const name = [...doc.share.entries()].find(([, type]) => (type as unknown) === fragment)?.[0];
  if (name === undefined) return;
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  const copied = copy.getXmlFragment(name);
  const updates: Uint8Array[] = [];
  copy.on("update", (update: Uint8Array) => updates.push(update));
  const order = new Map<Block | null, number>([[null, -1]]);
  fragment.toArray().forEach((block, index) => order.set(block as Block, index));

  for (const block of inPlace) {
    const fixes = fixesOf(copied.get(order.get(block)!) as Y.XmlElement, schema) ?? [];
    copy.clientID = hash32(`attributes|${fingerprint(block)}`);
    for (let start = 0; start < fixes.length;) {
      let end = start;
      let bytes = 0;
      do bytes += fixes[end++]!.bytes;
      while (end < fixes.length && bytes + fixes[end]!.bytes <= REPAIR_BUDGET_BYTES);
      const batch = fixes.slice(start, end);
      copy.transact(() => batch.forEach((fix) => fix.apply()));
      start = end;
    }
  }

  // Last first, so that the earlier indexes still hold.
  rebuilds.sort((a, b) => order.get(b.block)! - order.get(a.block)!);
  for (const { block, nodes } of rebuilds) {
    const index = order.get(block)!;
    const shared = nodes.map(sharedTypeOf);
    const json = JSON.stringify(nodes.map((node) => node.toJSON()));
    // The new items hang on the block itself and on what follows it.
    const after = block === null ? fragment._start : block._item!.right;
    copy.clientID = hash32(`${idText(block?._item ?? null)}|${idText(after)}|${json}`);
    copy.transact(() => {
      if (shared.length > 0) copied.insert(index + 1, shared);
      if (block !== null) copied.delete(index, 1);
    });
  }
  copy.destroy();
  applyRepairs(doc, updates);
}

/**
 * The repairs applied to the page's document. Applied while the document's own change is still
 * being told to its observers, each would be told as one change holding all the ones after it
 * too (every change is read out once they all have been made): small repairs then go in as one,
 * before the binding draws anything, and larger ones each on its own, a moment later.
 */
function applyRepairs(doc: Y.Doc, updates: Uint8Array[]): void {
  if (updates.length === 0) return;
  const total = updates.reduce((sum, update) => sum + update.length, 0);
  if (!inChange.has(doc)) {
    for (const update of updates) Y.applyUpdate(doc, update, sharedRepairOrigin);
  } else if (updates.length === 1 || total <= REPAIR_BUDGET_BYTES) {
    Y.applyUpdate(doc, Y.mergeUpdates(updates), sharedRepairOrigin);
  } else {
    queueMicrotask(() => {
      for (const update of updates) Y.applyUpdate(doc, update, sharedRepairOrigin);
    });
  }
}

/** The documents whose change is being told to their observers right now. */
const inChange = new WeakSet<Y.Doc>();

/** The top-level blocks of `fragment` that a transaction's events touched. */
function touchedBlocks(
  fragment: Y.XmlFragment,
  events: Y.YEvent<Y.AbstractType<unknown>>[],
): Block[] {
  const touched = new Set<Block>();
  const addTop = (type: Y.AbstractType<unknown>) => {
    let current: Y.AbstractType<unknown> | null = type;
    while (current !== null && current.parent !== fragment) {
      current = current._item === null ? null : (current.parent as Y.AbstractType<unknown> | null);
    }
    if (current !== null) touched.add(current as Block);
  };
  for (const event of events) {
    if (event.target === fragment) {
      for (const item of event.changes.added) {
        if (item.content instanceof Y.ContentType) touched.add(item.content.type as Block);
      }
    } else addTop(event.target);
  }
  return [...touched];
}

// The schema each bound fragment's editor holds, for the binding's own report of content it could
// not draw.
const schemas = new WeakMap<Y.XmlFragment, Schema>();

/**
 * What the binding is to do with content it finds it cannot draw: have it repaired. (Without this
 * hook it deletes such content from the shared state.) The repair above comes first on every way
 * in, so this is the rest: whatever it did not foresee is read again and put right.
 */
export function repairOnInvalidContent(fragment: Y.XmlFragment): () => void {
  return () => {
    // The binding reports while it draws, which may be while the editor is still being built.
    queueMicrotask(() => {
      const schema = schemas.get(fragment);
      if (schema !== undefined) repairSharedContent(fragment, schema);
    });
  };
}

export interface SharedRepairOptions {
  fragment: Y.XmlFragment | null;
}

export const sharedRepair = Extension.create<SharedRepairOptions>({
  name: "sharedRepair",
  // Before the collaboration binding (1,000): the repair reads and writes the shared document
  // before the binding draws it, both when the editor starts and on every change that arrives.
  priority: 1_001,

  addOptions() {
    return { fragment: null };
  },

  addProseMirrorPlugins() {
    const { fragment } = this.options;
    if (fragment === null) return [];
    const schema = this.editor.schema;
    return [
      new Plugin({
        key: sharedRepairOrigin,
        view() {
          schemas.set(fragment, schema);
          repairSharedContent(fragment, schema);
          const observe = (
            events: Y.YEvent<Y.AbstractType<unknown>>[],
            transaction: Y.Transaction,
          ) => {
            if (transaction.origin === sharedRepairOrigin || transaction.origin === ySyncPluginKey)
              return;
            inChange.add(transaction.doc);
            try {
              repairSharedContent(fragment, schema, touchedBlocks(fragment, events));
            } finally {
              inChange.delete(transaction.doc);
            }
          };
          fragment.observeDeep(observe);
          return {
            destroy: () => {
              fragment.unobserveDeep(observe);
              schemas.delete(fragment);
            },
          };
        },
      }),
    ];
  },
});
