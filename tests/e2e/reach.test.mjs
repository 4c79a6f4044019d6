// The screens a returning user meets, in the real window: at rest nothing keeps the page drawing
// (no animation without end on the home page with documents, in the settings dialog, in an open
// document the keyboard is not in); every pop-up menu opens inside the window, in the lowest row
// of cards as in the lowest row of the list; Version history opened beside the assistant takes
// the clicks meant for it. Pictures of the home page with documents, a card's menu and the
// history beside the assistant, in both themes at the smallest and the default window size.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { signIn } from "./lib/cloud.mjs";
import { invoke, localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument, seedLocalDocument } from "./lib/editor.mjs";
import { ESCAPE } from "./lib/keys.mjs";
import { screenshot } from "./lib/page.mjs";
import { artifacts, testHome } from "./lib/run.mjs";

const user = { email: "returning@example.com", password: "correct horse", name: "Rue Returning" };
const SIZES = [
  [960, 620],
  [1320, 860],
];

const home = testHome("reach");
let env;
let session;

before(async () => {
  ({ env, session } = await startWithFake(home, [user]));
});

after(() => endWithFake(session, home));

const { shows, clickOn } = driving(() => session);

const api = (method, apiPath, body) => localApi(session, method, apiPath, body);

async function homeWith(titles) {
  await session.execute('location.hash = "#/"');
  for (const title of titles)
    await seedLocalDocument(session, title, `The notes of ${title.toLowerCase()}, as left.`);
  await session.execute(`dispatchEvent(new Event('docs-desktop:local-changed'))`);
  await shows(
    "the documents",
    `return arguments[0].every((title) =>
      document.querySelector('[aria-label="Document menu: ' + title + '"]'))`,
    titles,
  );
}

const resize = (width, height) => session.setRect({ x: 0, y: 0, width, height });

// A picture of the window at this size in both themes, once the page has been laid out at it and
// the colours of a theme change before have settled (only a picture waits on this).
async function pictures(name, [width, height]) {
  await resize(width, height);
  await shows(
    `the page at ${width} × ${height}`,
    "return innerWidth === arguments[0] && innerHeight === arguments[1]",
    width,
    height,
  );
  await new Promise((r) => setTimeout(r, 1000));
  await screenshot(session, env, path.join(artifacts, `${name}-${width}.png`), { dark: true });
}

// The animations running without end, each named by its target's classes.
const endless = () =>
  session.execute(`
  return document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect.getComputedTiming().iterations === Infinity)
    .map((a) => (a.animationName ?? 'animation') + ' on ' + (a.effect.target?.className ?? '?'));`);

// Where the open panel lies against the window, and whether the point at the middle of each of
// its items is that item (nothing lies over it, nothing of it is cut off).
const panelReach = (role) =>
  session.execute(
    `
  const panel = document.querySelector('[role=' + arguments[0] + ']');
  const box = panel.getBoundingClientRect();
  const items = [...panel.querySelectorAll('[role^=menuitem]')];
  const reachable = items.filter((item) => {
    const r = item.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return item.contains(hit);
  });
  return {top: box.top, bottom: box.bottom, left: box.left, right: box.right,
          width: innerWidth, height: innerHeight, items: items.length, reachable: reachable.length};`,
    role,
  );

function assertInside(place, what) {
  assert.ok(
    place.top >= 0 && place.bottom <= place.height && place.left >= 0 && place.right <= place.width,
    `${what} lies inside the window: ${JSON.stringify(place)}`,
  );
  assert.ok(
    place.items > 0 && place.reachable === place.items,
    `${what}: every item can be clicked: ${JSON.stringify(place)}`,
  );
}

// The lowest of the shown documents' menu buttons, scrolled to the window's bottom as far as the
// page goes.
async function openLowestMenu(titles) {
  const lowest = await session.execute(
    `
    scrollTo(0, document.documentElement.scrollHeight);
    const buttons = arguments[0].map((t) => document.querySelector('[aria-label="Document menu: ' + t + '"]'));
    const bottom = (b) => b.getBoundingClientRect().bottom;
    return buttons.reduce((a, b) => (bottom(b) > bottom(a) ? b : a)).getAttribute('aria-label');`,
    titles,
  );
  await clickOn(button(lowest));
  await shows("the menu", 'return !!document.querySelector("[role=menu]")');
}

async function closeMenu() {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: ESCAPE },
          { type: "keyUp", value: ESCAPE },
        ],
      },
    ],
  });
  await shows("the menu closed", 'return !document.querySelector("[role=menu]")');
}

describe("at rest", () => {
  beforeEach(async () => {
    await invoke(session, "local_wipe", { confirm: "DELETE_LOCAL_DOCUMENTS" });
    await resize(1320, 860);
  });

  test(
    "no animation runs without end on the home page with documents, in the settings dialog " +
      "or in a document the keyboard is not in",
    async () => {
      const titles = ["Garden plan", "Reading notes"];
      await homeWith(titles);
      await shows(
        "the continue cards",
        `return document.querySelectorAll(
        'section[aria-labelledby=home-continue] li').length === 2`,
      );
      assert.deepEqual(await endless(), [], "the home page with documents");
      for (const [width, height] of SIZES) {
        await resize(width, height);
        await session.execute('document.getElementById("home-continue").scrollIntoView()');
        await pictures("reach-home-documents", [width, height]);
      }

      await clickOn(button("Settings"));
      await shows(
        "the settings",
        `return document.querySelector('[role=dialog]')?.textContent
        .includes('documents saved on this computer')`,
      );
      assert.deepEqual(await endless(), [], "the settings dialog");
      await clickOn(button("Close"));

      const [doc] = (await api("GET", "documents?view=recent")).data.documents;
      await openDocument(session, doc.id);
      await shows("the editor", `return document.querySelector('.ProseMirror')?.isContentEditable`);
      await session.execute("document.activeElement?.blur()");
      await shows(
        "the save state at rest",
        `return !document.querySelector('header .animate-spin')`,
      );
      assert.deepEqual(await endless(), [], "an open document the keyboard is not in");
    },
  );
});

describe("menus inside the window", () => {
  // A fresh page for each: a menu left open by a case that failed takes no later click.
  beforeEach(async () => {
    await invoke(session, "local_wipe", { confirm: "DELETE_LOCAL_DOCUMENTS" });
    await session.execute('location.hash = "#/"');
    await session.command("POST", "/refresh", {});
    await shows("the home page", 'return !!document.querySelector("input[type=search]")');
  });

  test("the card menu in the lowest row opens inside the window", async () => {
    const titles = Array.from({ length: 12 }, (_, i) => `Chapter ${i + 1}`);
    await homeWith(titles);
    for (const [width, height] of SIZES) {
      await resize(width, height);
      await openLowestMenu(titles);
      assertInside(await panelReach("menu"), `the lowest card's menu at ${width} × ${height}`);
      await pictures("reach-card-menu-lowest", [width, height]);
      await closeMenu();
    }
  });

  test("a row menu in the list at 960 × 620 opens inside the window", async () => {
    const titles = Array.from({ length: 12 }, (_, i) => `Letter ${i + 1}`);
    await homeWith(titles);
    await resize(960, 620);
    await clickOn(button("List view"));
    await shows("the list", `return document.body.textContent.includes('Last modified')`);
    await openLowestMenu(titles);
    assertInside(await panelReach("menu"), "the lowest row's menu");
    await closeMenu();
  });
});

describe("beside the assistant", () => {
  test("Version history opened with the assistant open takes its own clicks", async () => {
    await signIn(session, user);
    const id = await seedLocalDocument(session, "Field report", "Three sites visited, one left.");
    await api("POST", `documents/${id}/versions`, { name: "First draft" });
    await resize(1320, 860);
    await openDocument(session, id);
    await shows("the editor", `return document.querySelector('.ProseMirror')?.isContentEditable`);
    if (!(await session.execute('return !!document.getElementById("docs-assistant")'))) {
      await clickOn(button("Open assistant"));
    }
    await shows("the assistant", 'return !!document.getElementById("docs-assistant")');
    await clickOn(button("Version history"));
    const entry =
      '//aside[@aria-label="Version history"]//button[.//span[normalize-space()="First draft"]]';
    await shows(
      "the version",
      `return !!document.evaluate(arguments[0], document, null,
        XPathResult.FIRST_ORDERED_NODE_TYPE).singleNodeValue`,
      entry,
    );
    for (const [width, height] of SIZES) {
      await resize(width, height);
      await shows("the assistant still open", 'return !!document.getElementById("docs-assistant")');
      const onTop = await session.execute(
        `
        const entry = document.evaluate(arguments[0], document, null,
            XPathResult.FIRST_ORDERED_NODE_TYPE).singleNodeValue;
        const r = entry.getBoundingClientRect();
        return entry.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));`,
        entry,
      );
      assert.ok(onTop, `the version entry is what lies under the pointer at ${width} × ${height}`);
      await pictures("reach-history-beside-assistant", [width, height]);
    }
    await clickOn(entry);
    await shows(
      "the version chosen",
      `return document.evaluate(arguments[0], document, null,
        XPathResult.FIRST_ORDERED_NODE_TYPE).singleNodeValue.getAttribute('aria-current') === 'true'`,
      entry,
    );
    await clickOn(button("Back to editor"));
    await clickOn(button("Close assistant"));
  });
});
