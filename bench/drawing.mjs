// Drawing benchmark in the real window, on a local document holding the final text of the paper
// trace (about 105,000 characters, as bench/editor.mjs): how the way WebKit draws shows in use.
// - scrolling: the document scrolled from top to bottom, one step of STEP_PX per frame; the time
//   between frames (median, 95th percentile) and the whole way down;
// - idle: the processor time of the program's processes (window, web, network) over IDLE_MS with
//   the caret in the text, blinking, after a rest of REST_MS; in percent of one core.
// Each program in turn, ROUNDS times (fresh data directory each), the order turned each round:
// several programs (an older build, a wrapper that sets another drawing path) compare side by side.
//
// The processor time of the three processes per scrolled frame is given too: on a busy machine
// the time between frames scales with the load, the work done far less.
//
//   node bench/drawing.mjs rounds build/quorvane-docs [OTHER...]
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { localApi } from "../tests/e2e/lib/bridge.mjs";
import { openDocument } from "../tests/e2e/lib/editor.mjs";
import { startPage, until } from "../tests/e2e/lib/page.mjs";
import { appEnv, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";
import { cpuMs, treeSum, windowPid } from "./lib/processTree.mjs";
import { documentUpdate, finalText, quantile } from "./lib/trace.mjs";

const [roundsText, ...programs] = process.argv.slice(2);
if (!programs.length || !(Number(roundsText) > 0)) {
  console.error("usage: node bench/drawing.mjs ROUNDS PROGRAM [OTHER...]");
  process.exit(2);
}
const tracePath = path.join(
  import.meta.dirname,
  "..",
  "tests",
  "differential",
  "data",
  "paper-trace.json.gz",
);
const rounds = Number(roundsText);
const STEP_PX = 400;
const REST_MS = 3000;
const IDLE_MS = 10000;

// Scrolls the element that scrolls the document, one step per frame, to the bottom; answers the
// times between frames and the whole time.
const SCROLL = `
  const [step, done] = arguments;
  let box = document.querySelector('.ProseMirror');
  while (box && !(box.scrollHeight > box.clientHeight &&
      /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
  box ??= document.scrollingElement;
  box.scrollTop = 0;
  const frames = [];
  let last;
  requestAnimationFrame(function frame(now) {
    if (last !== undefined) frames.push(now - last);
    last = now;
    if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
      done({frames, height: box.scrollHeight});
      return;
    }
    box.scrollTop += step;
    requestAnimationFrame(frame);
  });`;
const CARET = `
  const view = document.querySelector('.ProseMirror');
  view.editor.commands.focus('start');
  return document.activeElement === view;`;

const lines = finalText(tracePath).split("\n");
const update = Buffer.from(documentUpdate(lines)).toString("base64");
const display = await startXvfb();

async function measure(binary) {
  const home = mkdtempSync(path.join(tmpdir(), "qv-bench-drawing-"));
  const env = appEnv(home, display);
  const driver = await startDriver(env);
  try {
    const session = await startPage(driver, binary);
    await session.command("POST", "/timeouts", { script: 600_000 });
    const id = (await localApi(session, "POST", "documents", { title: "Bench" })).data.id;
    const filled = await localApi(session, "POST", `documents/${id}/sync`, {
      after: 0,
      clientId: "bench",
      updates: [update],
    });
    if (filled.status !== 200) throw new Error(`filling the document: ${filled.status}`);
    await openDocument(session, id);
    await until("the whole text", () =>
      session.execute(
        'return document.querySelector(".ProseMirror")?.lastElementChild?.textContent === arguments[0]',
        lines.at(-1),
      ),
    );
    const pid = await windowPid(env);
    const start = Date.now();
    const scrollCpu = treeSum(pid, cpuMs);
    const { frames, height } = await session.executeAsync(SCROLL, STEP_PX);
    const scrollMs = Date.now() - start;
    const cpuPerFrame = (treeSum(pid, cpuMs) - scrollCpu) / frames.length;
    if (!(await session.execute(CARET))) throw new Error("the caret is not in the text");
    await new Promise((r) => setTimeout(r, REST_MS));
    const before = treeSum(pid, cpuMs);
    await new Promise((r) => setTimeout(r, IDLE_MS));
    const idlePercent = ((treeSum(pid, cpuMs) - before) / IDLE_MS) * 100;
    await session.end();
    return { frames, height, scrollMs, cpuPerFrame, idlePercent };
  } finally {
    driver.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const load = () =>
  loadavg()
    .map((n) => n.toFixed(1))
    .join(" ");
console.log(`document: ${lines.length} paragraphs; load average at start: ${load()}`);
const ways = programs.map((binary) => [binary, binary]);
const results = Object.fromEntries(ways.map(([name]) => [name, []]));
for (let i = 0; i < rounds; ++i) {
  const order = [...ways.slice(i % ways.length), ...ways.slice(0, i % ways.length)];
  for (const [name, binary] of order) results[name].push(await measure(binary));
  console.log(
    `round ${i + 1}: ${ways
      .map(([name]) => {
        const r = results[name].at(-1);
        return (
          `${name} scroll ${r.scrollMs} ms (${r.frames.length} frames, ${r.cpuPerFrame.toFixed(0)} ms ` +
          `of processor time each), idle ${r.idlePercent.toFixed(1)}%`
        );
      })
      .join(", ")} (load ${load()})`,
  );
}
stopAll();
for (const [name, list] of Object.entries(results)) {
  const frames = list.flatMap((r) => r.frames);
  const median = (values) => quantile(values, 0.5);
  console.log(
    `${name}: scrolling ${Math.round(median(list.map((r) => r.height)))} px: frame ` +
      `${quantile(frames, 0.5).toFixed(1)} ms (p95 ${quantile(frames, 0.95).toFixed(1)}), the way down ` +
      `${Math.round(median(list.map((r) => r.scrollMs)))} ms, processor time per frame (3 processes) ` +
      `${median(list.map((r) => r.cpuPerFrame)).toFixed(1)} ms; idle with the caret blinking ` +
      `${median(list.map((r) => r.idlePercent)).toFixed(1)}% of a core (medians of ${rounds})`,
  );
}
console.log(`load average at the end: ${load()}`);
