// crdt_merge.mjs — the merge benchmark: the C++ merge (build/bench_crdt_merge) beside the page's
// yjs (Y.mergeUpdates) and ywasm (no merge function: a YDoc({gc:false}) that applies every input
// and encodes its state), on the real editing trace (tests/differential/data), in one run.
//
//   node bench/crdt_merge.mjs [--bench build/bench_crdt_merge] [--work DIR] [--only S1,S2,S3,S4]
//        [--peers yjs,ywasm] [--skip-slow] [--yjs-s1]
//
// Scenarios (N = 259,778 updates, one per edit, as the trace replays into a Y.Text):
//   S1 merge all N updates; S2 a half-trace state plus the next 300 updates; S3 the whole state plus
//   a one-character update of another client; S4 state = merge([state, next 300]) from start to end.
// The S2/S3 states are Y.encodeStateAsUpdate of a Y.Doc({gc:false}) holding that prefix, the same
// bytes for every library. Each (library, scenario) runs in its own process so that its peak
// resident memory (the kernel's high-water mark, reset before the timed runs) is its own. Every
// result is loaded into a fresh Y.Doc and must hold the trace's text with nothing pending.
// --skip-slow leaves out yjs on S4 (about six minutes); yjs on S1 takes hours and runs only with
// --yjs-s1. Inputs are made once into DIR (default build/bench-crdt).
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { Y, yjsVersion } from "../tests/differential/yjs.mjs";
import { readTrace, traceUpdates } from "../tests/differential/trace.mjs";
import { decodeLog, encodeLog } from "../tests/differential/update-log.mjs";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const ROOT = fileURLToPath(new URL("..", import.meta.url));
const SELF = fileURLToPath(import.meta.url);
const CHUNK = 300;
const REPS = { S1: 7, S2: 31, S3: 31, S4: 3 };
const WARMUP = { S1: 1, S2: 5, S3: 5, S4: 0 };
const DOC_STATE_BYTES = 388498; // Y.encodeStateAsUpdate of the whole trace in a Y.Doc({gc:false})

function parseArgs(argv) {
  const o = {
    bench: path.join(ROOT, "build/bench_crdt_merge"),
    work: path.join(ROOT, "build/bench-crdt"),
    only: ["S1", "S2", "S3", "S4"],
    peers: ["yjs", "ywasm"],
    skipSlow: false,
    yjsS1: false,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--bench") o.bench = argv[++i];
    else if (a === "--work") o.work = argv[++i];
    else if (a === "--only") o.only = argv[++i].split(",");
    else if (a === "--peers") o.peers = argv[++i].split(",").filter(Boolean);
    else if (a === "--skip-slow") o.skipSlow = true;
    else if (a === "--yjs-s1") o.yjsS1 = true;
    else if (a === "--child") o.child = argv[++i];
    else throw new Error("unknown option " + a);
  }
  return o;
}

const files = (work) => ({
  log: path.join(work, "paper-updates.bin"),
  s2: path.join(work, "s2-input.bin"),
  s3: path.join(work, "s3-input.bin"),
  texts: path.join(work, "texts.json"),
  out: path.join(work, "cpp-out"),
});

// Texts after the first k edits, for each k in ks (a gap buffer of UTF-16 code units).
function textsAt(trace, ks) {
  const want = new Set(ks);
  const out = {};
  let cap = 1 << 16,
    buf = new Uint16Array(cap),
    gs = 0,
    ge = cap;
  const dec = new TextDecoder("utf-16le");
  for (let i = 0; i < trace.length; i++) {
    const [pos, del, ins] = trace[i];
    if (pos < gs) {
      const n = gs - pos;
      buf.copyWithin(ge - n, pos, gs);
      gs = pos;
      ge -= n;
    } else if (pos > gs) {
      const n = pos - gs;
      buf.copyWithin(gs, ge, ge + n);
      gs += n;
      ge += n;
    }
    ge += del;
    if (ge - gs < ins.length) {
      const tail = cap - ge,
        ncap = Math.max(cap * 2, gs + tail + ins.length * 2),
        nb = new Uint16Array(ncap);
      nb.set(buf.subarray(0, gs));
      nb.set(buf.subarray(ge), ncap - tail);
      buf = nb;
      ge = ncap - tail;
      cap = ncap;
    }
    for (let j = 0; j < ins.length; j++) buf[gs++] = ins.charCodeAt(j);
    if (want.has(i + 1))
      out[i + 1] = dec.decode(buf.subarray(0, gs)) + dec.decode(buf.subarray(ge, cap));
  }
  return out;
}

function stateAfter(updates, k) {
  const d = new Y.Doc({ gc: false });
  Y.transact(d, () => {
    for (let i = 0; i < k; i++) Y.applyUpdate(d, updates[i]);
  });
  return d;
}

function prepare(work) {
  const f = files(work);
  if (fs.existsSync(f.texts)) return;
  fs.mkdirSync(f.out, { recursive: true });
  const trace = readTrace();
  const updates = traceUpdates(trace);
  const n = updates.length;
  const half = Math.floor(n / 2);
  fs.writeFileSync(f.log, encodeLog(updates));
  const h = stateAfter(updates, half);
  fs.writeFileSync(
    f.s2,
    encodeLog([Y.encodeStateAsUpdate(h), ...updates.slice(half, half + CHUNK)]),
  );
  h.destroy();
  const whole = stateAfter(updates, n);
  const base = Y.encodeStateAsUpdate(whole);
  const other = new Y.Doc({ gc: false });
  other.clientID = 987654321;
  Y.applyUpdate(other, base);
  let small = null;
  other.on("update", (u) => {
    small = u;
  });
  other.getText("t").insert(other.getText("t").length, "x");
  fs.writeFileSync(f.s3, encodeLog([base, small]));
  const t = textsAt(trace, [n, half + CHUNK]);
  fs.writeFileSync(
    f.texts,
    JSON.stringify({ S1: t[n], S2: t[half + CHUNK], S3: t[n] + "x", S4: t[n] }),
  );
}

function checkText(bytes, expected) {
  const d = new Y.Doc();
  Y.applyUpdate(d, bytes);
  return (
    d.getText("t").toString() === expected &&
    d.store.pendingStructs === null &&
    d.store.pendingDs === null
  );
}

function peerMerger(lib) {
  if (lib === "yjs") return (list) => Y.mergeUpdates(list);
  const W = require("ywasm");
  return (list) => {
    const d = new W.YDoc({ gc: false });
    for (const u of list) W.applyUpdate(d, u, null);
    const out = W.encodeStateAsUpdate(d);
    d.free();
    return out;
  };
}

// Runs one peer on one scenario in this process (the parent's --child call).
function child(o) {
  const [lib, scen] = o.child.split(":");
  const f = files(o.work);
  const expected = JSON.parse(fs.readFileSync(f.texts, "utf8"))[scen];
  const merge = peerMerger(lib);
  const log = scen === "S1" || scen === "S4" ? decodeLog(fs.readFileSync(f.log)) : null;
  let run;
  if (scen === "S1")
    run = () => ({ out: merge(log), calls: 1, bytes: log.reduce((a, u) => a + u.length, 0) });
  else if (scen === "S2" || scen === "S3") {
    const list = decodeLog(fs.readFileSync(scen === "S2" ? f.s2 : f.s3));
    run = () => ({ out: merge(list), calls: 1, bytes: list.reduce((a, u) => a + u.length, 0) });
  } else {
    run = () => {
      let st = null,
        calls = 0,
        bytes = 0;
      for (let i = 0; i < log.length; i += CHUNK) {
        const list = st ? [st, ...log.slice(i, i + CHUNK)] : log.slice(i, i + CHUNK);
        for (const u of list) bytes += u.length;
        st = merge(list);
        calls++;
      }
      return { out: st, calls, bytes };
    };
  }
  const reps = lib === "yjs" && scen === "S4" ? 1 : REPS[scen];
  const gc = globalThis.gc || (() => {});
  gc();
  let timedOnly = true;
  try {
    fs.writeFileSync("/proc/self/clear_refs", "5");
  } catch {
    timedOnly = false;
  }
  const rssBefore = process.memoryUsage().rss;
  let r;
  for (let i = 0; i < (lib === "yjs" && scen === "S4" ? 0 : WARMUP[scen]); i++) r = run();
  const ms = [];
  for (let i = 0; i < reps; i++) {
    gc();
    const t0 = performance.now();
    r = run();
    ms.push(performance.now() - t0);
  }
  const hwm = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync("/proc/self/status", "utf8"));
  ms.sort((a, b) => a - b);
  return {
    lib,
    scen,
    reps,
    minMs: ms[0],
    medianMs: ms[Math.floor(ms.length / 2)],
    maxMs: ms[ms.length - 1],
    calls: r.calls,
    inputBytes: r.bytes,
    outputBytes: r.out.length,
    textOk: checkText(r.out, expected),
    rssBeforeBytes: rssBefore,
    peakRssBytes: hwm ? +hwm[1] * 1024 : NaN,
    peakIsTimedOnly: timedOnly && !!hwm,
  };
}

// The C++ merge, one process per scenario like the peers, so that each peak is its own.
function runCpp(o) {
  const f = files(o.work);
  const texts = JSON.parse(fs.readFileSync(f.texts, "utf8"));
  return o.only.map((scen) => {
    const r = spawnSync(
      o.bench,
      [f.log, "--s2", f.s2, "--s3", f.s3, "--only", scen, "--out", f.out],
      { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] },
    );
    if (r.status !== 0) throw new Error(`${o.bench} failed (${r.status})`);
    const res = { lib: "C++", ...JSON.parse(r.stdout.trim()) };
    res.scen = res.scenario;
    res.textOk = checkText(fs.readFileSync(path.join(f.out, scen + ".bin")), texts[scen]);
    return res;
  });
}

function parent(o) {
  prepare(o.work);
  const results = runCpp(o);
  for (const scen of o.only) {
    for (const lib of o.peers) {
      if (lib === "yjs" && scen === "S1" && !o.yjsS1) {
        results.push({
          lib,
          scen,
          skipped:
            "takes hours (Y.mergeUpdates grows faster than quadratically with the number of inputs); --yjs-s1 runs it",
        });
        continue;
      }
      if (lib === "yjs" && scen === "S4" && o.skipSlow) {
        results.push({ lib, scen, skipped: "left out with --skip-slow (about six minutes)" });
        continue;
      }
      const r = spawnSync(
        process.execPath,
        ["--expose-gc", SELF, "--work", o.work, "--child", `${lib}:${scen}`],
        { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"], maxBuffer: 1 << 24 },
      );
      if (r.status !== 0) {
        results.push({ lib, scen, skipped: `failed (status ${r.status})` });
        continue;
      }
      results.push(JSON.parse(r.stdout.trim().split("\n").pop()));
    }
  }
  report(o, results);
}

function report(o, results) {
  const f = (x, d = 1) =>
    x.toLocaleString("en-US", { minimumFractionDigits: d, maximumFractionDigits: d });
  const mb = (b) => f(b / 2 ** 20, 1);
  const cpp = Object.fromEntries(results.filter((r) => r.lib === "C++").map((r) => [r.scen, r]));
  console.log(
    "| scenario | library | reps | min ms | median ms | max ms | calls, input bytes | output bytes | text | RSS before / peak MB | median vs C++ |",
  );
  console.log("|---|---|---|---|---|---|---|---|---|---|---|");
  for (const scen of o.only) {
    for (const r of results.filter((x) => x.scen === scen)) {
      if (r.skipped) {
        console.log(
          `| ${scen} | ${r.lib} | – | – | – | – | – | – | – | – | not run: ${r.skipped} |`,
        );
        continue;
      }
      const d = r.medianMs < 10 ? 2 : 1;
      const ratio =
        r.lib === "C++" || !cpp[scen] ? "" : `${f(r.medianMs / cpp[scen].medianMs, 1)}×`;
      console.log(
        `| ${scen} | ${r.lib} | ${r.reps} | ${f(r.minMs, d)} | ${f(r.medianMs, d)} | ${f(r.maxMs, d)} | ${f(r.calls, 0)}, ${f(r.inputBytes, 0)} | ${f(r.outputBytes, 0)} | ${r.textOk ? "ok" : "WRONG"} | ${mb(r.rssBeforeBytes)} / ${mb(r.peakRssBytes)}${r.peakIsTimedOnly ? "" : " (whole process)"} | ${ratio} |`,
      );
    }
  }
  console.log(
    `\nnode ${process.version}, yjs ${yjsVersion}, ywasm ${require("ywasm/package.json").version}`,
  );
  console.log("\nTargets:");
  const peer = (lib, scen) => results.find((r) => r.lib === lib && r.scen === scen && !r.skipped);
  const line = (ok, text) =>
    console.log(`- ${ok === null ? "not measured" : ok ? "met" : "NOT met"}: ${text}`);
  for (const scen of ["S2", "S3", "S4"]) {
    if (!cpp[scen]) continue;
    for (const [lib, factor] of [
      ["yjs", 20],
      ["ywasm", 4],
    ]) {
      const p = peer(lib, scen);
      line(
        p ? p.medianMs / cpp[scen].medianMs >= factor : null,
        `${scen} at least ${factor}× faster than ${lib}` +
          (p ? ` (${f(p.medianMs / cpp[scen].medianMs, 1)}×)` : ""),
      );
    }
  }
  if (cpp.S1) {
    const p = peer("ywasm", "S1");
    line(
      p ? cpp.S1.medianMs < p.medianMs / 2 : null,
      `S1 under half of ywasm's time` +
        (p ? ` (${f(cpp.S1.medianMs, 1)} ms against ${f(p.medianMs, 1)} ms)` : ""),
    );
  }
  for (const r of Object.values(cpp)) {
    // The most memory one merge call took beyond what the process held just before it (the
    // inputs among that), against the largest merge call's input.
    line(
      r.largestMergeExtraBytes <= 2 * r.largestCallBytes,
      `${r.scen} peak memory at most twice the input (a merge call took at most ${f(r.largestMergeExtraBytes / 1024, 0)} KiB; largest input ${f(r.largestCallBytes / 1024, 0)} KiB)`,
    );
  }
  if (cpp.S4) {
    line(
      cpp.S4.outputBytes <= 1.1 * DOC_STATE_BYTES,
      `S4 final state within 1.1× of ${f(DOC_STATE_BYTES, 0)} bytes (${f(cpp.S4.outputBytes, 0)}, ${f(cpp.S4.outputBytes / DOC_STATE_BYTES, 3)}×)`,
    );
  }
  if (results.some((r) => !r.skipped && !r.textOk)) process.exitCode = 1;
}

const opts = parseArgs(process.argv.slice(2));
if (opts.child) console.log(JSON.stringify(child(opts)));
else parent(opts);
