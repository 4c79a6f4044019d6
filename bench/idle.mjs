// Idle benchmark: the processor time the program takes while the user leaves it alone, on the
// screens a returning user rests on (the home page with documents, the settings dialog over it,
// an open document with the caret in its text, and with the keyboard elsewhere), beside the floor (a bare WebKitGTK view with the
// same settings showing a static page). Each screen is left to settle, then the processor time
// of the window's process and WebKit's processes below it is read over a window of time, as a
// share of one core. Every round starts each program afresh on a new data directory.
//
//   node bench/idle.mjs build/quorvane-docs build/qv-startup-floor [rounds] [settle_s] [window_s]
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { localApi } from "../tests/e2e/lib/bridge.mjs";
import { appEnv, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";
import { until } from "../tests/e2e/lib/waiting.mjs";
import { Session } from "../tests/e2e/lib/webdriver.mjs";
import { cpuMs, median, treeSum, windowPid } from "./lib/processTree.mjs";

const [program, floor, roundsText = "3", settleText = "10", windowText = "10"] =
  process.argv.slice(2);
if (!program || !floor) {
  console.error("usage: node bench/idle.mjs PROGRAM FLOOR [rounds] [settle_s] [window_s]");
  process.exit(2);
}
const rounds = Number(roundsText);
const SETTLE_MS = Number(settleText) * 1000;
const WINDOW_MS = Number(windowText) * 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The share of one core (%) the program's processes use over the window, once settled.
async function idleShare(pid) {
  await sleep(SETTLE_MS);
  const before = treeSum(pid, cpuMs);
  const start = performance.now();
  await sleep(WINDOW_MS);
  return (100 * (treeSum(pid, cpuMs) - before)) / (performance.now() - start);
}

async function started(binary, display, work) {
  const home = mkdtempSync(path.join(tmpdir(), "qv-bench-idle-"));
  const env = appEnv(home, display);
  const driver = await startDriver(env);
  const session = await Session.start(driver.url, binary);
  try {
    return await work(session, await windowPid(env));
  } finally {
    await session.end();
    driver.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// Clicks the button with this label or text.
const CLICK = `[...document.querySelectorAll('button')].find((b) =>
    b.getAttribute('aria-label') === arguments[0] || b.textContent.trim() === arguments[0]).click()`;
const shows = (session, what, script) => until(what, () => session.execute(script));

// The program's screens in turn, in one run of it: two documents on the home page (the continue
// cards and the grid), the settings dialog over them, then one of them open with the caret at
// the end of its text.
async function programRound(session, pid) {
  await shows(session, "the home page", 'return !!document.querySelector("input[type=search]")');
  const ids = [];
  for (const title of ["Garden plan", "Reading notes"]) {
    const { data } = await localApi(session, "POST", "documents", { title });
    const text = `The notes of ${title.toLowerCase()}, as left yesterday.`;
    await localApi(session, "POST", `documents/${data.id}/snapshot`, {
      contentJson: {
        type: "doc",
        content: [{ type: "paragraph", content: [{ type: "text", text }] }],
      },
      plainText: text,
    });
    ids.push(data.id);
  }
  await session.execute(`dispatchEvent(new Event('docs-desktop:local-changed'))`);
  await shows(
    session,
    "the continue cards",
    'return document.querySelectorAll("section[aria-labelledby=home-continue] li").length === 2',
  );
  const home = await idleShare(pid);

  await session.execute(CLICK, "Settings");
  await shows(session, "the settings dialog", 'return !!document.querySelector("[role=dialog]")');
  const settings = await idleShare(pid);
  await session.execute(CLICK, "Close");

  await session.execute("location.hash = arguments[0]", `#/d/${ids[0]}`);
  await shows(
    session,
    "the editor",
    'return !!document.querySelector(".ProseMirror")?.isContentEditable',
  );
  await session.execute(`document.querySelector('.ProseMirror').editor.commands.focus('end')`);
  const document = await idleShare(pid);
  // The same document with the keyboard elsewhere: what the caret's blinking costs.
  await session.execute("document.activeElement.blur()");
  const unfocused = await idleShare(pid);
  return { home, settings, document, unfocused };
}

const load = () =>
  loadavg()
    .map((n) => n.toFixed(1))
    .join(" ");
console.log(
  `rounds: ${rounds}, settle ${SETTLE_MS / 1000} s, measured over ${WINDOW_MS / 1000} s, ` +
    `load average at start: ${load()}`,
);
const display = await startXvfb();
const results = { floor: [], home: [], settings: [], document: [], unfocused: [] };
try {
  for (let i = 0; i < rounds; ++i) {
    results.floor.push(await started(floor, display, (_, pid) => idleShare(pid)));
    const round = await started(program, display, programRound);
    for (const [name, share] of Object.entries(round)) results[name].push(share);
    console.log(
      `round ${i + 1}: floor ${results.floor.at(-1).toFixed(1)}%, ` +
        `home with documents ${round.home.toFixed(1)}%, settings ${round.settings.toFixed(1)}%, ` +
        `open document ${round.document.toFixed(1)}%, without the keyboard ` +
        `${round.unfocused.toFixed(1)}% (load ${load()})`,
    );
  }
} finally {
  stopAll();
}
const names = {
  floor: "floor (bare view, static page)",
  home: "home page, two documents",
  settings: "settings dialog",
  document: "open document, caret in the text",
  unfocused: "open document, keyboard elsewhere",
};
console.log("share of one core at rest (3 processes), median of the rounds:");
for (const [name, list] of Object.entries(results)) {
  const share = median(list);
  const beside =
    name === "floor"
      ? ""
      : ` (${(share - median(results.floor)).toFixed(1)} points above the floor)`;
  console.log(`  ${names[name].padEnd(34)} ${share.toFixed(1).padStart(6)}%${beside}`);
}
console.log(`load average at the end: ${load()}`);
