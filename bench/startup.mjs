// Start-up benchmark: time from launching the program to the page's first contentful paint, and
// the total memory of the program with WebKit's web and network processes, beside the floor (the
// same web view showing a static page). Each program is started ROUNDS times on a fresh data
// directory under Xvfb through WebKitWebDriver; the medians are reported.
//
//   node bench/startup.mjs build/quorvane-docs build/qv-startup-floor [rounds]
import {mkdtempSync, readdirSync, rmSync, statSync} from 'node:fs';
import {loadavg, tmpdir} from 'node:os';
import path from 'node:path';

import {appEnv, run, startDriver, startXvfb, stopAll} from '../tests/e2e/lib/processes.mjs';
import {Session} from '../tests/e2e/lib/webdriver.mjs';
import {cpuMs, median, pssMiB, treeSum, windowPid} from './lib/processTree.mjs';

const [program, floor, roundsText = '7'] = process.argv.slice(2);
if (!program || !floor) {
  console.error('usage: node bench/startup.mjs PROGRAM FLOOR [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText);
// Memory is read once the page has settled after its first paint.
const SETTLE_MS = 2000;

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

async function measure(binary, display) {
  const home = mkdtempSync(path.join(tmpdir(), 'qv-bench-'));
  const env = appEnv(home, display);
  const driver = await startDriver(env);
  const launched = Date.now();
  const session = await Session.start(driver.url, binary);
  const timeline = await session.executeAsync(TIMELINE);
  const pid = await windowPid(env);
  const cpu = treeSum(pid, cpuMs);
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  // The marks made since, such as those of the deferred script's loading.
  timeline.settledMarks = await session.execute(
      `return Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]))`);
  const memory = treeSum(pid, pssMiB);
  await session.end();
  driver.stop();
  rmSync(home, {recursive: true, force: true});
  return {
    paintMs: timeline.origin + timeline.paint - launched,
    navigationMs: timeline.origin - launched,
    memoryMiB: memory,
    cpuMs: cpu,
    timeline,
  };
}

const load = () => loadavg().map((n) => n.toFixed(1)).join(' ');

// The parts of the time from navigation start to first paint, in the order they happen. Each
// part ends at a point of the timeline; a point the round did not record (the floor fetches no
// files and marks nothing) leaves its part out. Files served by the program's own scheme have no
// resource timing, so reading the script and style sheet counts with compiling the script.
const POINTS = [
  ['entry page read', (t) => t.page?.responseEnd],
  ['script read and compiled', (t) => t.marks['qv:evaluate-start']],
  ['modules evaluated', (t) => t.marks['qv:evaluate-end']],
  ['first render', (t) => t.marks['qv:first-render']],
  ['style, layout, paint, composite', (t) => t.paint],
];
function split(list) {
  const parts = [];
  for (let i = 0; i < POINTS.length; ++i) {
    const durations = [];
    for (const {timeline} of list) {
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

const fonts = (await run('fc-list', [], process.env)).split('\n').filter(Boolean).length;
console.log(`rounds: ${rounds}, fonts (fc-list): ${fonts}, load average at start: ${load()}`);
const display = await startXvfb();
const results = {program: [], floor: []};
for (let i = 0; i < rounds; ++i) {
  results.floor.push(await measure(floor, display));
  results.program.push(await measure(program, display));
  const [f, p] = [results.floor.at(-1), results.program.at(-1)];
  console.log(`round ${i + 1}: floor ${Math.round(f.paintMs)} ms ${Math.round(f.memoryMiB)} MiB, ` +
      `program ${Math.round(p.paintMs)} ms ${Math.round(p.memoryMiB)} MiB (load ${load()})`);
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
  console.log(`${name.padEnd(8)} first paint ${s.firstPaintMs} ms (page load started at ` +
      `${s.navigationMs} ms), memory (PSS, 3 processes) ${s.memoryMiB} MiB, processor time ` +
      `by the first paint (3 processes) ${s.cpuMs} ms`);
}
for (const [name, list] of Object.entries(results)) {
  console.log(`${name}: from navigation start to first paint (medians of each part)`);
  for (const [part, ms] of split(list)) console.log(`  ${part.padEnd(34)} ${ms.toFixed(1).padStart(7)} ms`);
}
const afterPaint = (mark) => median(results.program.map(({timeline: t}) =>
  (t.settledMarks[mark] ?? NaN) - t.paint));
console.log(`program: the deferred script requested ${afterPaint('qv:deferred-requested').toFixed(0)} ms ` +
    `after the first paint, loaded and evaluated ${afterPaint('qv:deferred-loaded').toFixed(0)} ms after it`);
const assets = path.join(import.meta.dirname, '..', 'dist', 'assets');
for (const name of readdirSync(assets).filter((n) => n.endsWith('.js'))) {
  const when = name.startsWith('index-') ? 'before the first paint' : 'after it';
  console.log(`program: script ${name} ${statSync(path.join(assets, name)).size} bytes, evaluated ${when}`);
}
console.log(`ratio    first paint ${(summary.program.firstPaintMs / summary.floor.firstPaintMs).toFixed(2)}x,` +
    ` memory ${(summary.program.memoryMiB / summary.floor.memoryMiB).toFixed(2)}x (target: within 1.2x)` +
    `; load average at the end: ${load()}`);
