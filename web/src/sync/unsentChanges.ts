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
 */
export function withoutInsertions(
  doc: Y.Doc,
  client: number,
  inserted: { from: number; to: number },
  from: number,
): { removal: Uint8Array; changes: Uint8Array } | null {
  const copy = copyOf(doc);
  let removal: Uint8Array | null = null;
  copy.on("update", (update: Uint8Array) => (removal = update));
  Y.transact(copy, (transaction) => {
    for (let clock = inserted.from; clock < inserted.to;) {
      const struct = Y.getItemCleanStart(transaction, Y.createID(client, clock));
      const end = struct.id.clock + struct.length;
      if (end > inserted.to) Y.getItemCleanStart(transaction, Y.createID(client, inserted.to));
      if (struct instanceof Y.Item && !struct.deleted) struct.delete(transaction);
      clock = Math.min(end, inserted.to);
    }
  });
  return removal ? { removal, changes: changesOf(copy, client, from) } : null;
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
