// Assistant benchmark in the real window, against the account service fake, on an account document
// holding the final text of the paper trace (about 105,000 characters):
// - the request: from Enter in the chat's message box to the page handing the turn to the native
//   side (the conversation, the document as Markdown and as plain text with positions, the
//   selection, the JSON text), beside a plain `editor.getText()` of the same document;
// - the edit: from the native side delivering the event that carries a replace-all of a word the
//   text holds about 100 times to the editor's DOM showing the change (one transaction through the
//   collaboration binding).
// The turns alternate between the word and a marked form of it, so every round replaces the same
// number of occurrences.
//
//   node bench/assistant.mjs build/quorvane-docs build/qv-fake-service [rounds] [trace]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { startFakeAndDriver } from "../tests/e2e/lib/account.mjs";
import { invoke } from "../tests/e2e/lib/bridge.mjs";
import { startPage, until } from "../tests/e2e/lib/page.mjs";
import { stopAll } from "../tests/e2e/lib/processes.mjs";
import { documentUpdate, finalText, quantile } from "./lib/trace.mjs";

const [program, fakeProgram, roundsText = "9", traceArg] = process.argv.slice(2);
if (!program || !fakeProgram) {
  console.error("usage: node bench/assistant.mjs PROGRAM FAKE_SERVICE [rounds] [trace]");
  process.exit(2);
}
const tracePath =
  traceArg ??
  path.join(import.meta.dirname, "..", "tests", "differential", "data", "paper-trace.json.gz");
const ROUNDS = Number(roundsText);
const WANTED_OCCURRENCES = 100;
const user = { email: "bench@example.com", password: "bench password", name: "Bench" };

function occurrences(text, word) {
  let count = 0;
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.length)) count++;
  return count;
}

// A word of the text found as close to 100 times as any (as a substring, as the edit finds it).
function wordNearHundred(text) {
  const words = new Set(text.match(/\b[a-z]{5,}\b/g));
  let best = null;
  for (const word of words) {
    const count = occurrences(text, word);
    if (!best || Math.abs(count - WANTED_OCCURRENCES) < Math.abs(best.count - WANTED_OCCURRENCES)) {
      best = { word, count };
    }
  }
  return best;
}

// Sends `message` from the chat's box; answers the ms from Enter to the cloud_stream call, and from
// the delivery of the event carrying the edit to the editor's DOM holding `marked` (or, with
// `back`, no longer holding it).
const TURN = `
  const [message, marked, back, done] = arguments;
  const handler = window.webkit.messageHandlers.qv;
  const post = handler.postMessage;
  const page = window.__qv;
  const deliver = page.deliver;
  let enterAt = 0;
  let requestMs = null;
  let editArrived = null;
  let editMs = null;
  handler.postMessage = function (text) {
    if (requestMs === null && text.includes('"cloud_stream"')) requestMs = performance.now() - enterAt;
    return post.call(this, text);
  };
  page.deliver = function (kind, id, payload) {
    if (editArrived === null && kind === 'event' && payload?.data?.includes('"clientAction"')) {
      editArrived = performance.now();
    }
    return deliver.call(this, kind, id, payload);
  };
  const view = document.querySelector('.ProseMirror');
  const observer = new MutationObserver(() => {
    if (editArrived !== null && editMs === null && view.textContent.includes(marked) !== back) {
      editMs = performance.now() - editArrived;
    }
  });
  observer.observe(view, {childList: true, characterData: true, subtree: true});
  const box = document.querySelector('#docs-assistant textarea');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, message);
  box.dispatchEvent(new Event('input', {bubbles: true}));
  setTimeout(() => {
    enterAt = performance.now();
    box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
    const finish = () => {
      if (!document.querySelector('#docs-assistant button[type=submit]') || editMs === null) {
        return setTimeout(finish, 20);
      }
      observer.disconnect();
      handler.postMessage = post;
      page.deliver = deliver;
      done({requestMs, editMs});
    };
    setTimeout(finish, 20);
  }, 50);`;

const GET_TEXT = `
  const editor = document.querySelector('.ProseMirror').editor;
  const start = performance.now();
  const text = editor.getText();
  return [performance.now() - start, text.length];`;

const text = finalText(tracePath);
const lines = text.split("\n");
const { word, count } = wordNearHundred(text);
const marked = `QQ${word}`;
const home = mkdtempSync(path.join(tmpdir(), "qv-bench-assistant-"));

try {
  process.env.QV_FAKE_SERVICE = fakeProgram;
  const { fake, driver } = await startFakeAndDriver(home, [user]);
  const session = await startPage(driver, program);
  await session.command("POST", "/timeouts", { script: 600_000 });
  const login = await invoke(session, "auth_login", { email: user.email, password: user.password });
  if (login.kind !== "resolve") throw new Error(`signing in: ${JSON.stringify(login.payload)}`);
  const created = await invoke(session, "cloud_api", {
    method: "POST",
    path: "/api/docs-hub/documents",
    body: { title: "Bench" },
  });
  const id = created.payload.data.id;
  const update = Buffer.from(documentUpdate(lines)).toString("base64");
  const filled = await invoke(session, "cloud_api", {
    method: "POST",
    path: `/api/docs-hub/documents/${id}/sync`,
    body: { after: 0, clientId: "bench", updates: [update] },
  });
  if (filled.payload?.status !== 200)
    throw new Error(`filling the document: ${JSON.stringify(filled)}`);

  await session.execute(
    'localStorage.setItem("docs_assistant_open", "1"); location.hash = arguments[0]; location.reload()',
    `#/d/${id}`,
  );
  await until(
    "the document in the editor",
    () =>
      session.execute(
        'return document.querySelector(".ProseMirror")?.lastElementChild?.textContent === arguments[0]' +
          ' && !!document.querySelector("#docs-assistant textarea")',
        lines.at(-1),
      ),
    60_000,
  );

  const requestMs = [];
  const editMs = [];
  const getTextMs = [];
  let shownLength = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const back = round % 2 === 1;
    const [from, to] = back ? [marked, word] : [word, marked];
    const turn = await session.executeAsync(
      TURN,
      `replace the word ${from} with ${to}`,
      marked,
      back,
    );
    requestMs.push(turn.requestMs);
    editMs.push(turn.editMs);
    const [ms, length] = await session.execute(GET_TEXT);
    getTextMs.push(ms);
    shownLength = length;
  }
  const [body] = (await fake.requests())
    .filter((r) => r.path === "/api/service-chat/docs/turn")
    .map((r) => JSON.parse(r.body));
  await session.end();

  const row = (name, values) => [
    name,
    quantile(values, 0.5).toFixed(2),
    quantile(values, 0.95).toFixed(2),
  ];
  console.log(
    `document: ${shownLength} characters of plain text; the word "${word}" ${count} times`,
  );
  console.log(
    `request body: ${JSON.stringify(body).length} characters (markdown and text cut to ` +
      `30,000 each, truncated ${body.context.client.docsEditor.truncated})`,
  );
  console.table([
    ["ms", "median", "p95"],
    row("Enter → turn handed to the native side", requestMs),
    row(`replace-all of ${count} occurrences → DOM`, editMs),
    row("editor.getText() (reference)", getTextMs),
  ]);
} finally {
  stopAll();
  rmSync(home, { recursive: true, force: true });
}
