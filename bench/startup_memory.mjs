// Start-up memory, split: where the program's memory beyond the floor's goes once its first
// screen has settled. WebKit's default view shows the floor's page (what any program on this web
// view costs here), the floor is shown three ways and the program once per round:
// - the floor with its own page (one line of text);
// - the floor with the program's style sheet and fonts but that same line: what styles and
//   fonts cost;
// - the floor with a static copy of the program's first screen (its DOM as drawn, style sheet and
//   fonts inlined, no script): what drawing the screen costs;
// - the program: the rest is its script and its native side.
// Each line gives the proportional set size (PSS, MiB) of the window's process, WebKit's web
// process and its network process, medians of the rounds.
//
//   node bench/startup_memory.mjs build/quorvane-docs build/qv-startup-floor [rounds]
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { appEnv, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";
import { Session } from "../tests/e2e/lib/webdriver.mjs";
import { eachInTree, median, pssMiB, treeSum, windowPid } from "./lib/processTree.mjs";
import { DEFERRED_LOADED, settledMemory } from "./lib/settled.mjs";

const [program, floor, roundsText = "5"] = process.argv.slice(2);
if (!program || !floor) {
  console.error("usage: node bench/startup_memory.mjs PROGRAM FLOOR [rounds]");
  process.exit(2);
}
const rounds = Number(roundsText);
const FIRST_PAINT = `
  const done = arguments[0];
  new PerformanceObserver(() => done(true)).observe({type: 'paint', buffered: true});`;

const work = mkdtempSync(path.join(tmpdir(), "qv-bench-memory-"));
const display = await startXvfb();

// Starts `binary` (with `extraEnv`), waits for its first paint and its memory to settle (as in
// bench/startup.mjs), gives `look(session)` and the PSS of each of its processes, by process name.
async function started(binary, extraEnv, look = async () => undefined) {
  const home = mkdtempSync(path.join(work, "home-"));
  const env = { ...appEnv(home, display), ...extraEnv };
  const driver = await startDriver(env);
  const session = await Session.start(driver.url, binary);
  try {
    await session.executeAsync(FIRST_PAINT);
    await session.executeAsync(DEFERRED_LOADED);
    const byProcess = (pid) =>
      Object.fromEntries(
        eachInTree(pid, pssMiB).map(({ name, value }) => [
          /WebKitWebProc/.test(name) ? "web" : /WebKitNetwork/.test(name) ? "network" : "window",
          value,
        ]),
      );
    const { detail: pss } = await settledMemory(
      await windowPid(env),
      (pid) => treeSum(pid, pssMiB),
      byProcess,
    );
    return { pss, seen: await look(session) };
  } finally {
    await session.end();
    driver.stop();
  }
}

// The program's first screen as the bare view can show it: the drawn DOM without its scripts,
// the style sheet inline with its fonts as data addresses. `head` alone keeps only the styles,
// over the floor's own line of text.
const STATIC_COPY = `
  for (const node of document.querySelectorAll('script, link')) node.remove();
  return document.documentElement.outerHTML;`;
function staticPages(html) {
  const assets = path.join(path.dirname(program), "page", "assets");
  let css = readFileSync(
    path.join(
      assets,
      readdirSync(assets).find((n) => n.endsWith(".css")),
    ),
    "utf8",
  );
  for (const font of readdirSync(assets).filter((n) => n.endsWith(".woff2"))) {
    const data = readFileSync(path.join(assets, font)).toString("base64");
    css = css.split(`/assets/${font}`).join(`data:font/woff2;base64,${data}`);
  }
  const styled = html.replace("</head>", () => `<style>${css}</style></head>`);
  const body = styled.indexOf("<body");
  const line = '<body><div style="padding:40px;font:28px serif">Quorvane Docs</div></body>';
  const write = (name, text) => {
    const file = path.join(work, name);
    writeFileSync(file, `<!doctype html>${text}`);
    return file;
  };
  return {
    styles: write("styles.html", styled.slice(0, body) + line + "</html>"),
    screen: write("screen.html", styled),
  };
}

const { seen: html } = await started(program, {}, (session) => session.execute(STATIC_COPY));
const pages = staticPages(html);
const ways = [
  ["WebKit's default view, the floor's page", floor, { QV_FLOOR_DEFAULTS: "1" }],
  ["floor, its own page", floor, {}],
  ["floor, the style sheet and fonts", floor, { QV_FLOOR_PAGE: pages.styles }],
  ["floor, a static copy of the first screen", floor, { QV_FLOOR_PAGE: pages.screen }],
  ["program", program, {}],
];
const results = ways.map(() => []);
for (let i = 0; i < rounds; ++i) {
  for (const [index, [, binary, env]] of ways.entries())
    results[index].push((await started(binary, env)).pss);
  console.log(
    `round ${i + 1} done (load ${loadavg()
      .map((n) => n.toFixed(1))
      .join(" ")})`,
  );
}
stopAll();
rmSync(work, { recursive: true, force: true });

const PROCESSES = ["window", "web", "network"];
console.log(
  `PSS in MiB, medians of ${rounds}` +
    `\n${"shown".padEnd(44)}${PROCESSES.map((p) => p.padStart(9)).join("")}${"total".padStart(9)}`,
);
const totals = [];
for (const [index, [name]] of ways.entries()) {
  const row = PROCESSES.map((proc) => median(results[index].map((r) => r[proc] ?? 0)));
  totals.push(
    median(results[index].map((r) => PROCESSES.reduce((sum, p) => sum + (r[p] ?? 0), 0))),
  );
  console.log(
    `${name.padEnd(44)}${row.map((v) => v.toFixed(1).padStart(9)).join("")}` +
      `${totals.at(-1).toFixed(1).padStart(9)}`,
  );
}
const [defaults, bare, styles, screen, whole] = totals;
console.log(
  `styles and fonts ${(styles - bare).toFixed(1)}, drawing the first screen ` +
    `${(screen - styles).toFixed(1)}, script and native side ${(whole - screen).toFixed(1)} MiB; ` +
    `the static copy alone is ${(screen / bare).toFixed(2)}x the floor, the program ` +
    `${(whole / bare).toFixed(2)}x (${(whole / defaults).toFixed(2)}x WebKit's default view)`,
);
