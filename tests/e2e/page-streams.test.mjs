// A page that goes takes its assistant streams with it, in the real window against the account
// service fake: reloaded, or reloaded after its web process stopped, the page's open stream is
// stopped and the service sees its connection closed, though the service would send for ever and
// the new page never knew the stream's id.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { startFake } from "./lib/fake.mjs";
import { invoke } from "./lib/bridge.mjs";
import { reloadPage, startPage, until } from "./lib/page.mjs";
import { appEnv, childProcesses, startAttached, startDriver, startXvfb } from "./lib/processes.mjs";
import { endRun, program, testHome } from "./lib/run.mjs";
import { Session } from "./lib/webdriver.mjs";

const TURN = "/api/service-chat/docs/turn";
const user = { email: "streams@example.com", password: "streams password", name: "Sam" };

const home = testHome("page-streams");
let fake;
let env;

before(async () => {
  fake = await startFake({ users: [user] });
  env = { ...appEnv(home, await startXvfb()), QUORVANE_API_URL: fake.url };
});

after(() => endRun(home));

// Starts a stream from page script as the chat does, on a channel of its own that the page keeps
// up with; resolves once its first event has come.
const START_STREAM = `
  const [path, done] = arguments;
  const page = window.__qv;
  const channel = 4242;
  let resolved = false;
  let events = 0;
  let finished = false;
  const finish = (outcome) => {
    if (!finished) done(outcome);
    finished = true;
  };
  window.__qv = {
    deliver(kind, id, payload) {
      if (kind === 'event' && id === channel) {
        events++;
        if (resolved) finish('streaming');
        return;
      }
      if (id !== 'streams-turn') return page.deliver(kind, id, payload);
      // Relayed: the answer's body comes as the channel's events.
      if (kind !== 'resolve' || payload?.body !== null) return finish(JSON.stringify(payload));
      resolved = true;
      if (events > 0) finish('streaming');
    },
  };
  window.webkit.messageHandlers.qv.postMessage(JSON.stringify({id: 'streams-turn',
      cmd: 'cloud_stream',
      args: {id: 'turn-1', path, body: {messages: [{role: 'user', content: 'go'}]},
             onEvent: {__channel: channel}},
      key: window.__qvKey}));`;

// Signs in through the bridge, then starts a stream the service sends 64 KiB events on without
// end: answers the fake's stream counts from before it.
async function openEndlessStream(session) {
  const login = await invoke(session, "auth_login", user);
  assert.equal(login.kind, "resolve", JSON.stringify(login.payload));
  const frame = `data: ${JSON.stringify({ type: "text", delta: "x".repeat(65_000) })}\n\n`;
  await fake.script("POST", TURN, {
    times: 1,
    contentType: "text/event-stream",
    endless: true,
    pieces: [{ bytes: frame }],
  });
  const before = await fake.streams();
  assert.equal(await session.executeAsync(START_STREAM, TURN), "streaming");
  assert.deepEqual(await fake.streams(), { ...before, open: before.open + 1 });
  return before;
}

const streamClosed = (before) =>
  until("the service to see the old page's stream closed", async () => {
    const now = await fake.streams();
    return now.closedByClient === before.closedByClient + 1 && now.open === before.open;
  });

describe("a page that goes", () => {
  test("reloaded, ends its stream and the service sees the connection closed", async () => {
    const driver = await startDriver(env);
    const session = await startPage(driver, program);
    const before = await openEndlessStream(session);
    // The new page comes up as usual once the old one's stream has closed.
    await reloadPage(session, "the new page", () => streamClosed(before));
    await invoke(session, "auth_logout");
    await session.end();
  });

  test("with its web process stopped, ends its stream once the window notices", async () => {
    // The driver ends its session when the page's web process goes: this one attaches to a
    // program of the case's own, in a user namespace with a keyring of its own for the sign-in.
    const { started, driver } = await startAttached(program, env, (command, args) => [
      "unshare",
      ["--user", "--map-root-user", command, ...args],
    ]);
    let session = await startPage(driver, program);
    const before = await openEndlessStream(session);
    const [web] = childProcesses(started.pid, "WebKitWebProcess");
    assert.ok(web, "the page has a web process");
    process.kill(web, "SIGKILL");
    await streamClosed(before);
    await session.end();
    session = await Session.start(driver.url, program);
    await until("the page loaded again", () =>
      session.execute('return !!document.querySelector("main")'),
    );
    await invoke(session, "auth_logout");
    await session.end();
    process.kill(started.pid, "SIGTERM");
    assert.equal(await started.status, 0);
  });
});
