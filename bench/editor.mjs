// Editor benchmark in the real window, on a local document holding the final text of the paper
// trace (tests/differential/data; about 105,000 characters, one paragraph per line):
// - opening: from the document's address to an editable editor showing the whole text, laid
//   out, beside laying out the same paragraphs in a bare contenteditable element without the
//   CRDT (the floor), and beside the same element laid out as the editor lays out text (the
//   layout-equal reference);
// - typing: KEYS characters at the end, one keystroke every PACE_MS, each as the browser's own
//   text insertion; per keystroke the time until the page is done with it (the DOM changed and
//   every handler ran) and until the sync answer that acknowledges it arrives, beside the same
//   typing into the bare contenteditable element holding the same text (the floor).
//
//   node bench/editor.mjs build/quorvane-docs [keys] [pace_ms] [trace]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { localApi } from "../tests/e2e/lib/bridge.mjs";
import { storedText } from "../tests/e2e/lib/editor.mjs";
import { documentUpdate, finalText, quantile } from "./lib/trace.mjs";
import { startPage, until } from "../tests/e2e/lib/page.mjs";
import { appEnv, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";

const [program, keysText = "200", paceText = "200", traceArg] = process.argv.slice(2);
if (!program) {
  console.error("usage: node bench/editor.mjs PROGRAM [keys] [pace_ms] [trace]");
  process.exit(2);
}
const tracePath =
  traceArg ??
  path.join(import.meta.dirname, "..", "tests", "differential", "data", "paper-trace.json.gz");
// Enough for a steady median: the first opening also compiles the editor's code.
const OPENINGS = 9;

// Opens the document and answers the ms until the editor is editable, shows the last line and
// is laid out, looked at once per frame (at the frame's start, as the floor below ends).
const OPEN = `
  const [address, lastLine, done] = arguments;
  const start = performance.now();
  location.hash = address;
  function look() {
    const view = document.querySelector('.ProseMirror');
    const last = view?.lastElementChild;
    if (view?.contentEditable === 'true' && last?.textContent === lastLine) {
      void view.offsetHeight;
      done(performance.now() - start);
    } else {
      requestAnimationFrame(look);
    }
  }
  requestAnimationFrame(look);`;

// The floor of opening: the same paragraphs laid out in a bare contenteditable element. With
// `styled`, for reference only, laid out as the editor lays out text: in the document's styles, at
// the page's width, with white space kept (which every ProseMirror editor needs).
const OPEN_FLOOR = `
  const [lines, styled, done] = arguments;
  document.getElementById('bench-floor')?.remove();
  const start = performance.now();
  const floor = document.createElement('div');
  floor.id = 'bench-floor';
  floor.contentEditable = 'true';
  floor.style.cssText = 'position:fixed;inset:0;overflow:auto;background:white;z-index:99999';
  const body = styled ? floor.appendChild(document.createElement('div')) : floor;
  if (styled) {
    body.className = 'doc-content';
    body.style.cssText = 'width:640px;margin:0 auto;white-space:pre-wrap';
  }
  for (const line of lines) {
    const p = document.createElement('p');
    if (line) p.textContent = line; else p.appendChild(document.createElement('br'));
    body.appendChild(p);
  }
  document.body.appendChild(floor);
  void floor.offsetHeight;
  requestAnimationFrame(() => done(performance.now() - start));`;

// Types at the end of the element with the browser's text insertion, one keystroke every pace
// ms. A keystroke is done once a task queued behind it runs (the DOM changed and the editor's
// handlers and microtasks are over). With sync true, the page's sync calls are watched: an
// answer acknowledges every keystroke typed before its call was posted.
const TYPE = `
  const [selector, text, pace, sync, done] = arguments;
  const element = document.querySelector(selector);
  if (element.editor) element.editor.commands.focus('end');
  else {
    element.focus();
    const range = document.createRange();
    range.selectNodeContents(element.lastElementChild);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }
  const typedAt = [];
  const domMs = [];
  const ackMs = [];
  const callMs = [];
  const calls = new Map();
  let acked = 0;
  const handler = window.webkit.messageHandlers.qv;
  const post = handler.postMessage;
  const page = window.__qv;
  const deliver = page.deliver;
  if (sync) {
    handler.postMessage = function (message) {
      const {id, cmd, args} = JSON.parse(message);
      if (cmd === 'local_api' && args.path.endsWith('/sync') && args.body?.updates?.length) {
        calls.set(id, {upTo: typedAt.length, postedAt: performance.now()});
      }
      return post.call(handler, message);
    };
    page.deliver = function (kind, id, payload) {
      if (calls.has(id)) {
        const {upTo, postedAt} = calls.get(id);
        calls.delete(id);
        const now = performance.now();
        callMs.push(now - postedAt);
        for (; acked < upTo; acked++) ackMs.push(now - typedAt[acked]);
      }
      return deliver.call(page, kind, id, payload);
    };
  }
  const channel = new MessageChannel();
  let i = 0;
  function key() {
    const start = performance.now();
    typedAt.push(start);
    document.execCommand('insertText', false, text[i]);
    channel.port1.onmessage = () => {
      domMs.push(performance.now() - start);
      if (++i < text.length) setTimeout(key, pace);
      else finish();
    };
    channel.port2.postMessage(0);
  }
  function finish() {
    if (sync && acked < text.length) return setTimeout(finish, 20);
    handler.postMessage = post;
    page.deliver = deliver;
    done({domMs, ackMs, callMs});
  }
  key();`;

// The first keystroke into an empty paragraph beside the next one: ROUNDS times a new paragraph
// at the end (the browser's own paragraph insertion, as Enter makes it), then two keystrokes,
// each pace ms after the one before; each keystroke timed as in TYPE.
const FIRST_KEYS = `
  const [selector, rounds, pace, done] = arguments;
  const element = document.querySelector(selector);
  const focusEnd = () => {
    if (element.editor) return element.editor.commands.focus('end');
    element.focus();
    const range = document.createRange();
    range.selectNodeContents(element.lastElementChild);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  };
  const channel = new MessageChannel();
  const timed = (run) => new Promise((resolve) => {
    const start = performance.now();
    run();
    channel.port1.onmessage = () => resolve(performance.now() - start);
    channel.port2.postMessage(0);
  });
  const wait = () => new Promise((resolve) => setTimeout(resolve, pace));
  (async () => {
    const first = [];
    const second = [];
    for (let i = 0; i < rounds; i++) {
      focusEnd();
      await timed(() => document.execCommand('insertParagraph'));
      await wait();
      first.push(await timed(() => document.execCommand('insertText', false, 'a')));
      await wait();
      second.push(await timed(() => document.execCommand('insertText', false, 'b')));
      await wait();
    }
    done({first, second});
  })();`;

const text = finalText(tracePath);
const lines = text.split("\n");
const typed = "the quick brown fox jumps over the lazy dog ".repeat(10).slice(0, Number(keysText));
const pace = Number(paceText);
const home = mkdtempSync(path.join(tmpdir(), "qv-bench-editor-"));
try {
  const env = appEnv(home, await startXvfb());
  const driver = await startDriver(env);
  const session = await startPage(driver, program);
  await session.command("POST", "/timeouts", { script: 600_000 });
  const id = (await localApi(session, "POST", "documents", { title: "Bench" })).data.id;
  const update = Buffer.from(documentUpdate(lines)).toString("base64");
  const filled = await localApi(session, "POST", `documents/${id}/sync`, {
    after: 0,
    clientId: "bench",
    updates: [update],
  });
  if (filled.status !== 200) throw new Error(`filling the document: ${filled.status}`);

  const openMs = [];
  const floorOpenMs = [];
  const styledOpenMs = [];
  for (let round = 0; round < OPENINGS; round++) {
    await session.execute('location.hash = "#/"');
    await until("the home page", () =>
      session.execute('return !document.querySelector(".ProseMirror")'),
    );
    openMs.push(await session.executeAsync(OPEN, `#/d/${id}`, lines.at(-1)));
    floorOpenMs.push(await session.executeAsync(OPEN_FLOOR, lines, false));
    styledOpenMs.push(await session.executeAsync(OPEN_FLOOR, lines, true));
    await session.execute('document.getElementById("bench-floor").remove()');
  }

  const app = await session.executeAsync(TYPE, ".ProseMirror", typed, pace, true);
  const expected = text.split("\n").join("") + typed;
  await until(
    "the typing in the store",
    async () => {
      const load = await localApi(session, "GET", `documents/${id}/load`);
      return storedText(load.data.state) === expected;
    },
    60000,
  );
  const EMPTY_ROUNDS = 20;
  const appEmpty = await session.executeAsync(FIRST_KEYS, ".ProseMirror", EMPTY_ROUNDS, pace);
  await session.executeAsync(OPEN_FLOOR, lines, false);
  const floor = await session.executeAsync(TYPE, "#bench-floor", typed, pace, false);
  if (
    !(await session.execute('return document.getElementById("bench-floor").innerText'))
      .trimEnd()
      .endsWith(typed.trimEnd())
  ) {
    throw new Error("the floor did not receive the typing");
  }
  const floorEmpty = await session.executeAsync(FIRST_KEYS, "#bench-floor", EMPTY_ROUNDS, pace);
  await session.end();

  const row = (name, values, floorValues, target) => {
    const median = quantile(values, 0.5);
    const cells = [name, median.toFixed(2), quantile(values, 0.95).toFixed(2)];
    if (floorValues) {
      const floorMedian = quantile(floorValues, 0.5);
      const ratio = median / floorMedian;
      cells.push(
        floorMedian.toFixed(2),
        quantile(floorValues, 0.95).toFixed(2),
        `${ratio.toFixed(2)}×`,
        ratio <= target ? `met (≤ ${target}×)` : `missed (> ${target}×)`,
      );
    } else {
      cells.push("-", "-", "-", "-");
    }
    return cells;
  };
  const table = [
    ["ms", "median", "p95", "floor median", "floor p95", "ratio", "target"],
    row(`opening (${OPENINGS}×, to editable and laid out)`, openMs, floorOpenMs, 2),
    row("  beside the floor laid out as the editor lays out text", openMs, styledOpenMs, 1.5),
    row(`keystroke to DOM (${typed.length})`, app.domMs, floor.domMs, 3),
    row(
      `first keystroke into an empty paragraph (${EMPTY_ROUNDS})`,
      appEmpty.first,
      floorEmpty.first,
      3,
    ),
    row("  the keystroke after it", appEmpty.second, floorEmpty.second, 3),
    row("keystroke to sync answer", app.ackMs, null),
    row(`sync call with updates (${app.callMs.length})`, app.callMs, null),
  ];
  const widths = table[0].map((_, c) => Math.max(...table.map((r) => r[c].length)));
  console.log(
    `document: ${text.length} characters in ${lines.length} paragraphs; ` +
      `typing ${typed.length} keystrokes ${pace} ms apart`,
  );
  for (const r of table) console.log(r.map((cell, c) => cell.padEnd(widths[c])).join("  "));
  console.log(
    `openings (ms): ${openMs.map(Math.round).join(", ")}; floor: ${floorOpenMs.map(Math.round).join(", ")}; ` +
      `laid out as the editor: ${styledOpenMs.map(Math.round).join(", ")}`,
  );
} finally {
  stopAll();
  rmSync(home, { recursive: true, force: true });
}
