// Typing benchmark in the real window: an open local document receives the first CHARS
// characters of the final text of the paper trace (../shared/bench), one keystroke-sized
// transaction at a time, in bursts with PACE_MS between them (lines become paragraphs). Reports
// the time a keystroke takes in the page (editor, shared document and sync provider together),
// how many sync calls carried the typing to the store and how large the stored state is, and how
// long after the last keystroke the store holds the whole text.
//
//   node bench/editor.mjs build/quorvane-docs [chars] [pace_ms] [trace]
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {gunzipSync} from 'node:zlib';

import * as Y from '../web/node_modules/yjs/dist/yjs.mjs';

import {invoke} from '../tests/e2e/lib/bridge.mjs';
import {startDriver, startXvfb, stopAll} from '../tests/e2e/lib/processes.mjs';
import {Session} from '../tests/e2e/lib/webdriver.mjs';

const [program, charsText = '20000', paceText = '0', traceArg] = process.argv.slice(2);
if (!program) {
  console.error('usage: node bench/editor.mjs PROGRAM [chars] [pace_ms] [trace]');
  process.exit(2);
}
const tracePath = traceArg ??
    path.join(import.meta.dirname, '..', '..', 'shared', 'bench', 'paper-trace.json.gz');

// The final text of the trace: every tuple applied in order.
function finalText(file) {
  const tuples = JSON.parse(gunzipSync(readFileSync(file)).toString('utf8'));
  let text = '';
  for (const [position, deleteCount, inserted] of tuples) {
    text = text.slice(0, position) + inserted + text.slice(position + deleteCount);
  }
  return text;
}

// The text of a stored state: its paragraphs' text, one after the other.
function storedText(base64) {
  const doc = new Y.Doc();
  if (base64) Y.applyUpdate(doc, Buffer.from(base64, 'base64'));
  return doc.getXmlFragment('default').toArray()
      .map((block) => block.toArray().map((part) => part.toString()).join('')).join('');
}

// Types the text at the end of the document, in bursts of BURST keystrokes (the page's clock is
// too coarse to time one), and answers each burst's time per keystroke in ms.
const BURST = 64;
const TYPE = `
  const [text, pace, burst, done] = arguments;
  const editor = document.querySelector('.ProseMirror').editor;
  const times = [];
  let i = 0;
  function next() {
    const end = Math.min(text.length, i + burst);
    const start = performance.now();
    for (; i < end; i++) {
      const state = editor.state;
      const at = state.doc.content.size - 1;
      const tr = text[i] === '\\n' ? state.tr.split(at) : state.tr.insertText(text[i], at);
      editor.view.dispatch(tr);
    }
    times.push((performance.now() - start) / burst);
    if (i < text.length) setTimeout(next, pace);
    else done({times, typedAt: Date.now()});
  }
  next();`;

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function until(check, timeout) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function localApi(session, method, apiPath, body = null) {
  const answer = await invoke(session, 'local_api', {method, path: apiPath, body});
  return typeof answer.payload === 'string' ? JSON.parse(answer.payload) : answer.payload;
}

const text = finalText(tracePath).slice(0, Number(charsText));
const pace = Number(paceText);
const home = mkdtempSync(path.join(tmpdir(), 'qv-bench-editor-'));
try {
  const display = await startXvfb();
  const env = {
    ...process.env,
    DISPLAY: display,
    QUORVANE_AUTOMATION: '1',
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  delete env.QUORVANE_API_URL;
  const driver = await startDriver(env);
  const session = await Session.start(driver.url, program);
  await until(() => session.execute('return !!document.querySelector("main")'), 10000);
  const id = (await localApi(session, 'POST', 'documents', {title: 'Bench'})).data.id;
  await session.execute('location.hash = arguments[0]', `#/d/${id}`);
  await until(() => session.execute('return !!document.querySelector(".ProseMirror")'), 10000);

  const started = Date.now();
  await session.command('POST', '/timeouts', {script: 3_600_000});
  const {times, typedAt} = await session.executeAsync(TYPE, text, pace, BURST);
  const typingMs = Date.now() - started;
  const expected = text.split('\n').join('');
  await until(async () => {
    const load = await localApi(session, 'GET', `documents/${id}/load`);
    return storedText(load.data.state) === expected;
  }, 120000);
  const durableMs = Date.now() - typedAt;
  const load = await localApi(session, 'GET', `documents/${id}/load`);
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`typed ${text.length} characters in ${typingMs} ms (pace ${pace} ms)`);
  console.log(`ms per keystroke over bursts of ${BURST}: median ${quantile(sorted, 0.5).toFixed(3)}, ` +
      `p95 ${quantile(sorted, 0.95).toFixed(3)}, max ${sorted.at(-1).toFixed(3)}`);
  const stored = Buffer.from(load.data.state, 'base64');
  const reencoded = new Y.Doc();
  Y.applyUpdate(reencoded, stored);
  console.log(`sync calls with updates: ${load.data.seq}; stored state ${stored.length} bytes ` +
      `(the same document encoded afresh: ${Y.encodeStateAsUpdate(reencoded).length} bytes)`);
  console.log(`the store holds the whole text ${durableMs} ms after the last keystroke`);
  await session.end();
} finally {
  stopAll();
  rmSync(home, {recursive: true, force: true});
}
