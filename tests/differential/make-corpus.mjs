// Writes the fuzzer's seed corpus (corpus/): real updates made by the page's Yjs in a few editing
// sessions (single updates, full states, diffs, garbage-collected states, Yjs merges), the
// hand-made ones, and update logs of two or three of them. Run again only to refresh the seeds:
//   node tests/differential/make-corpus.mjs
import fs from "node:fs";
import { makeRng } from "./rng.mjs";
import { runSession } from "./sessions.mjs";
import { handmadeCases } from "./handmade.mjs";
import { encodeLog } from "./update-log.mjs";

const dir = new URL("./corpus/", import.meta.url);
fs.rmSync(dir, { recursive: true, force: true });
fs.mkdirSync(dir);
const rng = makeRng(7);
const singles = [];
for (let s = 0; s < 4; s++) {
  const { local, extras } = runSession(rng, { replicas: 3, steps: 30 });
  singles.push(...rng.shuffle(local).slice(0, 8));
  for (const kind of ["state", "diff", "gc-state", "yjs-merge"]) {
    singles.push(
      ...extras
        .filter((x) => x.kind === kind)
        .slice(0, 1)
        .map((x) => x.bytes),
    );
  }
}
for (const c of handmadeCases()) singles.push(...c.inputs);
const small = singles.filter((u) => u.length <= 4096);
let n = 0;
const write = (bytes) =>
  fs.writeFileSync(new URL(`seed-${String(n++).padStart(3, "0")}.bin`, dir), bytes);
for (const u of small) write(u);
for (let i = 0; i < 12; i++) {
  const picks = [];
  for (let k = 2 + rng.int(2); k > 0; k--) picks.push(rng.pick(small));
  write(encodeLog(picks));
}
console.log(`${n} seeds in ${dir.pathname}`);
