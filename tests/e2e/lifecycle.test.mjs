// The program's life as the desktop meets it, in the real window: started a second time on the
// same data folder (with and without a session bus), ended by a signal (also while the store
// refuses the last edits), its page's web process killed (once, and again and again), and a start
// that cannot open its data folder.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { askToClose, programWindows, sql, windowProcess } from "./lib/closing.mjs";
import { button, driving } from "./lib/driving.mjs";
import { editorText, openDocument, storedNow, typeInEditor } from "./lib/editor.mjs";
import { typeOnKeyboard } from "./lib/keyboard.mjs";
import { CONTROL, END } from "./lib/keys.mjs";
import { screenshot, startPage, until } from "./lib/page.mjs";
import {
  appEnv,
  childProcesses,
  run,
  startAttached,
  startDriver,
  startProgram,
  startReady,
  startSessionBus,
  startXvfb,
} from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";
import { Session } from "./lib/webdriver.mjs";

assert.ok(process.env.QV_CLOSE_WINDOW, "QV_CLOSE_WINDOW names the window-closing tool");
assert.ok(process.env.QV_FAKE_PORTAL, "QV_FAKE_PORTAL names the settings portal stand-in");

const home = testHome("lifecycle");
const dataDir = path.join(home, "data", "ai.quorvane.docs");
const database = path.join(dataDir, "docs.sqlite3");
const stateFile = path.join(home, "config", "ai.quorvane.docs", ".window-state.json");
const pictures = path.join(artifacts, "lifecycle");
let env;
let driver;

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
  mkdirSync(pictures, { recursive: true });
});

after(() => endRun(home));

// The process of the program's own window, once it is on the screen.
async function programProcess() {
  const window = await until("the program window", async () =>
    (await programWindows(env)).find((w) => w.title.endsWith("Quorvane Docs")),
  );
  return windowProcess(window.id, env);
}

// The program's message window with this title, once it is on the screen.
const messageWindow = (title) =>
  until(`the window "${title}"`, async () =>
    (await programWindows(env)).find((w) => w.title === title),
  );

// Whether the process runs (an ended one waits as a zombie until its parent takes it).
function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

// The processes that have the program's database file open.
function holdersOfTheStore() {
  const holders = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const files = readdirSync(`/proc/${pid}/fd`).map((fd) => {
        try {
          return readlinkSync(`/proc/${pid}/fd/${fd}`);
        } catch {
          return "";
        }
      });
      if (files.includes(database)) holders.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return holders;
}

const mapState = async (id) =>
  (await run("xwininfo", ["-id", id], env)).match(/Map State: (\w+)/)?.[1];

// One window, as it is on the screen.
const pictureOf = (id, file) => run("import", ["-window", id, file], env);

// The web view's local storage file of the page under a data folder (one per origin).
const storageFile = (folder) =>
  path.join(folder, "webview", "localstorage", "app_localhost_0.localstorage");

// The page's stored language as the web view's file holds it (its values are UTF-16 text).
async function storedLanguage() {
  const file = storageFile(dataDir);
  if (!existsSync(file)) return null;
  const hex = await run(
    "sqlite3",
    ["-readonly", file, "SELECT hex(value) FROM ItemTable WHERE key = 'docs_lang'"],
    env,
  ).catch(() => "");
  return hex.trim() ? Buffer.from(hex.trim(), "hex").toString("utf16le") : null;
}

// The page's language chosen as the page keeps it, once the web view has written it down; the
// page is shown in it from then on.
async function chooseLanguage(session, code) {
  await session.execute(
    `localStorage.setItem("docs_lang", "${code}"); setTimeout(() => location.reload(), 0);`,
  );
  await until(`"${code}" in the web view's storage`, async () => (await storedLanguage()) === code);
  await until("the page in that language", () =>
    session
      .execute(
        `return document.documentElement.lang === "${code}" && !!document.querySelector("main")`,
      )
      .catch(() => false),
  );
}

// A data folder of its own whose page has chosen `code`, stored as the web view stores it.
async function folderInLanguage(folder, code) {
  mkdirSync(path.dirname(storageFile(folder)), { recursive: true });
  const value = Buffer.from(code, "utf16le").toString("hex");
  await sql(
    storageFile(folder),
    "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL " +
      `ON CONFLICT FAIL); INSERT INTO ItemTable VALUES ('docs_lang', X'${value}')`,
    env,
  );
}

async function newDocument(session, title, text) {
  const id = (await localApi(session, "POST", "documents", { title })).data.id;
  await openDocument(session, id);
  await typeInEditor(session, text);
  await until("the typing in the store", async () => (await storedNow(session, id)) === text);
  return id;
}

describe("a second start on the same data folder", () => {
  test("without a session bus says the program is already running, and the first keeps the store", async () => {
    const session = await startPage(driver, program);
    try {
      const first = await programProcess();
      assert.deepEqual(holdersOfTheStore(), [first]);
      const second = startProgram(program, [], env);
      const refusal = await messageWindow("Quorvane Docs is already running");
      assert.equal(await windowProcess(refusal.id, env), second.pid);
      await pictureOf(refusal.id, path.join(pictures, "already-running.png"));
      assert.deepEqual(holdersOfTheStore(), [first]);
      // The first window goes on as before.
      const created = await localApi(session, "POST", "documents", { title: "Still served" });
      assert.equal(created.status, 201);

      await run(process.env.QV_CLOSE_WINDOW, [refusal.id], env);
      assert.equal(await second.status, 101);
      assert.match(
        second.stderr(),
        /fatal: already running: another process holds the data directory /,
      );
      assert.deepEqual(holdersOfTheStore(), [first]);
    } finally {
      await session.end();
    }
  });

  test("on a session bus brings the running window to the front and ends", async () => {
    const busEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: await startSessionBus() };
    const busDriver = await startDriver(busEnv);
    // The first window comes back hidden, as it was left: coming to the front shows it.
    mkdirSync(path.dirname(stateFile), { recursive: true });
    writeFileSync(
      stateFile,
      JSON.stringify({
        main: {
          decorated: true,
          fullscreen: false,
          height: 860,
          maximized: false,
          visible: false,
          width: 1320,
          x: 300,
          y: 110,
        },
      }),
    );
    const session = await startPage(busDriver, program);
    try {
      const window = await until("the hidden window", async () =>
        (await programWindows(env)).find((w) => w.title === "Quorvane Docs"),
      );
      const first = await windowProcess(window.id, env);
      assert.equal(await mapState(window.id), "IsUnMapped");

      const second = startProgram(program, [], busEnv);
      await until("the second start to end", () => second.ended());
      assert.equal(await second.status, 0);
      assert.match(
        second.stderr(),
        /Quorvane Docs is already running: its window comes to the front/,
      );
      await until(
        "the first window on the screen",
        async () => (await mapState(window.id)) === "IsViewable",
      );
      assert.deepEqual(holdersOfTheStore(), [first]);
      const created = await localApi(session, "POST", "documents", { title: "Still served" });
      assert.equal(created.status, 201);

      // The same folder reached through a symbolic link is the same program: it hands over too.
      const link = path.join(home, "data-through-a-link");
      symlinkSync(path.join(home, "data"), link);
      const linked = startProgram(program, [], { ...busEnv, XDG_DATA_HOME: link });
      await until("the start through the link to end", () => linked.ended());
      assert.equal(await linked.status, 0, linked.stderr());
      assert.match(
        linked.stderr(),
        /Quorvane Docs is already running: its window comes to the front/,
      );
      assert.deepEqual(holdersOfTheStore(), [first]);
    } finally {
      await session.end();
      busDriver.stop();
      rmSync(stateFile, { force: true });
    }
  });

  test("without a session bus says so at once in the page's language, and still takes the folder once it is free", async (t) => {
    let session = await startPage(driver, program);
    try {
      await chooseLanguage(session, "fr");
      const first = await programProcess();
      const began = Date.now();
      const second = startProgram(program, [], env);
      const refusal = await messageWindow("Quorvane Docs est déjà ouvert");
      t.diagnostic(`the refusal was on the screen ${Date.now() - began} ms after the start`);
      assert.equal(await windowProcess(refusal.id, env), second.pid);
      await pictureOf(refusal.id, path.join(pictures, "already-running-fr.png"));
      // Behind its message the start still waits for the folder, as for a program that is
      // closing: once the first program is gone, it serves the documents itself.
      process.kill(first, "SIGKILL");
      await until("the second start to serve the folder", () =>
        holdersOfTheStore().includes(second.pid),
      );
      await until("the message gone", async () =>
        (await programWindows(env)).every((w) => w.id !== refusal.id),
      );
      await programProcess();
      process.kill(second.pid, "SIGTERM");
      assert.equal(await second.status, 0, second.stderr());
    } finally {
      await session.end().catch(() => {});
    }
    session = await startPage(driver, program);
    await chooseLanguage(session, "en");
    await session.end();
  });

  test("on a session bus whose running program hangs says so at once, and hands over once it answers", async (t) => {
    const busEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: await startSessionBus() };
    await startReady(process.env.QV_FAKE_PORTAL, ["1"], busEnv); // the desktop prefers dark
    const busDriver = await startDriver(busEnv);
    const session = await startPage(busDriver, program);
    let first;
    try {
      await chooseLanguage(session, "fr");
      first = await programProcess();
      process.kill(first, "SIGSTOP");
      const began = Date.now();
      const second = startProgram(program, [], busEnv);
      const refusal = await messageWindow("Quorvane Docs est déjà ouvert");
      t.diagnostic(`the refusal was on the screen ${Date.now() - began} ms after the start`);
      await pictureOf(refusal.id, path.join(pictures, "already-running-fr-dark.png"));
      assert.ok(!second.ended(), "the start waits for the running program behind its message");
      process.kill(first, "SIGCONT");
      await until("the second start to end", () => second.ended());
      assert.equal(await second.status, 0, second.stderr());
      assert.match(
        second.stderr(),
        /Quorvane Docs is already running: its window comes to the front/,
      );
      assert.deepEqual(holdersOfTheStore(), [first]);
    } finally {
      if (first) process.kill(first, "SIGCONT");
      await chooseLanguage(session, "en").catch(() => {});
      await session.end();
      busDriver.stop();
    }
  });
});

describe("a signal to end the program", () => {
  const words = " and the words typed in the very last moment before the signal came";

  test("SIGTERM right after typing: every word is there after a restart", async () => {
    let session = await startPage(driver, program);
    let id;
    try {
      id = await newDocument(session, "Signalled", "Stored first");
      const pid = await programProcess();
      await typeInEditor(session, words, { click: false });
      process.kill(pid, "SIGTERM");
      await until("the program to end", () => !running(pid));
    } finally {
      await session.end();
    }
    assert.equal(
      await sql(database, `SELECT plain_text FROM documents WHERE id = '${id}'`, env),
      `Stored first${words}`,
    );

    session = await startPage(driver, program);
    try {
      await openDocument(session, id);
      await until("the stored text", async () => (await editorText(session)).startsWith("Stored"));
      assert.equal(await editorText(session), `Stored first${words}`);
    } finally {
      await session.end();
    }
  });

  // Every append fails inside SQLite until the trigger goes, as a full or broken disk would make it.
  const refuseAppends = () =>
    sql(
      database,
      "CREATE TRIGGER refuse_appends BEFORE INSERT ON " +
        "doc_updates BEGIN SELECT RAISE(ABORT, 'appends refused by the test'); END",
      env,
    );
  const takeAppends = () => sql(database, "DROP TRIGGER IF EXISTS refuse_appends", env);

  test("SIGTERM while the store refuses the edits asks as the close button does", async () => {
    const session = await startPage(driver, program);
    const page = driving(() => session);
    const question = () =>
      session.execute('return document.querySelector("[role=dialog]")?.innerText ?? null');
    let id;
    try {
      id = await newDocument(session, "Refused", "Before the signal");
      await refuseAppends();
      await typeInEditor(session, words, { click: false });
      await until("the failed save", () =>
        session.execute(`return document.body.innerText.includes("Couldn't save")`),
      );
      const pid = await programProcess();
      process.kill(pid, "SIGTERM");
      await until("the question", async () =>
        (await question())?.includes("before the signal came"),
      );
      assert.match(await question(), /Your latest edits aren't saved yet/);
      assert.ok(running(pid), "the window stays open while it asks");

      await page.clickOn(button("Keep editing"));
      await takeAppends();
      process.kill(pid, "SIGINT");
      await until("the program to end once the edits are stored", () => !running(pid));
    } finally {
      await takeAppends();
      await session.end();
    }
    assert.equal(
      await sql(database, `SELECT plain_text FROM documents WHERE id = '${id}'`, env),
      `Before the signal${words}`,
    );
  });
});

describe("keys typed right after the start", () => {
  test("Ctrl+N and a word on the keyboard as soon as the home page shows: every letter lands in the new document", async () => {
    const session = await startPage(driver, program);
    try {
      // A store that takes a while to make the document, as on a machine busy starting: its
      // answer reaches the page half a second late.
      await session.execute(`
        const page = window.__qv;
        window.__qv = {
          deliver(kind, id, payload) {
            const made = kind === 'resolve' && String(payload).includes('"status":201');
            if (made) setTimeout(() => page.deliver(kind, id, payload), 500);
            else page.deliver(kind, id, payload);
          },
        };`);
      // At the keyboard's pace, before the new document (let alone its editor) exists.
      await typeOnKeyboard(env, { chords: ["ctrl+n"], then: "Launchb" });
      const id = await until(
        "the new document",
        async () => (await session.execute("return location.hash")).match(/^#\/d\/([^?]+)/)?.[1],
      );
      await until("the word in the log", async () => (await storedNow(session, id)) !== "");
      await until("all of it", async () => (await storedNow(session, id)).length >= 7);
      assert.equal(await storedNow(session, id), "Launchb");
      assert.equal(await editorText(session), "Launchb");
    } finally {
      await session.end();
    }
  });
});

// A logout, a terminal's Ctrl+C and a closed terminal signal the program's whole process group
// (or session) at once: WebKit's processes as well as the program.
describe("a signal to the program's whole process group", () => {
  const first = "Typed on the keyboard";
  const words = " and the last words before the group was signalled";
  const wordCount = (text) => text.split(/\s+/).filter(Boolean).length;

  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
    test(`${signal}: every typed word is stored, and so is its snapshot`, async () => {
      const { started, driver: attached } = await startAttached(program, env);
      let session = await startPage(attached, program);
      let id;
      try {
        id = (await localApi(session, "POST", "documents", { title: `Group ${signal}` })).data.id;
        await openDocument(session, id);
        await typeOnKeyboard(env, { text: first });
        await until(
          "the first words in the store",
          async () => (await storedNow(session, id)) === first,
        );
        // The last words are on the page, and maybe not yet in the store (the page sends its
        // changes a moment after they stop); its snapshot comes later still.
        await typeOnKeyboard(env, { text: words });
        await until(
          "the last words on the page",
          async () => (await editorText(session)) === first + words,
        );
        process.kill(-started.pid, signal);
        assert.equal(await started.status, 0);
      } finally {
        await session.end().catch(() => {});
        attached.stop();
      }
      const answer = await sql(
        database,
        `SELECT json_group_array(json_object('text', plain_text, 'excerpt', excerpt, 'words', word_count)) FROM documents WHERE id = '${id}'`,
        env,
      );
      const [row] = JSON.parse(answer || "null");
      assert.equal(row.text, first + words);
      assert.ok(row.excerpt.includes("last words"), row.excerpt);
      assert.equal(row.words, wordCount(first + words));

      session = await startPage(driver, program);
      try {
        await openDocument(session, id);
        await until("the stored text", async () => (await editorText(session)).startsWith("Typed"));
        assert.equal(await editorText(session), first + words);
        assert.equal(await storedNow(session, id), first + words);
      } finally {
        await session.end();
      }
    });
  }
});

describe("a page whose web process stops", () => {
  const notice = (session) =>
    session.execute('return document.querySelector("[role=alert]")?.innerText ?? null');
  const NOTICE = /^The page stopped unexpectedly and was reloaded\./;

  test("is loaded again with a notice, reopens the document from the store and stores new typing", async () => {
    // The driver ends its session when the page's web process goes: this one attaches to a
    // program of the case's own, so that a new session takes up the same window after it.
    const { started, driver: attached } = await startAttached(program, env);
    let session = await startPage(attached, program);
    const id = await newDocument(session, "Crashed", "Written before the crash");
    const [web] = childProcesses(started.pid, "WebKitWebProcess");
    assert.ok(web, "the page has a web process");
    process.kill(web, "SIGKILL");
    await until(
      "the page to stop",
      () => !childProcesses(started.pid, "WebKitWebProcess").includes(web),
    );
    await session.end();

    // The editor's screen has no "main" of its own: the case waits for the editor instead.
    session = await Session.start(attached.url, program);
    await until("the notice", async () => NOTICE.test((await notice(session)) ?? ""));
    assert.equal(await session.execute("return location.hash"), `#/d/${id}`);
    await until(
      "the document from the store",
      async () =>
        (await session.execute(
          'return document.querySelector(".ProseMirror")?.editor.getText()',
        )) === "Written before the crash",
    );
    await screenshot(session, env, path.join(pictures, "reloaded-notice.png"), { dark: true });
    await session.setRect({ width: 960, height: 620 });
    await screenshot(session, env, path.join(pictures, "reloaded-notice-small.png"), {
      dark: true,
    });
    await session.setRect({ width: 1320, height: 860 });

    await typeInEditor(session, CONTROL + END);
    await typeInEditor(session, " and after it", { click: false });
    await until(
      "the new typing in the store",
      async () => (await storedNow(session, id)) === "Written before the crash and after it",
    );
    await driving(() => session).clickOn(button("Close"));
    await until("the notice gone", async () => (await notice(session)) === null);
    await session.end();
    process.kill(started.pid, "SIGTERM");
    assert.equal(await started.status, 0);
  });

  test("again and again is left after a few reloads with a message, and the program then ends", async () => {
    const { started, driver: attached } = await startAttached(program, env);
    const webProcesses = () => childProcesses(started.pid, "WebKitWebProcess");
    const stopped = [];
    let message;
    // The page's web process is killed once its page is on the screen (one that goes while
    // it starts brings WebKit itself down), until the window gives up.
    while (!message) {
      const session = await startPage(attached, program);
      const [web] = webProcesses();
      stopped.push(web);
      process.kill(web, "SIGKILL");
      await session.end();
      await until("a new page or the message", async () => {
        assert.ok(!started.ended(), started.stderr());
        message = (await programWindows(env)).find((w) => w.title === "The page keeps stopping");
        return message || webProcesses().some((p) => !stopped.includes(p));
      });
    }
    assert.equal(await windowProcess(message.id, env), started.pid);
    // The first stop and the three reloads after it (more only when the machine took longer
    // than a minute for them).
    assert.ok(stopped.length >= 4, `${stopped.length} web processes were killed`);
    assert.deepEqual(webProcesses(), [], "no page is loaded again");
    assert.match(started.stderr(), /the page keeps stopping: it is not loaded again/);
    await pictureOf(message.id, path.join(pictures, "keeps-stopping.png"));

    await run(process.env.QV_CLOSE_WINDOW, [message.id], env);
    assert.equal(await started.status, 0);
  });
});

describe("a start that cannot open its data folder", () => {
  for (const [language, title] of [
    ["en", "Quorvane Docs can't start"],
    ["fr", "Quorvane Docs ne peut pas démarrer"],
  ]) {
    test(`shows why in a window before any other, in the page's language (${language}), then ends with status 101`, async (t) => {
      // The data folder is read-only in a mount namespace of the program's own (root writes
      // through file modes).
      const own = testHome(`read-only-${language}`);
      const ownData = path.join(own, "data", "ai.quorvane.docs");
      mkdirSync(ownData, { recursive: true });
      if (language !== "en") await folderInLanguage(ownData, language);
      const readOnly = [
        "-m",
        "--propagation",
        "private",
        "sh",
        "-c",
        'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"',
        ownData,
      ];
      try {
        await run("unshare", [...readOnly, "true"], env);
      } catch {
        t.skip("this machine gives no mount namespaces");
        return;
      }
      try {
        const start = startProgram("unshare", [...readOnly, program], appEnv(own, env.DISPLAY));
        const message = await messageWindow(title);
        const windows = [];
        for (const window of await programWindows(env)) {
          if ((await windowProcess(window.id, env)) === start.pid) windows.push(window.title);
        }
        assert.deepEqual(windows, [title], "no other window is shown");
        await pictureOf(message.id, path.join(pictures, `cannot-start-${language}.png`));
        assert.match(start.stderr(), /fatal: setup failed: unable to open database file/);

        await askToClose(env, message.id);
        assert.equal(await start.status, 101);
      } finally {
        // WebKit's helper processes may still be writing their cache as they end with the program.
        rmSync(own, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      }
    });
  }
});

describe("a start under a limit on its address space that the page's engine cannot start in", () => {
  test("says so on standard error and in a window, then ends with status 101", async () => {
    const limited = [
      "-c",
      'ulimit -v 2000000 && exec "$0"', // KiB: about 2 GB, under what the engine reserves
      program,
    ];
    const start = startProgram("sh", limited, env);
    const message = await messageWindow("Quorvane Docs can't start");
    assert.match(
      start.stderr(),
      /^fatal: the address space limit of 1953 MB \(ulimit -v\) is below the \d+ MB the page's engine reserves as it starts$/m,
    );
    await pictureOf(message.id, path.join(pictures, "address-space.png"));
    await askToClose(env, message.id);
    assert.equal(await start.status, 101);
    assert.ok(!holdersOfTheStore().includes(start.pid), "the store was never opened");
  });
});
