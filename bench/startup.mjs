// Start-up benchmark: time from launching the program to the page's first contentful paint, and
// the total memory of the program with WebKit's web and network processes, beside the floor (the
// same web view showing a static page). Each program is started ROUNDS times on a fresh data
// directory under Xvfb through WebKitWebDriver; the medians are reported.
//
//   node bench/startup.mjs build/quorvane-docs build/qv-startup-floor [rounds]
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {appEnv, run, startDriver, startXvfb, stopAll} from '../tests/e2e/lib/processes.mjs';
import {Session} from '../tests/e2e/lib/webdriver.mjs';

const [program, floor, roundsText = '7'] = process.argv.slice(2);
if (!program || !floor) {
  console.error('usage: node bench/startup.mjs PROGRAM FLOOR [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText);
// Memory is read once the page has settled after its first paint.
const SETTLE_MS = 2000;

// [navigation start, first contentful paint], both in milliseconds since the epoch.
const FIRST_PAINT = `
  const done = arguments[0];
  const report = (entry) => done([performance.timeOrigin, performance.timeOrigin + entry.startTime]);
  const seen = performance.getEntriesByName('first-contentful-paint')[0];
  if (seen) report(seen);
  else new PerformanceObserver((list) => report(list.getEntries()[0]))
      .observe({type: 'paint', buffered: true});`;
function children() {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

// Proportional set size of a process and all its descendants, in MiB.
function treePssMiB(pid) {
  const byParent = children();
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      total += Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]);
    } catch {
      // gone meanwhile
    }
    stack.push(...(byParent.get(p) ?? []));
  }
  return total / 1024;
}

async function windowPid(env) {
  const tree = await run('xwininfo', ['-root', '-tree'], env);
  const id = tree.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("(?:ai\.quorvane\.docs|qv-startup-floor)"/m)?.[1];
  return Number((await run('xprop', ['-id', id, '_NET_WM_PID'], env)).split('=')[1]);
}

async function measure(binary, display) {
  const home = mkdtempSync(path.join(tmpdir(), 'qv-bench-'));
  const env = appEnv(home, display);
  const driver = await startDriver(env);
  const launched = Date.now();
  const session = await Session.start(driver.url, binary);
  const [navigated, painted] = await session.executeAsync(FIRST_PAINT);
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const memory = treePssMiB(await windowPid(env));
  await session.end();
  driver.stop();
  rmSync(home, {recursive: true, force: true});
  return {paintMs: painted - launched, navigationMs: navigated - launched, memoryMiB: memory};
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const display = await startXvfb();
const results = {program: [], floor: []};
for (let i = 0; i < rounds; ++i) {
  results.floor.push(await measure(floor, display));
  results.program.push(await measure(program, display));
}
stopAll();
const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    firstPaintMs: Math.round(median(list.map((r) => r.paintMs))),
    navigationMs: Math.round(median(list.map((r) => r.navigationMs))),
    memoryMiB: Math.round(median(list.map((r) => r.memoryMiB))),
  };
}
console.log(`rounds: ${rounds}`);
for (const [name, s] of Object.entries(summary)) {
  console.log(`${name.padEnd(8)} first paint ${s.firstPaintMs} ms (page load started at ` +
      `${s.navigationMs} ms), memory (PSS, 3 processes) ${s.memoryMiB} MiB`);
}
console.log(`ratio    first paint ${(summary.program.firstPaintMs / summary.floor.firstPaintMs).toFixed(2)}x,` +
    ` memory ${(summary.program.memoryMiB / summary.floor.memoryMiB).toFixed(2)}x (target: within 1.2x)`);
