// The real program under Xvfb, driven through WebKitWebDriver as a user would meet it: the
// window, the served page under its policy, the bridge to the native commands, the data
// directory, and the window state carried from one start to the next.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";

import { invoke } from "./lib/bridge.mjs";
import { closeLikeTheUser, sql } from "./lib/closing.mjs";
import { appEnv, startDriver, startReady, startSessionBus, startXvfb } from "./lib/processes.mjs";
import { screenshot, until, windowTitles } from "./lib/page.mjs";
import { Session } from "./lib/webdriver.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

assert.ok(process.env.QV_CLOSE_WINDOW, "QV_CLOSE_WINDOW names the window-closing tool");
assert.ok(process.env.QV_FAKE_PORTAL, "QV_FAKE_PORTAL names the settings portal stand-in");

const home = testHome("window");
const dataDir = path.join(home, "data", "ai.quorvane.docs");
const stateFile = path.join(home, "config", "ai.quorvane.docs", ".window-state.json");
let env;
let driver;

before(async () => {
  const display = await startXvfb();
  env = appEnv(home, display);
  driver = await startDriver(env);
});

after(() => endRun(home));

describe("first start", () => {
  let session;
  before(async () => {
    rmSync(stateFile, { force: true }); // no geometry saved yet
    session = await Session.start(driver.url, program);
  });
  after(async () => {
    if (session) await session.end();
  });

  test('opens one centred 1320 × 860 window titled "Quorvane Docs" on the embedded page', async () => {
    assert.deepEqual(await session.rect(), { x: 300, y: 110, width: 1320, height: 860 });
    assert.deepEqual(await session.execute("return [innerWidth, innerHeight, location.href]"), [
      1320,
      860,
      "app://localhost/index.html",
    ]);
    await until("the window title", async () =>
      (await windowTitles(env)).includes("Quorvane Docs"),
    );
    assert.equal(await session.execute("return document.title"), "Quorvane Docs");
    await screenshot(session, env, path.join(artifacts, "first-start.png"));
  });

  test("runs theme-init.js and blocks an injected inline script", async () => {
    assert.equal(
      await session.execute("return document.documentElement.style.colorScheme"),
      "light",
    );
    const outcome = await session.executeAsync(`
      const done = arguments[0];
      document.addEventListener('securitypolicyviolation', (e) => {
        done({ran: window.__inlineRan === true, directive: e.effectiveDirective});
      }, {once: true});
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true';
      document.head.appendChild(script);`);
    assert.deepEqual(outcome, { ran: false, directive: "script-src-elem" });
  });

  test("creates the data directory with docs.sqlite3 in WAL mode", () => {
    const header = readFileSync(path.join(dataDir, "docs.sqlite3")).subarray(0, 20);
    assert.equal(header.subarray(0, 16).toString("latin1"), "SQLite format 3\0");
    // Bytes 18 and 19 (write and read format versions) are 2 in write-ahead-log mode.
    assert.deepEqual([header[18], header[19]], [2, 2]);
    assert.ok(statSync(path.join(dataDir, "docs.sqlite3-wal")).isFile());
  });

  test("answers local_info through the bridge", async () => {
    const answer = await invoke(session, "local_info");
    assert.equal(answer.kind, "resolve");
    assert.deepEqual(answer.payload, {
      documentCount: 0,
      dataDir,
      apiBaseUrl: "https://api.quorvane.ai",
      version: "0.1.0",
    });
  });

  test("creates and then lists a document through local_api", async () => {
    const created = await invoke(session, "local_api", {
      method: "POST",
      path: "documents",
      body: { title: "From the window" },
    });
    assert.equal(created.kind, "resolve");
    assert.equal(created.payload.status, 201);
    const listed = await invoke(session, "local_api", { method: "GET", path: "documents" });
    assert.equal(listed.payload.status, 200);
    const ids = listed.payload.data.documents.map((d) => d.id);
    assert.ok(ids.includes(created.payload.data.id));
  });

  test("local_wipe refuses the wrong confirmation and takes the right one", async () => {
    assert.deepEqual(await invoke(session, "local_wipe", { confirm: "delete_local_documents" }), {
      kind: "reject",
      payload: "CONFIRMATION_REQUIRED",
    });
    assert.deepEqual(await invoke(session, "local_wipe", { confirm: "DELETE_LOCAL_DOCUMENTS" }), {
      kind: "resolve",
      payload: null,
    });
    assert.equal((await invoke(session, "local_info")).payload.documentCount, 0);
  });

  test("honours only the three shell commands the page uses", async () => {
    assert.deepEqual(
      await invoke(session, "window.set_title", { label: "main", title: "Notes - Quorvane Docs" }),
      { kind: "resolve", payload: null },
    );
    await until("the new window title", async () =>
      (await windowTitles(env)).includes("Notes - Quorvane Docs"),
    );
    const refused = [
      ["window.set_size", { label: "main", width: 10, height: 10 }],
      ["window.close", { label: "other" }],
      ["opener.open_address", { address: "http://example.com/" }],
      ["opener.open_address", { address: "tel:+100" }],
      ["opener.open_path", { path: "/etc/passwd" }],
    ];
    for (const [cmd, args] of refused) {
      assert.equal((await invoke(session, cmd, args)).kind, "reject", cmd);
    }
    assert.deepEqual(await invoke(session, "local_inf"), {
      kind: "reject",
      payload: "command local_inf not found",
    });
  });

  test("cannot be made smaller than 960 × 620", async () => {
    const rect = await session.setRect({ width: 500, height: 400 });
    assert.deepEqual([rect.width, rect.height], [960, 620]);
  });

  test("closing the window runs the page's page-hide calls, then saves its geometry", async () => {
    const database = path.join(dataDir, "docs.sqlite3");
    await sql(
      database,
      "INSERT INTO documents (id, title, created_at, updated_at, last_edited_at) " +
        "VALUES ('loc_0', 'Before closing', 'x', 'x', 'x')",
      env,
    );
    // The page's last words, as its final sync and snapshot would send them while it unloads.
    await session.execute(`
      addEventListener('pagehide', () => {
        const post = (cmd, args) => window.webkit.messageHandlers.qv.postMessage(
            JSON.stringify({id: 'unload-' + cmd, cmd, args, key: window.__qvKey}));
        post('local_wipe', {confirm: 'DELETE_LOCAL_DOCUMENTS'});
        post('local_api', {method: 'POST', path: 'documents', body: {title: 'Written on page-hide'}});
      });`);
    await session.setRect({ x: 40, y: 30, width: 1100, height: 700 });
    await closeLikeTheUser(env);
    await session.end();
    session = null;
    assert.equal(
      await sql(database, "SELECT group_concat(title) FROM documents", env),
      "Written on page-hide",
    );
    const saved = JSON.parse(readFileSync(stateFile, "utf8")).main;
    assert.deepEqual(saved, {
      decorated: true,
      fullscreen: false,
      height: 700,
      maximized: false,
      visible: true,
      width: 1100,
      x: 40,
      y: 30,
    });
  });
});

describe("second start", () => {
  test("restores the saved geometry", async () => {
    // The geometry as the closing of an earlier window saves it.
    mkdirSync(path.dirname(stateFile), { recursive: true });
    writeFileSync(
      stateFile,
      JSON.stringify({
        main: {
          decorated: true,
          fullscreen: false,
          height: 690,
          maximized: false,
          visible: true,
          width: 1050,
          x: 60,
          y: 50,
        },
      }),
    );
    const session = await Session.start(driver.url, program);
    try {
      assert.deepEqual(await session.rect(), { x: 60, y: 50, width: 1050, height: 690 });
      await screenshot(session, env, path.join(artifacts, "second-start.png"));
    } finally {
      await session.end();
    }
  });
});

describe("a desktop that prefers dark", () => {
  test("the page matches prefers-color-scheme: dark and theme-init.js draws it dark", async () => {
    const busAddress = await startSessionBus();
    const darkEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: busAddress };
    await startReady(process.env.QV_FAKE_PORTAL, ["1"], darkEnv);
    const darkDriver = await startDriver(darkEnv);
    const session = await Session.start(darkDriver.url, program);
    try {
      assert.deepEqual(
        await session.execute(`return [matchMedia('(prefers-color-scheme: dark)').matches,
            document.documentElement.classList.contains('dark'),
            document.documentElement.style.colorScheme]`),
        [true, true, "dark"],
      );
      await screenshot(session, env, path.join(artifacts, "dark-desktop.png"));
    } finally {
      await session.end();
      darkDriver.stop();
    }
  });
});
