// The window's memory over a session's traffic, in the real window against the account service
// fake: what the window's own process (not WebKit's) holds resident after each round, beside the
// bytes delivered to the page so far. One program, one session, in turn:
// - list: the home list (40 documents, as the home page asks for it) answered 20,000 times,
//   2,000 calls at once;
// - load: 300 loads of a local document holding one update of about 700 KB, as opening it does,
//   10 at once;
// - stream: a minute of an assistant answer whose service sends 64 KiB events as fast as it
//   can, the page keeping up; then its stop;
// - soak: an hour of ordinary use compressed: 50 documents opened in the editor, typed into and
//   closed back to the home list, then an assistant answer.
// Memory that stays with the count of bytes delivered (not with what is open) shows as a rising
// column.
//
//   node bench/window_memory.mjs build/quorvane-docs build/qv-fake-service [stream_seconds]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import { startFake } from "../tests/e2e/lib/fake.mjs";
import { invoke, localApi } from "../tests/e2e/lib/bridge.mjs";
import {
  openDocument,
  seedLocalDocument,
  storedNow,
  typeInEditor,
} from "../tests/e2e/lib/editor.mjs";
import { startPage, until } from "../tests/e2e/lib/page.mjs";
import { appEnv, run, startDriver, startXvfb, stopAll } from "../tests/e2e/lib/processes.mjs";
import { documentUpdate, finalText } from "./lib/trace.mjs";

const [program, fakeProgram, streamSecondsText = "60"] = process.argv.slice(2);
if (!program || !fakeProgram) {
  console.error("usage: node bench/window_memory.mjs PROGRAM FAKE_SERVICE [stream_seconds]");
  process.exit(2);
}
const STREAM_SECONDS = Number(streamSecondsText);
const TURN = "/api/service-chat/docs/turn";
const CHANNEL = 900_000_001;
const user = { email: "bench@example.com", password: "bench password", name: "Bench" };
const tracePath = path.join(
  import.meta.dirname,
  "..",
  "tests",
  "differential",
  "data",
  "paper-trace.json.gz",
);

// Fires `count` calls of `cmd` with `args` at once, as a page in a hurry would, and resolves once
// every one is answered with the bytes of their answers (their JSON text).
const FIRE = `
  const [cmd, args, count, done] = arguments;
  const page = window.__qv;
  let answered = 0;
  let bytes = 0;
  let refused = 0;
  const prefix = 'mem-' + Math.random().toString(36).slice(2) + '-';
  window.__qv = {
    deliver(kind, id, payload) {
      if (typeof id !== 'string' || !id.startsWith(prefix)) return page.deliver(kind, id, payload);
      bytes += JSON.stringify(payload).length;
      if (kind !== 'resolve') refused++;
      if (++answered === count) {
        window.__qv = page;
        done({bytes, refused});
      }
    },
  };
  const handler = window.webkit.messageHandlers.qv;
  for (let i = 0; i < count; i++) {
    handler.postMessage(JSON.stringify({id: prefix + i, cmd, args, key: window.__qvKey}));
  }`;

// Starts a stream whose events the page counts as they come (kept up with: nothing is held).
const STREAM_START = `
  const [channel, path, done] = arguments;
  const page = window.__qv;
  const seen = {bytes: 0, events: 0, ended: null, page};
  window.__qvStream = seen;
  window.__qv = {
    deliver(kind, id, payload) {
      if (kind === 'event' && id === channel) {
        seen.events++;
        seen.bytes += payload?.data?.length ?? 0;
        if (payload?.type !== 'chunk') seen.ended = payload?.type;
        return;
      }
      if (id === 'mem-stream') return done({kind, payload});
      return page.deliver(kind, id, payload);
    },
  };
  window.webkit.messageHandlers.qv.postMessage(JSON.stringify({id: 'mem-stream',
      cmd: 'cloud_stream',
      args: {id: 'mem-stream', path, body: {messages: [{role: 'user', content: 'go'}]},
             onEvent: {__channel: channel}},
      key: window.__qvKey}));`;

const STREAM_SEEN =
  "const s = window.__qvStream; return {bytes: s.bytes, events: s.events, ended: s.ended};";
const STREAM_END = "window.__qv = window.__qvStream.page;";

// Counts the bytes of everything delivered to the page from now on, handing it all on.
const COUNT_START = `
  const counted = {bytes: 0, page: window.__qv};
  window.__qvCounted = counted;
  window.__qv = {
    deliver(kind, id, payload) {
      counted.bytes += JSON.stringify(payload ?? null).length;
      return counted.page.deliver(kind, id, payload);
    },
  };`;
const COUNTED = "return window.__qvCounted.bytes;";

async function windowPid(env) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  const id = tree.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("ai\.quorvane\.docs"/m)?.[1];
  return Number((await run("xprop", ["-id", id, "_NET_WM_PID"], env)).split("=")[1]);
}

const residentMiB = (pid) =>
  Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m)[1]) / 1024;

const rows = [];
let deliveredBytes = 0;
let pid;
function row(round, what, bytes = 0) {
  deliveredBytes += bytes;
  const line = {
    round,
    what,
    "delivered (MiB)": (deliveredBytes / 2 ** 20).toFixed(0),
    "resident (MiB)": residentMiB(pid).toFixed(0),
    load: loadavg()[0].toFixed(1),
  };
  rows.push(line);
  console.log(Object.values(line).join("\t"));
}

async function fire(session, cmd, args, count) {
  const { bytes, refused } = await session.executeAsync(FIRE, cmd, args, count);
  if (refused) throw new Error(`${refused} of ${count} ${cmd} calls were refused`);
  return bytes;
}

// A local document holding one update of about `bytes` bytes (the trace's paragraphs, repeated).
async function bigDocument(session, bytes) {
  const lines = finalText(tracePath).split("\n");
  let all = [];
  let update;
  do {
    all = all.concat(lines);
    update = documentUpdate(all);
  } while (update.length < bytes);
  while (update.length > bytes * 1.05) {
    all = all.slice(0, Math.floor(all.length * 0.97));
    update = documentUpdate(all);
  }
  const { data } = await localApi(session, "POST", "documents", { title: "Big" });
  const sent = await localApi(session, "POST", `documents/${data.id}/sync`, {
    after: 0,
    clientId: "bench",
    updates: [Buffer.from(update).toString("base64")],
  });
  if (sent.status !== 200) throw new Error(`the big update: ${JSON.stringify(sent)}`);
  return { id: data.id, size: update.length };
}

const home = mkdtempSync(path.join(tmpdir(), "qv-bench-memory-"));
try {
  process.env.QV_FAKE_SERVICE = fakeProgram;
  const fake = await startFake({ users: [user] });
  const env = { ...appEnv(home, await startXvfb()), QUORVANE_API_URL: fake.url };
  const driver = await startDriver(env);
  const session = await startPage(driver, program);
  await session.command("POST", "/timeouts", { script: 600_000 });
  pid = await windowPid(env);
  for (let i = 0; i < 40; i++) {
    await seedLocalDocument(session, `Notes ${i + 1}`, `Paragraph ${i + 1}: `.repeat(20));
  }
  console.log(["round", "what", "delivered (MiB)", "resident (MiB)", "load"].join("\t"));
  row("start", "40 documents, home page");

  const list = { method: "GET", path: "documents?view=recent&limit=40", body: null };
  for (let done = 0; done < 20_000; done += 2_000) {
    row("list", `${done + 2_000} answers`, await fire(session, "local_api", list, 2_000));
  }

  const big = await bigDocument(session, 700_000);
  const load = { method: "GET", path: `documents/${big.id}/load`, body: null };
  for (let done = 0; done < 300; done += 30) {
    let bytes = 0;
    for (let i = 0; i < 3; i++) bytes += await fire(session, "local_api", load, 10);
    row("load", `${done + 30} loads of ${(big.size / 1000).toFixed(0)} KB`, bytes);
  }

  const login = await invoke(session, "auth_login", { email: user.email, password: user.password });
  if (login.kind !== "resolve") throw new Error(`signing in: ${JSON.stringify(login.payload)}`);
  const event = `data: ${JSON.stringify({ type: "text", delta: "x".repeat(65_536 - 40) })}\n\n`;
  await fake.script("POST", TURN, {
    times: 1,
    contentType: "text/event-stream",
    endless: true,
    pieces: [{ bytes: event }],
  });
  const answer = await session.executeAsync(STREAM_START, CHANNEL, TURN);
  if (answer.kind !== "resolve" || answer.payload?.body !== null) {
    throw new Error(`the stream: ${JSON.stringify(answer).slice(0, 300)}`);
  }
  let streamed = 0;
  for (let second = 10; second <= STREAM_SECONDS; second += 10) {
    await new Promise((r) => setTimeout(r, 10_000));
    const seen = await session.execute(STREAM_SEEN);
    row("stream", `${second} s, ${seen.events} events`, seen.bytes - streamed);
    streamed = seen.bytes;
  }
  await invoke(session, "cloud_stream_abort", { id: "mem-stream" });
  await until(
    "the service to see the stream closed",
    async () => (await fake.streams()).open === 0,
  );
  await new Promise((r) => setTimeout(r, 2_000));
  const seen = await session.execute(STREAM_SEEN);
  await session.execute(STREAM_END);
  row("stream", "stopped", seen.bytes - streamed);

  // The soak's bytes are the page's own traffic: everything delivered to it, counted as it comes.
  await session.execute(COUNT_START);
  let counted = 0;
  const soakRow = async (what) => {
    const now = await session.execute(COUNTED);
    row("soak", what, now - counted);
    counted = now;
  };
  await soakRow("start");
  const ids = [];
  for (let i = 0; i < 50; i++) ids.push(await seedLocalDocument(session, `Day ${i + 1}`, "Start."));
  for (let i = 0; i < ids.length; i++) {
    await openDocument(session, ids[i]);
    const typed = ` Typed in document ${i + 1}.`;
    await typeInEditor(session, typed);
    await until("the typing in the store", async () =>
      (await storedNow(session, ids[i])).endsWith(typed),
    );
    await session.execute('location.hash = "#/"');
    await until("the home list", () =>
      session.execute(
        "return document.querySelectorAll('main a[href*=\"#/d/\"]').length > 0 || " +
          "!!document.querySelector('input[type=search]')",
      ),
    );
    if ((i + 1) % 10 === 0) await soakRow(`${i + 1} documents opened, typed, closed`);
  }
  await fake.clearScripts();
  const turn = await session.executeAsync(STREAM_START, CHANNEL + 1, TURN);
  if (turn.kind !== "resolve" || turn.payload?.body !== null) {
    throw new Error(`the answer: ${JSON.stringify(turn).slice(0, 300)}`);
  }
  await until("the answer's end", async () => (await session.execute(STREAM_SEEN)).ended);
  await session.execute(STREAM_END);
  await soakRow("an assistant answer");
  await invoke(session, "auth_logout");
  await session.end();
} finally {
  stopAll();
  rmSync(home, { recursive: true, force: true });
}
