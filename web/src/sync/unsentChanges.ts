// The changes of this page that the store has not taken yet, read from the Yjs document itself:
// written again as one compact update, with an update that takes an insertion back out, and as
// the text they add. The sync provider uses them when the store refuses a change as too large
// and when the page asks before edits would be lost.
//
// All of them work on the client's own changes from a clock on (`from`): Yjs numbers each
// client's insertions consecutively, so the changes not yet stored are exactly those from the
// first clock of the oldest unsent update.
import * as Y from "yjs";

/** The clocks `[from, to)` of `client`'s insertions in `update`, or null when it inserts none. */
export function insertedClocks(
  update: Uint8Array,
  client: number,
): { from: number; to: number } | null {
  const { from, to } = Y.parseUpdateMeta(update);
  const start = from.get(client);
  const end = to.get(client);
  return start === undefined || end === undefined || end <= start ? null : { from: start, to: end };
}

/**
 * `client`'s changes from clock `from` on, with every deletion of the document, as one update.
 * It is encoded from a copy: the document itself keeps the content of deleted insertions while
 * its undo history may bring them back, and the copy collects that content as garbage, so a large
 * paste that was undone costs only its length.
 */
export function compactChanges(doc: Y.Doc, client: number, from: number): Uint8Array {
  return changesOf(copyOf(doc), client, from);
}

/**
 * Takes the insertions `[from, to)` of `client` back out of a copy of `doc`: answers the update
 * that deletes them and the compact changes from `from` on as they are without them. Null when
 * the copy holds none of them any more.
 *
 * What the client inserted later (from `to` on) stays: a block of the taken insertions that holds
 * some of it (the words typed at the end of a pasted paragraph) is kept around it, emptied of the
 * rest, since deleting a block deletes all it holds.
 */
export function withoutInsertions(
  doc: Y.Doc,
  client: number,
  inserted: { from: number; to: number },
  from: number,
): { removal: Uint8Array; changes: Uint8Array } | null {
  const copy = copyOf(doc);
  const holders = blocksHoldingLater(copy, client, inserted);
  let removal: Uint8Array | null = null;
  copy.on("update", (update: Uint8Array) => (removal = update));
  Y.transact(copy, (transaction) => {
    for (let clock = inserted.from; clock < inserted.to;) {
      const struct = Y.getItemCleanStart(transaction, Y.createID(client, clock));
      const end = struct.id.clock + struct.length;
      if (end > inserted.to) Y.getItemCleanStart(transaction, Y.createID(client, inserted.to));
      if (struct instanceof Y.Item && !struct.deleted && !holders.has(struct)) {
        struct.delete(transaction);
      }
      clock = Math.min(end, inserted.to);
    }
  });
  return removal ? { removal, changes: changesOf(copy, client, from) } : null;
}

/** The blocks among `client`'s insertions `[from, to)` that hold its later insertions. */
function blocksHoldingLater(
  doc: Y.Doc,
  client: number,
  inserted: { from: number; to: number },
): Set<Y.Item> {
  const holders = new Set<Y.Item>();
  const taken = (item: Y.Item) =>
    item.id.client === client && item.id.clock >= inserted.from && item.id.clock < inserted.to;
  for (const struct of doc.store.clients.get(client) ?? []) {
    if (struct.id.clock + struct.length <= inserted.to) continue;
    if (!(struct instanceof Y.Item) || struct.deleted) continue;
    for (let block = parentItem(struct); block && !holders.has(block); block = parentItem(block)) {
      if (taken(block)) holders.add(block);
    }
  }
  return holders;
}

function parentItem(item: Y.Item): Y.Item | null {
  return item.parent instanceof Y.AbstractType ? item.parent._item : null;
}

/** True when `update` inserts an image (a change made large by images rather than by text). */
export function insertsImage(update: Uint8Array): boolean {
  for (const struct of Y.decodeUpdate(update).structs) {
    if (!(struct instanceof Y.Item) || !(struct.content instanceof Y.ContentType)) continue;
    const type = struct.content.type;
    if (type instanceof Y.XmlElement && type.nodeName === "image") return true;
  }
  return false;
}

/** True when every deletion in `update` is of content that `update` inserts itself. */
export function deletesOnlyOwnInsertions(
  update: Uint8Array,
  client: number,
  inserted: { from: number; to: number },
): boolean {
  for (const [owner, ranges] of Y.decodeUpdate(update).ds.clients) {
    for (const range of ranges) {
      const own =
        owner === client && range.clock >= inserted.from && range.clock + range.len <= inserted.to;
      if (!own) return false;
    }
  }
  return true;
}

/**
 * The text that `client` inserted from clock `from` on and the document still shows, in the
 * order it was typed; pieces in different blocks are joined by a blank.
 */
export function insertedText(doc: Y.Doc, client: number, from: number): string {
  let text = "";
  let block: unknown = null;
  for (const struct of doc.store.clients.get(client) ?? []) {
    const end = struct.id.clock + struct.length;
    if (end <= from || !(struct instanceof Y.Item) || struct.deleted) continue;
    if (!(struct.content instanceof Y.ContentString)) continue;
    const piece = struct.content.str.slice(Math.max(0, from - struct.id.clock));
    if (text !== "" && struct.parent !== block) text += " ";
    block = struct.parent;
    text += piece;
  }
  return text;
}

function copyOf(doc: Y.Doc): Y.Doc {
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  return copy;
}

function changesOf(doc: Y.Doc, client: number, from: number): Uint8Array {
  // Every other client as far as the document has it: only this client's changes go along.
  const known = Y.decodeStateVector(Y.encodeStateVector(doc));
  known.set(client, from);
  return Y.encodeStateAsUpdate(doc, Y.encodeStateVector(known));
}
