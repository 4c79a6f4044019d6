// Differential test of the C++ merge against the page's Yjs: for every case (a list of updates),
// the document obtained from qv-crdt-merge's result must equal the one obtained by applying the
// updates one after another (compare.mjs says what "equal" covers), both with and without garbage
// collection, and again after updates held back to make a gap arrive.
//
//   node tests/differential/run.mjs --merge build/qv-crdt-merge [--sessions 40] [--seed 1]
//        [--trace-edits 6000] [--keep DIR]
//
// Cases: random editing sessions (sessions.mjs) delivered in several ways (in order, shuffled,
// duplicated, mixed with full states, diffs, garbage-collected states and Yjs merges, with gaps),
// hand-written updates (handmade.mjs), and a prefix of the real editing trace, merged
// at once, in compaction steps of 300, and shuffled. Prints how often the result is byte for byte
// Y.mergeUpdates's (a figure, not a requirement). Exits 1 when any case differs; the inputs of
// each failing case are kept as an update log in DIR.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { Y, yjsVersion } from "./yjs.mjs";
import { makeRng } from "./rng.mjs";
import { runSession } from "./sessions.mjs";
import { describe, firstDifference } from "./compare.mjs";
import { readTrace, traceUpdates } from "./trace.mjs";
import { decodeLog, encodeLog } from "./update-log.mjs";
import { handmadeCases } from "./handmade.mjs";

const args = {
  sessions: 40,
  seed: 1,
  traceEdits: 6000,
  keep: path.join(os.tmpdir(), "qv-crdt-differential"),
};
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i];
  const v = process.argv[++i];
  if (a === "--merge") args.merge = v;
  else if (a === "--sessions") args.sessions = +v;
  else if (a === "--seed") args.seed = +v;
  else if (a === "--trace-edits") args.traceEdits = +v;
  else if (a === "--keep") args.keep = v;
  else {
    console.error("unknown option " + a);
    process.exit(2);
  }
}
if (!args.merge) {
  console.error("usage: node run.mjs --merge PATH_TO_qv-crdt-merge [options]");
  process.exit(2);
}

const READER_ID = 2 ** 31 - 1; // no session uses it

// Merges every list of updates with one run of the tool.
function mergeAll(lists) {
  const r = spawnSync(args.merge, ["--each"], {
    input: encodeLog(lists.map(encodeLog)),
    maxBuffer: 1 << 30,
  });
  if (r.status !== 0) throw new Error(`qv-crdt-merge failed (${r.status}): ${r.stderr}`);
  return decodeLog(r.stdout).map((rec) =>
    rec[0] === 0
      ? { bytes: new Uint8Array(rec.subarray(1)) }
      : { error: rec.subarray(1).toString() },
  );
}

// One transaction, so that Yjs's clean-up of redundant text formatting (which a receiving
// document does on its own after every transaction that brought remote changes) sees the same
// content in both documents.
function applyAll(gc, updates) {
  const doc = new Y.Doc({ gc, guid: "reader" });
  doc.clientID = READER_ID;
  Y.transact(doc, () => {
    for (const u of updates) Y.applyUpdate(doc, u);
  });
  return doc;
}

// Options: `held`: updates applied to both documents afterwards, closing gaps the inputs leave;
// `reference`: the updates whose application gives the expected document (the inputs by default);
// `lenientDeleted`: see compare.mjs.
function verify({ name, inputs, held = [], reference = inputs, lenientDeleted = false }, merged) {
  if (merged.error) return `merge failed: ${merged.error}`;
  for (const gc of [true, false]) {
    const expected = applyAll(gc, reference);
    const got = applyAll(gc, [merged.bytes]);
    for (const stage of held.length > 0 ? ["before the held updates", "after them"] : [""]) {
      if (stage === "after them")
        for (const u of held) {
          Y.applyUpdate(expected, u);
          Y.applyUpdate(got, u);
        }
      const e = describe(expected, { lenientDeleted });
      const g = describe(got, { lenientDeleted });
      if (e !== g)
        return `documents differ (gc ${gc}${stage ? ", " + stage : ""}): ${firstDifference(e, g)}`;
    }
    expected.destroy();
    got.destroy();
  }
  return null;
}

function sessionCases(seed, cases) {
  const rng = makeRng(seed);
  const { local, extras } = runSession(rng);
  const add = (what, inputs, opts = {}) =>
    cases.push({ name: `session ${seed} ${what}`, inputs, ...opts });
  add("in order", local);
  add("shuffled", rng.shuffle(local));
  const dups = local.flatMap((u) => (rng.chance(0.3) ? [u, u] : [u]));
  add("duplicated", rng.chance(0.5) ? dups : rng.shuffle(dups));
  // Overlapping updates where the store would meet them: after the updates made before them.
  const mixed = [];
  let e = 0;
  for (let i = 0; i <= local.length; i++) {
    while (e < extras.length && extras[e].at === i) mixed.push(extras[e++].bytes);
    if (i < local.length) mixed.push(local[i]);
  }
  add("with states, diffs and merges", mixed);
  add("with states, diffs and merges, shuffled", rng.shuffle(mixed), { lenientDeleted: true });
  const gcStates = extras.filter((x) => x.kind === "gc-state");
  if (gcStates.length > 0) {
    const g = rng.pick(gcStates).bytes;
    add("garbage-collected state first", [g, ...local]);
    add("garbage-collected state last", [...local, g]);
  }
  if (local.length > 3) {
    const held = new Set();
    for (let n = 1 + rng.int(3); n > 0; n--) held.add(rng.int(local.length));
    add(
      "with gaps",
      local.filter((_, i) => !held.has(i)),
      { held: local.filter((_, i) => held.has(i)) },
    );
  }
}

function traceCases(edits, cases) {
  const updates = traceUpdates(readTrace(), edits);
  cases.push({ name: `trace: ${updates.length} updates at once`, inputs: updates });
  // Compaction as the store does it: the state so far plus the next 300 updates; the last step
  // is checked against all the updates.
  let state = null;
  let i = 0;
  for (; i + 300 < updates.length; i += 300) {
    const [r] = mergeAll([
      state ? [state, ...updates.slice(i, i + 300)] : updates.slice(i, i + 300),
    ]);
    if (r.error) throw new Error("trace compaction: " + r.error);
    state = r.bytes;
  }
  const last = state ? [state, ...updates.slice(i)] : updates.slice(i);
  cases.push({
    name: `trace: compaction every 300 of ${updates.length} updates`,
    inputs: last,
    reference: updates,
    compaction: true,
  });
  const rng = makeRng(args.seed);
  const part = updates.slice(0, 600);
  cases.push({
    name: "trace: 600 updates shuffled and duplicated",
    inputs: rng.shuffle(part.flatMap((u) => (rng.chance(0.2) ? [u, u] : [u]))),
  });
}

const t0 = performance.now();
const cases = handmadeCases();
for (let s = 0; s < args.sessions; s++) sessionCases(args.seed * 100003 + s, cases);
if (args.traceEdits > 0) traceCases(args.traceEdits, cases);
const results = mergeAll(cases.map((c) => c.inputs));

let failures = 0;
let identical = 0;
let ours = 0;
let theirs = 0;
cases.forEach((c, n) => {
  const problem = verify(c, results[n]);
  if (problem) {
    failures++;
    fs.mkdirSync(args.keep, { recursive: true });
    const file = path.join(args.keep, `case-${n}.bin`);
    fs.writeFileSync(file, encodeLog(c.inputs));
    console.error(`MISMATCH ${c.name}: ${problem}\n  inputs kept in ${file}`);
    return;
  }
  const yjsMerged = Y.mergeUpdates(c.inputs);
  if (Buffer.compare(Buffer.from(yjsMerged), Buffer.from(results[n].bytes)) === 0) identical++;
  ours += results[n].bytes.length;
  theirs += yjsMerged.length;
  if (c.compaction) {
    const docBytes = Y.encodeStateAsUpdate(applyAll(false, c.reference)).length;
    const got = results[n].bytes.length;
    console.log(
      `${c.name}: ${got} bytes; the document encodes in ${docBytes} (${(got / docBytes).toFixed(3)}x)`,
    );
  }
});
const secs = ((performance.now() - t0) / 1000).toFixed(1);
console.log(
  `differential (yjs ${yjsVersion}): ${cases.length} cases, ${failures} mismatches, ${secs} s`,
);
console.log(
  `byte-identical to Y.mergeUpdates: ${identical} of ${cases.length - failures};` +
    ` total bytes ours ${ours}, Y.mergeUpdates ${theirs}`,
);
process.exit(failures > 0 ? 1 : 0);
