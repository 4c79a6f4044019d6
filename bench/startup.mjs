// Start-up benchmark: time from launching the program to the page's first contentful paint, and
// the total memory of the program with WebKit's web and network processes once it has settled,
// beside two floors: the same web view showing a static page (same settings), and WebKit's
// default view showing it (what any program on this web view costs here). Each is started ROUNDS
// times on a fresh data directory under Xvfb through WebKitWebDriver, in turn; the medians are
// reported. OTHER (an older build) is measured in the same rounds, for a side-by-side comparison.
//
//   node bench/startup.mjs build/quorvane-docs build/qv-startup-floor [rounds] [OTHER]
import { mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { appEnv, run, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";
import { Session } from "../tests/e2e/lib/webdriver.mjs";
import { cpuMs, median, pssMiB, treeSum, windowPid } from "./lib/processTree.mjs";
import { DEFERRED_LOADED, settledMemory } from "./lib/settled.mjs";

const [program, floor, roundsText = "7", other] = process.argv.slice(2);
if (!program || !floor) {
  console.error("usage: node bench/startup.mjs PROGRAM FLOOR [rounds] [OTHER]");
  process.exit(2);
}
const rounds = Number(roundsText);

// The page's own account of its start, read once it has painted: navigation start (milliseconds
// since the epoch), then in milliseconds since navigation start the first contentful paint, the
// entry page's navigation timing and the page's marks (the program's entry marks the start and
// end of its modules' evaluation and its first render; the floor has none).
const TIMELINE = `
  const done = arguments[0];
  const report = (paint) => {
    const nav = performance.getEntriesByType('navigation')[0];
    done({
      origin: performance.timeOrigin,
      paint: paint.startTime,
      page: nav && {responseEnd: nav.responseEnd, domInteractive: nav.domInteractive,
        domContentLoaded: nav.domContentLoadedEventStart, load: nav.loadEventStart},
      marks: Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])),
    });
  };
  const seen = performance.getEntriesByName('first-contentful-paint')[0];
  if (seen) report(seen);
  else new PerformanceObserver((list) => report(list.getEntries()[0]))
      .observe({type: 'paint', buffered: true});`;

async function measure(binary, display, extraEnv = {}) {
  const home = mkdtempSync(path.join(tmpdir(), "qv-bench-"));
  const env = { ...appEnv(home, display), ...extraEnv };
  const driver = await startDriver(env);
  const launched = Date.now();
  const session = await Session.start(driver.url, binary);
  const timeline = await session.executeAsync(TIMELINE);
  const pid = await windowPid(env);
  const cpu = treeSum(pid, cpuMs);
  await session.executeAsync(DEFERRED_LOADED);
  const { memory, settledMs } = await settledMemory(pid, (p) => treeSum(p, pssMiB));
  // The marks made since, such as those of the deferred script's loading.
  timeline.settledMarks = await session.execute(
    `return Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]))`,
  );
  await session.end();
  driver.stop();
  rmSync(home, { recursive: true, force: true });
  return {
    paintMs: timeline.origin + timeline.paint - launched,
    navigationMs: timeline.origin - launched,
    memoryMiB: memory,
    settledMs,
    cpuMs: cpu,
    timeline,
  };
}

const load = () =>
  loadavg()
    .map((n) => n.toFixed(1))
    .join(" ");

// The parts of the time from navigation start to first paint, in the order they happen. Each
// part ends at a point of the timeline; a point the round did not record (the floor fetches no
// files and marks nothing) leaves its part out. Files served by the program's own scheme have no
// resource timing, so reading the script and style sheet counts with compiling the script.
const POINTS = [
  ["entry page read", (t) => t.page?.responseEnd],
  ["script read and compiled", (t) => t.marks["qv:evaluate-start"]],
  ["modules evaluated", (t) => t.marks["qv:evaluate-end"]],
  ["first render", (t) => t.marks["qv:first-render"]],
  ["style, layout, paint, composite", (t) => t.paint],
];
function split(list) {
  const parts = [];
  for (let i = 0; i < POINTS.length; ++i) {
    const durations = [];
    for (const { timeline } of list) {
      const end = POINTS[i][1](timeline);
      let start = 0;
      for (let j = i - 1; j >= 0; --j) {
        const point = POINTS[j][1](timeline);
        if (Number.isFinite(point)) {
          start = point;
          break;
        }
      }
      if (Number.isFinite(end)) durations.push(end - start);
    }
    if (durations.length) parts.push([POINTS[i][0], median(durations)]);
  }
  return parts;
}

const fonts = (await run("fc-list", [], process.env)).split("\n").filter(Boolean).length;
console.log(`rounds: ${rounds}, fonts (fc-list): ${fonts}, load average at start: ${load()}`);
const display = await startXvfb();
// Each way of starting: its name, binary and environment.
const ways = [
  ["floor", floor, {}],
  ["default floor", floor, { QV_FLOOR_DEFAULTS: "1" }],
  ["program", program, {}],
  ...(other ? [["other", other, {}]] : []),
];
const results = Object.fromEntries(ways.map(([name]) => [name, []]));
const short = (r) =>
  `${Math.round(r.paintMs)} ms ${Math.round(r.memoryMiB)} MiB` +
  (Number.isFinite(r.settledMs) ? "" : " (unsettled)");
for (let i = 0; i < rounds; ++i) {
  // The program and the other build swap places each round, so neither always follows the floors.
  const order = i % 2 ? [ways[0], ways[1], ...ways.slice(2).reverse()] : ways;
  for (const [name, binary, env] of order) results[name].push(await measure(binary, display, env));
  console.log(
    `round ${i + 1}: ${ways.map(([name]) => `${name} ${short(results[name].at(-1))}`).join(", ")}` +
      ` (load ${load()})`,
  );
}
stopAll();
const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    firstPaintMs: Math.round(median(list.map((r) => r.paintMs))),
    navigationMs: Math.round(median(list.map((r) => r.navigationMs))),
    memoryMiB: Math.round(median(list.map((r) => r.memoryMiB))),
    cpuMs: Math.round(median(list.map((r) => r.cpuMs))),
  };
}
for (const [name, s] of Object.entries(summary)) {
  console.log(
    `${name.padEnd(13)} first paint ${s.firstPaintMs} ms (page load started at ` +
      `${s.navigationMs} ms), memory (PSS, 3 processes, settled) ${s.memoryMiB} MiB, processor ` +
      `time by the first paint (3 processes) ${s.cpuMs} ms`,
  );
}
for (const [name, list] of Object.entries(results)) {
  console.log(`${name}: from navigation start to first paint (medians of each part)`);
  for (const [part, ms] of split(list))
    console.log(`  ${part.padEnd(34)} ${ms.toFixed(1).padStart(7)} ms`);
}
for (const name of ["program", "other"].filter((n) => results[n])) {
  const afterPaint = (mark) =>
    median(results[name].map(({ timeline: t }) => (t.settledMarks[mark] ?? NaN) - t.paint));
  const settled = median(results[name].map((r) => r.settledMs));
  console.log(
    `${name}: the deferred script requested ${afterPaint("qv:deferred-requested").toFixed(0)} ms ` +
      `after the first paint, loaded and evaluated ${afterPaint("qv:deferred-loaded").toFixed(0)} ms ` +
      `after it; memory settled ${settled} ms after that`,
  );
}
const assets = path.join(path.dirname(program), "page", "assets");
for (const name of readdirSync(assets).filter((n) => n.endsWith(".js"))) {
  const when = name.startsWith("index-") ? "before the first paint" : "after it";
  console.log(
    `program: script ${name} ${statSync(path.join(assets, name)).size} bytes, evaluated ${when}`,
  );
}
for (const name of ["program", "other"].filter((n) => results[n])) {
  const s = summary[name];
  console.log(
    `${name}: first paint ${(s.firstPaintMs / summary.floor.firstPaintMs).toFixed(2)}x the floor's,` +
      ` memory ${(s.memoryMiB / summary.floor.memoryMiB).toFixed(2)}x (targets: within 1.2x), memory ` +
      `${(s.memoryMiB / summary["default floor"].memoryMiB).toFixed(2)}x the default floor's (target: at most 1x)`,
  );
}
console.log(`load average at the end: ${load()}`);
