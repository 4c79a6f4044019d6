// The real editing trace (data/paper-trace.json.gz) replayed into Yjs updates: one Y.Text "t",
// one fixed client, one transaction and so one update per edit.
import fs from "node:fs";
import zlib from "node:zlib";
import { Y } from "./yjs.mjs";

export const TRACE_PATH = new URL("./data/paper-trace.json.gz", import.meta.url);
export const TRACE_CLIENT = 1234567890;

export function readTrace(path = TRACE_PATH) {
  return JSON.parse(zlib.gunzipSync(fs.readFileSync(path)).toString("utf8"));
}

// The updates of the first `count` edits (all of them when count is omitted).
export function traceUpdates(trace, count = trace.length) {
  const doc = new Y.Doc();
  doc.clientID = TRACE_CLIENT;
  const text = doc.getText("t");
  const updates = [];
  doc.on("update", (u) => updates.push(u));
  for (const [pos, del, ins] of trace.slice(0, count)) {
    doc.transact(() => {
      if (del > 0) text.delete(pos, del);
      if (ins.length > 0) text.insert(pos, ins);
    });
  }
  doc.destroy();
  return updates;
}
