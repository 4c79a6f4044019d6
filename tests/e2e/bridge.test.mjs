// The bridge in the real window under what a hostile frame or a page in a hurry could do: only
// the top-level page is heard, every call with an id is answered, and a burst of calls leaves
// the window answering.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { invoke, localApi } from "./lib/bridge.mjs";
import { runBurst } from "./lib/burst.mjs";
import { screenshot, startPage, until } from "./lib/page.mjs";
import { appEnv, startDriver, startXvfb } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("bridge");
let env;
let driver;

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
});

after(() => endRun(home));

async function titles(session) {
  const list = await localApi(session, "GET", "documents?limit=100");
  return list.data.documents.map((d) => d.title);
}

describe("the bridge", () => {
  let session;
  before(async () => {
    session = await startPage(driver, program);
  });
  after(async () => {
    if (session) await session.end();
  });

  test("ignores a sandboxed frame, even one showing the app itself, and still hears the page", async () => {
    // The app's own page in a frame of origin "null": its scripts run and call as the page does.
    await session.execute(`
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.src = '/index.html';
      document.body.append(frame);`);
    await session.command("POST", "/frame", { id: 0 });
    const inFrame = await until("the framed page", () =>
      session.execute(`
      if (document.readyState !== 'complete') return null;
      let parentKey;
      try { parentKey = parent.__qvKey; } catch (error) { parentKey = error.name; }
      const post = (id, key) => window.webkit.messageHandlers.qv.postMessage(JSON.stringify(
          {id, cmd: 'local_api', args: {method: 'POST', path: 'documents',
                                         body: {title: 'From a frame ' + id}}, key}));
      post('f1', window.__qvKey);
      post('f2', parentKey);
      post('f3', '0123456789abcdef0123456789abcdef');
      return {origin: origin, key: window.__qvKey ?? null, parentKey};`),
    );
    await session.command("POST", "/frame/parent", {});
    assert.deepEqual(inFrame, { origin: "null", key: null, parentKey: "SecurityError" });

    // The page's own calls go on; none of the frame's was carried out.
    const created = await localApi(session, "POST", "documents", { title: "From the page" });
    assert.equal(created.status, 201);
    const deadline = Date.now() + 1000;
    while (Date.now() < deadline) {
      assert.deepEqual(
        (await titles(session)).filter((t) => t.startsWith("From")),
        ["From the page"],
      );
      await new Promise((r) => setTimeout(r, 100));
    }
  });

  test("answers under its id a call without a command, and reads a lone surrogate as U+FFFD", async () => {
    assert.deepEqual(await invoke(session, undefined), {
      kind: "reject",
      payload: "invalid call: `cmd` is not a string",
    });
    assert.deepEqual(await invoke(session, 7), {
      kind: "reject",
      payload: "invalid call: `cmd` is not a string",
    });
    // JSON.stringify writes half a surrogate pair as "\\ud800".
    const created = await localApi(session, "POST", "documents", { title: "half \ud800 pair" });
    assert.equal(created.status, 201);
    assert.equal(created.data.title, "half \ufffd pair");
  });

  test("answers a call nested far too deep under its id, and keeps working", async () => {
    const answer = await session.executeAsync(`
      const done = arguments[0];
      const page = window.__qv;
      window.__qv = {deliver(kind, id, payload) {
        if (id !== 'deep') return page.deliver(kind, id, payload);
        window.__qv = page;
        done({kind, payload});
      }};
      const body = '['.repeat(1000000) + ']'.repeat(1000000);
      window.webkit.messageHandlers.qv.postMessage('{"id":"deep","cmd":"local_api","args":{"body":' +
          body + '},"key":"' + window.__qvKey + '"}');`);
    assert.deepEqual(answer, {
      kind: "reject",
      payload: "invalid call: nested deeper than 1000 levels",
    });
    assert.equal((await localApi(session, "GET", "documents")).status, 200);
  });

  // How long the window stalls meanwhile is the burst benchmark's to measure (bench/README.md).
  test("answers a burst of 5,000 calls once each, and WebDriver calls made during it", async () => {
    const count = async () => (await invoke(session, "local_info")).payload.documentCount;
    const before = await count();
    const burst = await runBurst(session, 5000);
    assert.equal(burst.lastAnswerMs === null, false, "every call answered");
    assert.equal(burst.distinct, 5000);
    assert.equal(burst.answered, 5000);
    assert.equal(burst.twice, 0);
    assert.equal(burst.rejected, 0);
    assert.ok(burst.probes >= 2, `${burst.probes} probes made during the burst`);
    assert.equal(await count(), before + 5000);
    // The home page, reloaded, lists what the burst made.
    await session.execute("location.reload()");
    await until("the reloaded home page", () =>
      session.execute('return document.body.innerText.includes("Burst 4999")'),
    );
    await screenshot(session, env, path.join(artifacts, "bridge-after-burst.png"));
  });
});
