// An open document in the real window, against the real store: typed content reaches the edit log
// and, a little later, the stored text, and comes back the same after the window is closed and the
// program starts again; a long log is compacted under the open editor; the trash makes it
// read-only until restored; a template fills a new document; a deleted document shows the page for
// documents that cannot be opened; a title with blanks the window collapses opens and edits like
// any other; a collaborator's update with foreign attributes draws nothing of them. A paste too
// large for the store never holds back the words typed after it; leaving a document, or closing
// the window, while the store refuses its edits asks first, and nothing typed is lost once the
// store takes them again.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";

import { startFakeAndDriver } from "./lib/account.mjs";
import { cloudApi, signIn } from "./lib/cloud.mjs";
import { invoke, localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import {
  editorText as editorOwnText,
  openDocument,
  storedNow,
  storedText,
  typeAtFocus,
  typeInEditor,
  writeAsPeer,
} from "./lib/editor.mjs";
import { askToClose, closeLikeTheUser, sql } from "./lib/closing.mjs";
import { drawnContent } from "./lib/content.mjs";
import { typeOnKeyboard } from "./lib/keyboard.mjs";
import { CONTROL, END, ENTER } from "./lib/keys.mjs";
import {
  picturesAtBothSizes,
  screenshot,
  startPage as startOn,
  until,
  windowTitles,
} from "./lib/page.mjs";
import { putOnClipboard } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("editor");
const writer = { email: "writer@example.com", password: "correct horse", name: "Wren Writer" };
let env;
let driver;
let fake;

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [writer]));
});

after(() => endRun(home));

const startPage = () => startOn(driver, program);

const database = () => path.join(home, "data", "ai.quorvane.docs", "docs.sqlite3");

// The editor's document JSON and visible text, as the page shows them.
function shown(session) {
  return session.execute(`
    const view = document.querySelector('.ProseMirror');
    return {json: view.editor.getJSON(), text: view.innerText};`);
}

const pageText = (session) => session.execute("return document.body.innerText");

describe("an open document", () => {
  test("typed rich content is synced, saved as text and shown the same after a restart", async () => {
    let session = await startPage();
    let before;
    let id;
    try {
      const created = await localApi(session, "POST", "documents", { title: "Field notes" });
      assert.equal(created.status, 201);
      id = created.data.id;
      await openDocument(session, id);
      assert.equal(await session.execute("return document.title"), "Field notes - Quorvane Docs");
      // What a user types: the markdown rules for bold and a bullet list, the slash menu's table.
      await typeInEditor(
        session,
        `Plain and **bold** words${ENTER}- first item${ENTER}` +
          `second item${ENTER}${ENTER}/table`,
      );
      await until("the slash menu", () =>
        session.execute('return document.querySelector("[role=listbox]") !== null'),
      );
      await typeInEditor(session, `${ENTER}Cell one`, { click: false });
      await until("the table", () =>
        session.execute(
          'return document.querySelector(".ProseMirror table")?.innerText.includes("Cell one")',
        ),
      );
      before = await shown(session);
      const blocks = before.json.content.map((block) => block.type);
      assert.deepEqual(blocks.slice(0, 3), ["paragraph", "bulletList", "table"]);
      assert.deepEqual(
        before.json.content[0].content.map((part) => [part.text, part.marks?.[0]?.type]),
        [
          ["Plain and ", undefined],
          ["bold", "bold"],
          [" words", undefined],
        ],
      );
      assert.equal(before.json.content[1].content.length, 2);
      assert.equal(before.json.content[2].content.length, 3);
      await until("the update in the log", async () => {
        const load = await localApi(session, "GET", `documents/${id}/load`);
        return load.data.seq > 0 && load.data.state !== "";
      });
      await screenshot(session, env, path.join(artifacts, "editor.png"));
      await closeLikeTheUser(env);
    } finally {
      await session.end();
    }

    // The snapshot the page left behind, read from the file itself.
    const row = JSON.parse(
      await sql(
        database(),
        `SELECT json_object('plain', plain_text, 'words', word_count, 'json', content_json) ` +
          `FROM documents WHERE id = '${id}'`,
        env,
      ),
    );
    // One line feed between blocks, nested or not; the table's empty cells are empty lines.
    assert.match(row.plain, /^Plain and bold words\nfirst item\nsecond item\nCell one\n*$/);
    assert.equal(row.words, 10);
    assert.deepEqual(JSON.parse(row.json).content.slice(0, 3), before.json.content.slice(0, 3));

    session = await startPage();
    try {
      await openDocument(session, id);
      await until(
        "the stored content",
        async () =>
          (await session.execute('return document.querySelector(".ProseMirror").innerText')) ===
          before.text,
      );
      assert.deepEqual(await shown(session), before);
    } finally {
      await session.end();
    }
  });

  test("a template fills a new document and leaves the address clean", async () => {
    const session = await startPage();
    try {
      const created = await localApi(session, "POST", "documents", { title: "Meeting" });
      await openDocument(session, created.data.id, "?template=meeting");
      await until(
        "the template",
        async () =>
          (await session.execute(
            'return document.querySelector(".ProseMirror h1")?.textContent',
          )) === "Meeting notes",
      );
      assert.equal(await session.execute("return location.hash"), `#/d/${created.data.id}`);
    } finally {
      await session.end();
    }
  });

  test("a deleted document shows that it cannot be opened", async () => {
    const session = await startPage();
    try {
      const { id } = (await localApi(session, "POST", "documents", { title: "Soon gone" })).data;
      await openDocument(session, id);
      await localApi(session, "POST", `documents/${id}/trash`, {});
      const gone = await localApi(session, "DELETE", `documents/${id}`);
      assert.equal(gone.status, 204);
      await session.execute(`location.hash = arguments[0]`, `#/d/${id}`);
      await until(
        "the missing page",
        async () =>
          (await session.execute('return document.querySelector("main h1")?.textContent')) ===
          "Can't open this document",
      );
    } finally {
      await session.end();
    }
  });
});

describe("an open document beside the store", () => {
  async function newDocument(session, title, text) {
    const id = (await localApi(session, "POST", "documents", { title })).data.id;
    await openDocument(session, id);
    await typeInEditor(session, text);
    await until("the typing in the log", async () => (await storedNow(session, id)) === text);
    return id;
  }

  const editorText = (session) =>
    session.execute('return document.querySelector(".ProseMirror").innerText.trim()');

  test("a log past 300 sync calls is compacted, and the text comes back whole", async () => {
    let session = await startPage();
    let id;
    let expected;
    try {
      id = await newDocument(session, "Busy", "Typed first");
      // Another writer of the same document, one character per sync call, until the log (which
      // holds the page's own calls so far, with no compaction yet) reaches 301 rows.
      const load = (await localApi(session, "GET", `documents/${id}/load`)).data;
      const peer = new Y.Doc();
      Y.applyUpdate(peer, Buffer.from(load.state, "base64"));
      const line = peer.getXmlFragment("default").get(0).get(0);
      let seq = load.seq;
      expected = "Typed first";
      for (let i = 0; i < 301 - load.seq; i++) {
        const letter = String.fromCharCode(97 + (i % 26));
        let update;
        peer.once("update", (bytes) => (update = bytes));
        line.insert(line.length, letter);
        expected += letter;
        const answer = await localApi(session, "POST", `documents/${id}/sync`, {
          after: seq,
          clientId: "peer",
          updates: [Buffer.from(update).toString("base64")],
        });
        assert.equal(answer.status, 200);
        seq = answer.data.seq;
      }
      assert.equal(
        await sql(database(), `SELECT count(*) FROM doc_updates WHERE doc_id = '${id}'`, env),
        "0",
      );
      assert.equal(
        await sql(
          database(),
          `SELECT base_seq = next_seq - 1 AND base_seq = ${seq} FROM documents WHERE id = '${id}'`,
          env,
        ),
        "1",
      );
      // The open page was behind the compacted base: it catches up from the whole state.
      await until(
        "the open editor to catch up",
        async () => (await editorText(session)) === expected,
      );
      await closeLikeTheUser(env);
    } finally {
      await session.end();
    }

    session = await startPage();
    try {
      await openDocument(session, id);
      await until("the stored text", async () => (await editorText(session)) === expected);
    } finally {
      await session.end();
    }
  });

  // A paragraph of `text` written into the document's log by another writer, so that the open
  // editor's own undo history holds nothing before what the case does.
  async function storeAsPeer(session, id, text) {
    const peer = new Y.Doc();
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(text)]);
    peer.getXmlFragment("default").insert(0, [paragraph]);
    const answer = await localApi(session, "POST", `documents/${id}/sync`, {
      after: 0,
      clientId: "peer",
      updates: [Buffer.from(Y.encodeStateAsUpdate(peer)).toString("base64")],
    });
    assert.equal(answer.status, 200);
  }

  // The store takes no more edits until the trigger goes: every append fails inside SQLite, as a
  // full or broken disk would make it.
  const refuseAppends = () =>
    sql(
      database(),
      "CREATE TRIGGER refuse_appends BEFORE INSERT ON " +
        "doc_updates BEGIN SELECT RAISE(ABORT, 'appends refused by the test'); END",
      env,
    );
  const takeAppends = () => sql(database(), "DROP TRIGGER IF EXISTS refuse_appends", env);

  const question = (session) =>
    session.execute('return document.querySelector("[role=dialog]")?.innerText ?? null');

  test("a paste too large for the store holds back nothing typed after it", async () => {
    const lines = Array.from({ length: 1500 }, (_, i) => `Line ${i} ` + "pasted words ".repeat(77));
    const pasted = lines.join("\n");
    assert.ok(pasted.length > 1_500_000);
    const file = path.join(home, "paste.txt");
    writeFileSync(file, pasted);
    await putOnClipboard(file, env);

    let session = await startPage();
    let id;
    try {
      id = (await localApi(session, "POST", "documents", { title: "Too much" })).data.id;
      await storeAsPeer(session, id, "Kept");
      await openDocument(session, id);
      await until("the stored text", async () => (await editorText(session)) === "Kept");
      await typeInEditor(session, CONTROL + END);
      // The paste may be taken back out (once the store has refused it) before a look from here
      // comes round on a busy machine: the page notes the longest text the editor has shown.
      await session.execute(`
        const view = document.querySelector('.ProseMirror');
        window.__longestText = view.textContent.length;
        new MutationObserver(() => {
          window.__longestText = Math.max(window.__longestText, view.textContent.length);
        }).observe(view, {childList: true, subtree: true, characterData: true});`);
      await typeInEditor(session, CONTROL + "v", { click: false });
      await until(
        "the pasted text",
        async () => (await session.execute("return window.__longestText")) > 1_000_000,
      );
      await typeInEditor(session, CONTROL + "z", { click: false });
      // Undone, or taken back out once the store refused it: either way the store's text shows.
      await until(
        "the text without the paste",
        async () => (await editorText(session)) === "Kept",
        60000,
      );
      await until(
        "nothing left to save",
        async () => {
          const text = await pageText(session);
          return !text.includes("Saving") && !text.includes("Couldn't save");
        },
        60000,
      );
      await typeInEditor(session, CONTROL + END);
      await typeInEditor(session, " LATER WORK", { click: false });
      await until(
        "the words typed after it in the log",
        async () => (await storedNow(session, id)) === "Kept LATER WORK",
        20000,
      );
      assert.ok(!(await pageText(session)).includes("retrying"));
      await closeLikeTheUser(env);
    } finally {
      await session.end();
    }
    assert.equal(
      await sql(database(), `SELECT plain_text FROM documents WHERE id = '${id}'`, env),
      "Kept LATER WORK",
    );

    session = await startPage();
    try {
      await openDocument(session, id);
      await until(
        "the words after a restart",
        async () => (await editorText(session)) === "Kept LATER WORK",
      );
      assert.ok(!(await pageText(session)).includes("retrying"));
    } finally {
      await session.end();
    }
  });

  const heldNotice = (session) =>
    session.execute('return document.querySelector("[data-held-edits]")?.innerText ?? null');

  test("a paste too large over stored text, then typing: nothing typed vanishes unseen", async () => {
    const pasted = Array.from(
      { length: 1500 },
      (_, i) => `Line ${i} ` + "pasted words ".repeat(77),
    ).join("\n");
    const file = path.join(home, "paste-over.txt");
    writeFileSync(file, pasted);
    await putOnClipboard(file, env);

    const session = await startPage();
    try {
      const id = (await localApi(session, "POST", "documents", { title: "Over it" })).data.id;
      await storeAsPeer(session, id, "Base before");
      await openDocument(session, id);
      await until("the stored text", async () => (await editorText(session)) === "Base before");
      await typeInEditor(session, CONTROL + "a");
      await typeInEditor(session, CONTROL + "v", { click: false });
      // Typed at once, while the page and the store still weigh the paste (the editor may already
      // have turned read-only).
      await typeAtFocus(session, " AFTER1");
      // Either the words are stored, or the editor refuses them visibly: read-only, saying why
      // (and quoting what it could not keep), until the stored copy is back.
      await until(
        "the words stored, or the refusal shown",
        async () =>
          (await storedNow(session, id)).includes("AFTER1") ||
          /too large to save/.test((await heldNotice(session)) ?? ""),
        120000,
      );
      await until(
        "the editor open for typing again",
        async () =>
          await session.execute(
            'return document.querySelector(".print-page [role=textbox]")' +
              '?.getAttribute("aria-readonly") === "false"',
          ),
        60000,
      );
      // Whatever the editor took in is stored: nothing it shows is dropped behind its back.
      await until(
        "what the editor shows in the log",
        async () => (await storedNow(session, id)) === (await editorText(session)),
        20000,
      );
      assert.match(await storedNow(session, id), /Base before/);
      await picturesAtBothSizes(session, env, artifacts, "paste-over-notice");
      await typeInEditor(session, CONTROL + END);
      await typeInEditor(session, " AFTER2", { click: false });
      await until(
        "the later words in the log",
        async () =>
          (await storedNow(session, id)).endsWith("AFTER2") &&
          (await storedNow(session, id)) === (await editorText(session)),
        20000,
      );
    } finally {
      await session.end();
    }
  });

  test("words typed on the keyboard right after a paste too large for the store are kept or quoted", async () => {
    const pasted = Array.from(
      { length: 1500 },
      (_, i) => `Line ${i} ` + "pasted words ".repeat(77),
    ).join("\n");
    const file = path.join(home, "paste-then-type.txt");
    writeFileSync(file, pasted);
    await putOnClipboard(file, env);
    const before = "Kept before the paste.";
    const after = " typed right after the paste";
    const blocks = () =>
      session.execute(
        'return document.querySelector(".ProseMirror").editor.getText({blockSeparator: ""})',
      );

    const session = await startPage();
    try {
      const id = (await localApi(session, "POST", "documents", { title: "Paste then type" })).data
        .id;
      await openDocument(session, id);
      await typeOnKeyboard(env, { text: `${before}\n` });
      await until(
        "the first line in the log",
        async () => (await storedNow(session, id)) === before,
      );
      // A toast goes after a few seconds: the page notes every one it shows.
      await session.execute(`
        window.__toasts = [];
        const region = document.querySelector('div.fixed[aria-live=polite]');
        new MutationObserver(() => {
          for (const toast of region.children) {
            if (!window.__toasts.includes(toast.textContent)) window.__toasts.push(toast.textContent);
          }
        }).observe(region, {childList: true, subtree: true, characterData: true});`);
      // The paste and the words at once, at the keyboard's pace, while the page weighs the paste.
      await typeOnKeyboard(env, { chords: ["ctrl+v"], then: after });
      const told = await until(
        "the refusal told",
        async () =>
          (await session.execute("return window.__toasts")).find((t) => /too large/.test(t)),
        120000,
      );
      assert.equal(
        told,
        "That pasted text is too large to save at once, so it was taken out again. Paste it in smaller parts.",
      );
      // Settled: the editor open for typing, and all it shows in the log.
      await until(
        "the editor open for typing, and what it shows in the log",
        async () =>
          (await session.execute(
            'return document.querySelector(".print-page [role=textbox]")' +
              '?.getAttribute("aria-readonly") === "false"',
          )) &&
          !(await pageText(session)).includes("Saving") &&
          (await storedNow(session, id)) === (await blocks()),
        120000,
      );
      const stored = await storedNow(session, id);
      assert.ok(stored.startsWith(before), stored);
      assert.ok(!stored.includes("pasted words"), "the paste is not stored");
      // Every word typed after the paste is in the store, or quoted back to copy.
      const quoted = (await heldNotice(session)) ?? "";
      const kept = stored.slice(before.length);
      assert.ok(
        kept.includes(after.trim()) || quoted.includes(after.trim()),
        `stored ${JSON.stringify(kept)}, quoted ${JSON.stringify(quoted)}`,
      );

      // The toast as it was shown, kept on the screen for the pictures.
      await session.execute(
        `const copy = document.createElement('div');
        copy.innerHTML = '<div class="max-w-md rounded-xl wrap-anywhere px-4 py-2.5 text-[13px] font-medium shadow-lg bg-red-600 text-white"></div>';
        copy.firstChild.textContent = arguments[0];
        document.querySelector('div.fixed[aria-live=polite]').append(copy.firstChild);`,
        told,
      );
      await picturesAtBothSizes(session, env, artifacts, "paste-text-too-large");
    } finally {
      await session.end();
    }
  });

  test("Sign out with unsent words of an account document asks first", async () => {
    const session = await startPage();
    const page = driving(() => session);
    try {
      await signIn(session, writer);
      const created = await cloudApi(session, "POST", "documents", { title: "Account notes" });
      const id = created.data.id;
      await openDocument(session, id);
      await typeInEditor(session, "Stored first");
      await until(
        "the typing stored",
        async () =>
          (await pageText(session)).includes("Saved") ||
          !(await pageText(session)).includes("Saving"),
      );
      await fake.script("POST", `/api/docs-hub/documents/${id}/sync`, { status: 500 });
      await typeInEditor(session, " unsent account words", { click: false });
      await until("the failed save", async () =>
        (await pageText(session)).includes("Couldn't save"),
      );
      await page.clickOn(button("Account"));
      await page.clickOn(button("Sign out"));
      await until("the question", async () =>
        (await question(session))?.includes("unsent account words"),
      );
      assert.match(await question(session), /If you sign out now, this is lost:/);
      await picturesAtBothSizes(session, env, artifacts, "sign-out-question");
      await page.clickOn(button("Keep editing"));
      await until("the question gone", async () => (await question(session)) === null);
      assert.ok((await editorText(session)).includes("unsent account words"));
      // Still signed in: the account's document is still open and its save still tried.
      await fake.clearScripts();
      await until("the words stored in the account", async () => {
        const load = await cloudApi(session, "GET", `documents/${id}/load`);
        return storedText(load.data.state).includes("unsent account words");
      });
      await page.clickOn(button("Account"));
      await page.clickOn(button("Sign out"));
      await until("signed out", async () => (await pageText(session)).includes("Sign in"));
      assert.equal(await question(session), null);
    } finally {
      await fake.clearScripts();
      await invoke(session, "auth_logout").catch(() => {});
      await session.end();
    }
  });

  test("going home while the store refuses the edits asks, and goes once it takes them", async () => {
    const session = await startPage();
    const page = driving(() => session);
    try {
      const id = await newDocument(session, "Refused", "Stored first");
      await refuseAppends();
      await typeInEditor(session, " then typed while refused", { click: false });
      await until("the failed save", async () =>
        (await pageText(session)).includes("Couldn't save"),
      );
      await page.clickOn('//a[@aria-label="Docs home"]');
      await until("the question", async () =>
        (await question(session))?.includes("then typed while refused"),
      );
      assert.match(await question(session), /Your latest edits aren't saved yet/);
      assert.match(await session.execute("return location.hash"), /^#\/d\//);
      await screenshot(session, env, path.join(artifacts, "editor-unsaved-question.png"), {
        dark: true,
      });
      await session.setRect({ width: 960, height: 620 });
      await screenshot(session, env, path.join(artifacts, "editor-unsaved-question-small.png"), {
        dark: true,
      });
      await session.setRect({ width: 1320, height: 860 });

      await page.clickOn(button("Keep editing"));
      await until("the question gone", async () => (await question(session)) === null);
      await takeAppends();
      await page.clickOn('//a[@aria-label="Docs home"]');
      await until(
        "the home page",
        async () => (await session.execute("return location.hash")) === "#/",
      );
      assert.equal(await question(session), null);
      assert.equal(await storedNow(session, id), "Stored first then typed while refused");
      await until(
        "the stored text beside the log",
        async () =>
          (await sql(database(), `SELECT plain_text FROM documents WHERE id = '${id}'`, env)) ===
          "Stored first then typed while refused",
      );
    } finally {
      await takeAppends();
      await session.end();
    }
  });

  test("closing the window while the store refuses the edits asks, and closes once they are stored", async () => {
    const typed =
      " and then a longer passage typed while the store refused every append," +
      " which must all be there when the program starts again";
    let session = await startPage();
    const page = driving(() => session);
    let id;
    try {
      id = await newDocument(session, "Closing", "Before the close");
      await refuseAppends();
      await typeInEditor(session, typed, { click: false });
      await until("the failed save", async () =>
        (await pageText(session)).includes("Couldn't save"),
      );
      const program = await askToClose(env);
      await until("the question", async () =>
        (await question(session))?.includes("which must all be there"),
      );
      assert.ok(program.running(), "the window stays open while it asks");
      await page.clickOn(button("Keep editing"));
      await takeAppends();
      await (await askToClose(env)).ended();
    } finally {
      await takeAppends();
      await session.end();
    }
    assert.equal(
      await sql(database(), `SELECT plain_text FROM documents WHERE id = '${id}'`, env),
      `Before the close${typed}`,
    );

    session = await startPage();
    try {
      await openDocument(session, id);
      await until(
        "every word after a restart",
        async () => (await editorText(session)) === `Before the close${typed}`,
      );
    } finally {
      await session.end();
    }
  });

  test("a trashed document turns read-only under the open editor until it is restored", async () => {
    const session = await startPage();
    try {
      const id = await newDocument(session, "Old draft", "Kept as is");
      assert.equal((await localApi(session, "POST", `documents/${id}/trash`, {})).status, 200);
      await until("the trash banner", () =>
        session.execute(`return document.body.innerText
          .includes('This document is in the trash.')`),
      );
      await until("a read-only editor", () =>
        session.execute(
          'return document.querySelector(".ProseMirror").contentEditable === "false"',
        ),
      );
      // Keys go to the page as they would from the keyboard; none may reach the document.
      await session.command("POST", "/actions", {
        actions: [
          {
            type: "key",
            id: "keys",
            actions: [..."xyz"].flatMap((value) => [
              { type: "keyDown", value },
              { type: "keyUp", value },
            ]),
          },
        ],
      });
      const seq = (await localApi(session, "GET", `documents/${id}/load`)).data.seq;
      assert.equal(await editorText(session), "Kept as is");

      const restore = await session.command("POST", "/element", {
        using: "xpath",
        value: '//button[normalize-space()="Restore to edit"]',
      });
      await session.command("POST", `/element/${Object.values(restore)[0]}/click`, {});
      await until("an editable editor", () =>
        session.execute('return document.querySelector(".ProseMirror").contentEditable === "true"'),
      );
      await typeInEditor(session, " again");
      await until("the new typing in the log", async () => {
        const load = (await localApi(session, "GET", `documents/${id}/load`)).data;
        return load.seq > seq && storedText(load.state) === "Kept as is again";
      });
    } finally {
      await session.end();
    }
  });
});

describe("a title whose blanks the window collapses", () => {
  // The shown title: the browser reads a document title back with its blanks collapsed.
  const collapsed = (title) => `${title.replace(/[ \t\n\r\f]+/g, " ").trim()} - Quorvane Docs`;

  // The page must answer a script call, every time it is asked, well within a generous limit.
  async function answering(session) {
    const limit = new Promise((_, reject) =>
      setTimeout(() => reject(new Error("the page stopped answering")), 20_000).unref(),
    );
    return Promise.race([session.execute("return document.title"), limit]);
  }

  async function opensAndEdits(session, id, title) {
    await openDocument(session, id);
    await typeInEditor(session, "Still typing");
    await until("the typed text", async () => (await editorOwnText(session)) === "Still typing");
    assert.equal(await answering(session), collapsed(title));
    await until("the window title", async () =>
      (await windowTitles(env)).includes(collapsed(title)),
    );
  }

  test("of a document on this computer opens and edits, the page answering throughout", async () => {
    const session = await startPage();
    try {
      for (const title of ["Q3  report", " lead", "trail ", "a\tb"]) {
        const { id } = (await localApi(session, "POST", "documents", { title: "Plain" })).data;
        // The store trims the ends of a title it is given; older stores and other programs did
        // not, so the title goes into the file as it is.
        await sql(database(), `UPDATE documents SET title = '${title}' WHERE id = '${id}'`, env);
        await opensAndEdits(session, id, title);
        await session.execute(`location.hash = '#/'`);
      }
    } finally {
      await session.end();
    }
  });

  test("from the account service, with a line feed in it, opens and edits", async () => {
    const session = await startPage();
    try {
      await signIn(session, writer);
      const title = "Minutes\nof the board";
      const created = await cloudApi(session, "POST", "documents", { title });
      assert.equal(created.data.title, title);
      await opensAndEdits(session, created.data.id, title);
    } finally {
      await session.end();
    }
  });
});

describe("a collaborator's update with foreign attributes", () => {
  const COVER = "fixed inset-0 z-50 bg-brand";

  test(
    "leaves every element of the content inside the sheet, with only the classes the editor " +
      "writes",
    async () => {
      const session = await startPage();
      try {
        const { id } = (await localApi(session, "POST", "documents", { title: "Shared" })).data;
        await openDocument(session, id);
        await typeInEditor(session, "Own words");
        // What another client writes into the shared document, its values as it likes.
        const status = await writeAsPeer(session, id, (fragment) => {
          const [linked, code, heading] = ["paragraph", "codeBlock", "heading"].map(
            (name) => new Y.XmlElement(name),
          );
          fragment.insert(fragment.length, [linked, code, heading]);
          linked.insert(0, [new Y.XmlText()]);
          linked.get(0).insert(0, "Covering link", {
            link: {
              href: "https://example.com/",
              class: COVER,
              target: "_self",
              rel: "opener",
              title: null,
            },
          });
          code.setAttribute("language", `x ${COVER}`);
          code.insert(0, [new Y.XmlText()]);
          code.get(0).insert(0, "code()");
          heading.setAttribute("level", 9);
          heading.insert(0, [new Y.XmlText()]);
          heading.get(0).insert(0, "Level nine");
        });
        assert.equal(status, 200);
        await until("the update in the editor", async () =>
          (await editorOwnText(session)).includes("Level nine"),
        );

        assert.deepEqual(await drawnContent(session), { outside: [], foreignClasses: [] });
        const link = await session.execute(`
        const link = document.querySelector('.ProseMirror a');
        return {target: link.getAttribute('target'), rel: link.getAttribute('rel'),
                heading: document.querySelector('.ProseMirror h4')?.textContent};`);
        assert.deepEqual(link, {
          target: "_blank",
          rel: "noopener noreferrer nofollow",
          heading: "Level nine",
        });
      } finally {
        await session.end();
      }
    },
  );
});
