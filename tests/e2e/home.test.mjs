// The home page and the settings dialog in the real window, over the real store: what a user
// sees of this computer's documents and does to them, and deleting them all.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";

import { invoke, localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument, seedLocalDocument } from "./lib/editor.mjs";
import { CONTROL, END, ENTER } from "./lib/keys.mjs";
import { screenshot as takeScreenshot, until } from "./lib/page.mjs";
import { appEnv, putOnClipboard, startDriver, startXvfb } from "./lib/processes.mjs";
import { Session } from "./lib/webdriver.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("home");
const dataDir = path.join(home, "data", "ai.quorvane.docs");
let env;
let session;

before(async () => {
  env = appEnv(home, await startXvfb());
  const driver = await startDriver(env);
  session = await Session.start(driver.url, program);
  await shows("the home page", 'return !!document.querySelector("input[type=search]")');
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

const { shows, element, clickOn, typeInto } = driving(() => session);

async function pick(title, entry) {
  await clickOn(button(`Document menu: ${title}`));
  await clickOn(`//*[@role="menuitem"][normalize-space()=${JSON.stringify(entry)}]`);
}

// The titles the list section shows, in order (grid cards or list rows).
function titles() {
  return session.execute(`
    return [...document.querySelectorAll('section[aria-labelledby=home-list] li')]
      .map((li) => li.querySelector('a, span.truncate').textContent);`);
}

async function titlesBecome(expected) {
  await shows(
    `the titles ${JSON.stringify(expected)}`,
    `
    const shown = [...document.querySelectorAll('section[aria-labelledby=home-list] li')]
      .map((li) => li.querySelector('a, span.truncate').textContent);
    return JSON.stringify(shown) === arguments[0];`,
    JSON.stringify(expected),
  );
}

// One chord pressed wherever the focus is: the keys go down in order and up in reverse.
async function press(...held) {
  const actions = [
    ...held.map((value) => ({ type: "keyDown", value })),
    ...held.reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions }],
  });
}

function api(method, apiPath, body) {
  return localApi(session, method, apiPath, body);
}

function announceLocalChange() {
  return session.execute(`dispatchEvent(new Event('docs-desktop:local-changed'))`);
}

function screenshot(name) {
  return takeScreenshot(session, env, path.join(artifacts, name));
}

// Each case starts from an empty store and a freshly loaded page (the stored layout and theme
// stay), so one failing case leaves nothing behind for the next.
async function startAfresh() {
  await invoke(session, "local_wipe", { confirm: "DELETE_LOCAL_DOCUMENTS" });
  // The driver's refresh returns once the new page has loaded.
  await session.command("POST", "/refresh", {});
  await shows(
    "the home page",
    `return document.readyState === 'complete' &&
      document.querySelector('section[aria-labelledby=home-list]')?.textContent
          .includes('No documents yet.')`,
  );
}

describe("the home page", () => {
  beforeEach(startAfresh);

  test("shows this computer's documents in the grid, the list and the dark theme", async () => {
    await seedLocalDocument(
      session,
      "Quarterly budget",
      "Travel costs went down while software licences went up.",
    );
    const starred = await seedLocalDocument(
      session,
      "Team offsite plan",
      "Agenda for the two days by the lake.",
    );
    await seedLocalDocument(
      session,
      "Reading notes",
      "Thinking in systems: stocks, flows and feedback loops.",
    );
    await api("POST", `documents/${starred}/star`, { starred: true });
    await announceLocalChange();
    await titlesBecome(["Reading notes", "Team offsite plan", "Quarterly budget"]);
    assert.equal(await session.execute("return document.title"), "Quorvane Docs");
    await screenshot("home-grid.png");

    await clickOn(button("List view"));
    await shows("the list header", `return document.body.textContent.includes('Last modified')`);
    await screenshot("home-list.png");

    await clickOn(button("Settings"));
    await clickOn(button("Dark"));
    await clickOn(button("Close"));
    await shows("the dark theme", `return document.documentElement.classList.contains('dark')`);
    await clickOn(button("Grid view"));
    await screenshot("home-dark.png");
    await clickOn(button("Settings"));
    await clickOn(button("Light"));
    await clickOn(button("Close"));
  });

  test("a template card creates a document and opens it in the editor with its content", async () => {
    await clickOn('//button[.//span[normalize-space()="Meeting notes"]]');
    await shows(
      "the editor with the template",
      `return document.querySelector(
            '.ProseMirror h1')?.textContent === 'Meeting notes'`,
    );
    const hash = await session.execute("return location.hash");
    const [made] = (await api("GET", "documents?view=recent")).data.documents;
    assert.equal(hash, `#/d/${made.id}`);
    assert.equal(made.title, "Meeting notes");
    await session.execute(`location.hash = '#/'`);
    await titlesBecome(["Meeting notes"]);
  });

  test("renames, stars, copies, trashes, restores and deletes forever", async () => {
    await seedLocalDocument(session, "Draft", "First lines.");
    await announceLocalChange();
    await titlesBecome(["Draft"]);

    await pick("Draft", "Rename");
    await typeInto('//*[@role="dialog"]//input', "  Launch notes  ");
    await clickOn(button("OK"));
    await titlesBecome(["Launch notes"]);

    await pick("Launch notes", "Add star");
    await shows(
      "the star mark",
      `return !!document.querySelector('[role=img][aria-label=Starred]')`,
    );
    await pick("Launch notes", "Make a copy");
    await titlesBecome(["Copy of Launch notes", "Launch notes"]);

    await pick("Copy of Launch notes", "Move to trash");
    await titlesBecome(["Launch notes"]);
    await clickOn(button("Trash"));
    await titlesBecome(["Copy of Launch notes"]);
    await pick("Copy of Launch notes", "Restore");
    await titlesBecome([]);
    await clickOn(button("Starred"));
    await titlesBecome(["Launch notes"]);

    await pick("Launch notes", "Move to trash");
    await clickOn(button("Trash"));
    await titlesBecome(["Launch notes"]);
    await pick("Launch notes", "Delete forever");
    await clickOn(`//*[@role="dialog"]${button("Delete forever")}`);
    await titlesBecome([]);

    const left = (await api("GET", "documents?view=recent")).data.documents;
    assert.deepEqual(
      left.map((d) => [d.title, d.starred]),
      [["Copy of Launch notes", false]],
    );
    assert.equal((await api("GET", "documents?view=trash")).data.documents.length, 0);
  });

  test("search finds a document by a word of its text", async () => {
    await seedLocalDocument(session, "Kitchen", "Buy saffron and lemons.");
    await seedLocalDocument(session, "Garden", "Plant tulips in October.");
    await announceLocalChange();
    await titlesBecome(["Garden", "Kitchen"]);
    await typeInto('//input[@type="search"]', "saffron");
    await titlesBecome(["Kitchen"]);
    assert.match(
      await session.execute(`return document.querySelector('#home-list').textContent`),
      /^Search documents/,
    );
    await clickOn(button("Clear search"));
    await titlesBecome(["Garden", "Kitchen"]);
  });

  test("45 documents page with Load more, none twice", async () => {
    for (let i = 1; i <= 45; i++) await api("POST", "documents", { title: `Note ${i}` });
    await announceLocalChange();
    await shows(
      "the first page",
      `return document.querySelectorAll(
        'section[aria-labelledby=home-list] li').length === 40`,
    );
    await pick("Note 45", "Make a copy");
    await shows(
      "the copy",
      `return document.querySelectorAll(
        'section[aria-labelledby=home-list] li').length === 41`,
    );
    await clickOn(button("Load more"));
    await shows(
      "the second page",
      `return document.querySelectorAll(
        'section[aria-labelledby=home-list] li').length >= 46`,
    );
    const shown = await titles();
    assert.equal(shown.length, 46);
    assert.equal(new Set(shown).size, 46);
    assert.equal(
      await session.execute(`return document.body.textContent.includes('Load more')`),
      false,
    );
  });

  test("Load more after three rows went to the trash shows every other document once", async () => {
    for (let i = 1; i <= 45; i++) await api("POST", "documents", { title: `Note ${i}` });
    await announceLocalChange();
    await shows(
      "the first page",
      `return document.querySelectorAll(
            'section[aria-labelledby=home-list] li').length === 40`,
    );
    for (const title of ["Note 44", "Note 40", "Note 31"]) {
      await pick(title, "Move to trash");
      await shows(
        `${title} gone`,
        `return !document.querySelector(
              '[aria-label="Document menu: ' + arguments[0] + '"]')`,
        title,
      );
    }
    await clickOn(button("Load more"));
    const rest = Array.from({ length: 45 }, (_, i) => `Note ${45 - i}`).filter(
      (title) => !["Note 44", "Note 40", "Note 31"].includes(title),
    );
    await titlesBecome(rest);
  });

  test("a title of emoji is counted by characters in the rename dialog and the title field", async () => {
    const smiles = (count) => "\u{1F600}".repeat(count);
    const id = (await api("POST", "documents", { title: smiles(157) })).data.id;
    await announceLocalChange();
    await titlesBecome([smiles(157)]);

    // One more character after the 157 emoji: 158 characters, well under the 200 the
    // store keeps (a limit of UTF-16 units would take the field as too long).
    await pick(smiles(157), "Rename");
    await session.command("POST", `/element/${await element('//*[@role="dialog"]//input')}/value`, {
      text: `${END}!`,
    });
    await clickOn(button("OK"));
    await titlesBecome([`${smiles(157)}!`]);

    // 150 emoji pasted over the title in the editor's title field, which takes them all.
    await openDocument(session, id);
    const pasted = path.join(home, "pasted.txt");
    writeFileSync(pasted, smiles(150));
    // Held on the desktop's clipboard until the paste has taken it once.
    await putOnClipboard(pasted, env, { loops: 1 });
    await clickOn('//input[@id="doc-title"]');
    await session.execute(`document.getElementById('doc-title').select()`);
    await press(CONTROL, "v");
    await press(ENTER);
    await until(
      "the title saved",
      async () => (await api("GET", `documents/${id}`)).data.title === smiles(150),
    );
    await session.execute(`location.hash = '#/'`);
  });

  test("the settings dialog shows the count and the data directory; a wipe empties the list", async () => {
    await seedLocalDocument(session, "Kept nowhere", "Soon gone.");
    for (let i = 1; i <= 2; i++) await api("POST", "documents", { title: `Empty ${i}` });
    await announceLocalChange();
    await titlesBecome(["Empty 2", "Empty 1", "Kept nowhere"]);
    await clickOn(button("Settings"));
    await shows(
      "the count",
      `return document.querySelector('[role=dialog]').textContent
            .includes('3 documents saved on this computer')`,
    );
    const text = await session.execute(
      `return document.querySelector('[role=dialog]').textContent`,
    );
    assert.ok(text.includes(dataDir), text);
    assert.ok(text.includes("Quorvane Docs for desktop 0.1.0"));
    await clickOn(button("Delete all documents on this computer"));
    await typeInto('//*[@role="dialog"]//input[@aria-label="Confirmation"]', "DELETE");
    await screenshot("settings-wipe.png");
    await clickOn(`//*[@role="dialog"]${button("Delete forever")}`);
    await shows(
      "the count 0",
      `return document.querySelector('[role=dialog]').textContent
            .includes('0 documents saved on this computer')`,
    );
    await clickOn(button("Close"));
    await titlesBecome([]);
    assert.equal((await invoke(session, "local_info")).payload.documentCount, 0);
  });
});
