// Bridge burst benchmark: 5,000 local API calls fired at once from page script in the real
// window. Per round (a fresh program each): the time until the last answer, the longest stall
// seen by a page-side timer and by WebDriver script calls made during the burst, and the
// program's peak thread count. Prints each round and the medians.
//
//   node bench/bridge_burst.mjs build/quorvane-docs [rounds] [calls]
import { mkdtempSync, rmSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import path from "node:path";

import { runBurst } from "../tests/e2e/lib/burst.mjs";
import { startPage } from "../tests/e2e/lib/page.mjs";
import { appEnv, run, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";

const [program, roundsText = "5", callsText = "5000"] = process.argv.slice(2);
if (!program) {
  console.error("usage: node bench/bridge_burst.mjs PROGRAM [rounds] [calls]");
  process.exit(2);
}
const rounds = Number(roundsText);
const calls = Number(callsText);

async function windowPid(env) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  const id = tree.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("ai\.quorvane\.docs"/m)?.[1];
  return Number((await run("xprop", ["-id", id, "_NET_WM_PID"], env)).split("=")[1]);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const display = await startXvfb();
const results = [];
try {
  for (let round = 0; round < rounds; round++) {
    const home = mkdtempSync(path.join(tmpdir(), "qv-bench-"));
    const env = appEnv(home, display);
    const driver = await startDriver(env);
    const session = await startPage(driver, program);
    // Let the first screen's own calls settle.
    await new Promise((r) => setTimeout(r, 1000));
    const r = await runBurst(session, calls, { pid: await windowPid(env) });
    await session.end();
    driver.stop();
    rmSync(home, { recursive: true, force: true });
    if (r.distinct !== calls || r.twice || r.rejected) {
      throw new Error(`round ${round}: ${JSON.stringify(r)}`);
    }
    results.push(r);
    console.log(
      `round ${round + 1}: posting ${r.postingMs.toFixed(0)} ms, last answer ` +
        `${r.lastAnswerMs.toFixed(0)} ms, page stall ` +
        `${r.longestGapMs.toFixed(0)} ms, WebDriver stall ${r.longestProbeMs.toFixed(0)} ms ` +
        `(${r.probes} probes), peak threads ${r.peakThreads}, load average ${loadavg()[0].toFixed(1)}`,
    );
  }
} finally {
  stopAll();
}
const m = (key) => median(results.map((r) => r[key])).toFixed(0);
console.log(
  `${calls} calls, ${cpus().length} cores, medians of ${rounds}: last answer ${m("lastAnswerMs")} ms, ` +
    `page stall ${m("longestGapMs")} ms, WebDriver stall ${m("longestProbeMs")} ms, ` +
    `peak threads ${m("peakThreads")}`,
);
console.log(
  `worst: page stall ${Math.max(...results.map((r) => r.longestGapMs)).toFixed(0)} ms, ` +
    `WebDriver stall ${Math.max(...results.map((r) => r.longestProbeMs)).toFixed(0)} ms, ` +
    `peak threads ${Math.max(...results.map((r) => r.peakThreads))}`,
);
