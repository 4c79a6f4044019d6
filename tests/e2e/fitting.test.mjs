// The screens at the window's least size, 960 × 620, in the real window against the account
// service fake: every dialog stays inside the window with its title and its buttons in reach,
// every control of the formatting toolbar is in view without a scrollbar, and the top bar keeps
// its title readable and its controls in reach beside the assistant panel too. Pictures of the
// settings, the published share dialog, the sign-up page and the top bar at the least and the
// starting size, light and dark.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { invoke, localApi } from "./lib/bridge.mjs";
import { sql } from "./lib/closing.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument, seedLocalDocument } from "./lib/editor.mjs";
import { screenshot } from "./lib/page.mjs";
import { artifacts, testHome } from "./lib/run.mjs";

const home = testHome("fitting");
const database = path.join(home, "data", "ai.quorvane.docs", "docs.sqlite3");
const ann = { email: "ann@example.com", password: "correct horse battery", name: "Ann Lee" };
// The plan keeps two automatic versions per document, so a document with more is over it.
const LIMITS = { tier: "free", effectiveMaxVersions: 2, maxVersions: 2 };
const LEAST = { width: 960, height: 620 };
const STARTING = { width: 1320, height: 860 };
let env;
let fake;
let session;

before(async () => {
  ({ fake, env, session } = await startWithFake(home, [ann]));
  await resize(LEAST);
});

after(() => endWithFake(session, home));

const { shows, clickOn, typeInto } = driving(() => session);
const inDialog = (xpath) => `//*[@role="dialog"]${xpath}`;
// A menu entry by its label (its key hint, when it has one, follows the label).
const menuItem = (label) =>
  `//*[@role="menuitem"][starts-with(normalize-space(), ${JSON.stringify(label)})]`;

async function pick(title, entry) {
  await clickOn(button(`Document menu: ${title}`));
  await clickOn(menuItem(entry));
}

async function resize({ width, height }) {
  await session.setRect({ x: 0, y: 0, width, height });
  await shows(
    `a page of ${width} × ${height}`,
    `return innerWidth === arguments[0] && innerHeight === arguments[1]`,
    width,
    height,
  );
}

function dialogShows(title) {
  return shows(
    `the dialog "${title}"`,
    `return document.querySelector('[role=dialog] h2')
      ?.textContent === arguments[0]`,
    title,
  );
}

// What keeps a part of the dialog out of reach: the dialog leaving the window, or a control
// that, scrolled to, is not inside both the dialog and the window, or whose scrolling takes the
// title or the close button out of view.
function dialogProblems() {
  return session.execute(`
    const dialog = document.querySelector('[role=dialog]');
    const view = {top: 0, left: 0, bottom: innerHeight, right: innerWidth};
    const inside = (r, box) => r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 &&
        r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
    const name = (e) => e.getAttribute('aria-label') || e.textContent.trim() || e.tagName;
    const problems = [];
    const frame = dialog.getBoundingClientRect();
    if (!inside(frame, view)) {
      problems.push('the dialog is ' + Math.round(frame.height) + ' px tall, from ' +
          Math.round(frame.top) + ' to ' + Math.round(frame.bottom));
    }
    const title = dialog.querySelector('h2');
    const close = dialog.querySelector('button[aria-label=Close]');
    const controls = dialog.querySelectorAll('button, input, select, textarea, a[href]');
    for (const control of controls) {
      const own = control.getBoundingClientRect();
      if (own.width <= 1 || own.height <= 1) continue;
      control.scrollIntoView({block: 'nearest'});
      const shown = control.getBoundingClientRect();
      const box = dialog.getBoundingClientRect();
      if (!inside(shown, box) || !inside(shown, view)) problems.push(name(control) + ' out of reach');
      for (const fixed of [title, close]) {
        if (fixed && !inside(fixed.getBoundingClientRect(), view)) {
          problems.push(name(fixed) + ' out of view with ' + name(control));
        }
      }
    }
    return problems;`);
}

async function assertFits(title) {
  await dialogShows(title);
  assert.deepEqual(await dialogProblems(), [], title);
}

async function closeDialog() {
  await clickOn(inDialog(button("Close")));
  await shows("no dialog", `return !document.querySelector('[role=dialog]')`);
}

// The toolbar's controls, each inside the toolbar and the window, with nothing to scroll.
function toolbarProblems() {
  return session.execute(`
    const toolbar = document.querySelector('[role=toolbar]');
    const bar = toolbar.getBoundingClientRect();
    const problems = [];
    if (toolbar.scrollWidth > toolbar.clientWidth) {
      problems.push('scrolls: ' + toolbar.scrollWidth + ' in ' + toolbar.clientWidth);
    }
    for (const control of toolbar.querySelectorAll('button')) {
      const r = control.getBoundingClientRect();
      const seen = r.width >= 30 && r.left >= bar.left && r.right <= bar.right &&
          r.top >= bar.top && r.bottom <= bar.bottom && r.right <= innerWidth;
      if (!seen) problems.push(control.getAttribute('aria-label') + ' hidden');
    }
    return problems;`);
}

// What keeps the top bar from being read or used: a title with room for fewer than its first ten
// characters, or cut without an ellipsis, or covered; a control hidden, outside the bar or the
// window, or covered by another part of the bar.
function topBarProblems() {
  return session.execute(`
    const title = document.getElementById('doc-title');
    const bar = title.closest('header').getBoundingClientRect();
    const problems = [];
    const own = title.getBoundingClientRect();
    const style = getComputedStyle(title);
    const pen = document.createElement('canvas').getContext('2d');
    pen.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    const room = title.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const wanted = pen.measureText(title.value.slice(0, 10)).width;
    if (room < wanted) {
      problems.push('the title has ' + Math.round(room) + ' px for ' + Math.round(wanted));
    }
    if (title.scrollWidth > title.clientWidth && style.textOverflow !== 'ellipsis') {
      problems.push('the title is cut without an ellipsis');
    }
    const shows = (element, x, y) => element.contains(document.elementFromPoint(x, y));
    if (!shows(title, own.left + 12, own.top + own.height / 2) ||
        !shows(title, own.right - 12, own.top + own.height / 2)) {
      problems.push('the title is covered');
    }
    for (const control of title.closest('header').querySelectorAll('a[href], button')) {
      const name = control.getAttribute('aria-label') || control.textContent.trim();
      const r = control.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) {
        problems.push(name + ' hidden');
        continue;
      }
      const inside = r.left >= bar.left && r.right <= bar.right && r.top >= bar.top &&
          r.bottom <= bar.bottom && r.right <= innerWidth;
      if (!inside) problems.push(name + ' outside the bar');
      else if (!shows(control, r.left + r.width / 2, r.top + r.height / 2)) {
        problems.push(name + ' covered');
      }
    }
    return problems;`);
}

const toolbarRows = () =>
  session.execute(`return new Set([...document.querySelectorAll(
    '[role=toolbar] button')].map((b) => Math.round(b.getBoundingClientRect().top))).size`);

// A picture at each size, light and dark, once the pointer rests where it shows no tooltip.
async function pictures(name) {
  for (const size of [LEAST, STARTING]) {
    await resize(size);
    await session.command("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", duration: 0, origin: "viewport", x: 2, y: size.height - 2 },
          ],
        },
      ],
    });
    await screenshot(
      session,
      env,
      path.join(artifacts, `${name}-${size.width}x${size.height}.png`),
      { dark: true },
    );
  }
  await resize(LEAST);
}

const showHome = async () => {
  await session.execute(`location.hash = '#/'`);
  await shows("the home page", 'return !!document.querySelector("input[type=search]")');
};

describe("the screens at 960 × 620", () => {
  test("the toolbar shows every control without a scrollbar, also beside the assistant", async () => {
    const id = await seedLocalDocument(session, "Field report", "Sediment cores from the lake.");
    await openDocument(session, id);
    await shows("the toolbar", `return !!document.querySelector('[role=toolbar]')`);
    assert.deepEqual(await toolbarProblems(), []);
    assert.equal(await toolbarRows(), 1, "one row at 960 px");
    await pictures("fit-editor");

    await clickOn(button("AI assistant (sign in required)"));
    await shows("the assistant panel", `return !!document.getElementById('docs-assistant')`);
    await shows(
      "the narrower toolbar",
      `return document.querySelector('[role=toolbar]')
            .getBoundingClientRect().width < 600`,
    );
    assert.deepEqual(await toolbarProblems(), []);
    await screenshot(session, env, path.join(artifacts, "fit-editor-assistant-960x620.png"));
    await clickOn(`//*[@id="docs-assistant"]${button("Close assistant")}`);
  });

  test("the dialogs of the home page and the editor", async () => {
    await showHome();
    await clickOn(button("Settings"));
    await assertFits("Settings");
    await shows(
      "the count",
      `return /\\d+ documents? saved on this computer/
        .test(document.querySelector('[role=dialog]').textContent)`,
    );
    await clickOn(inDialog(button("Delete all documents on this computer")));
    await shows("the wipe panel", `return !!document.querySelector('[role=dialog] input')`);
    assert.deepEqual(await dialogProblems(), []);
    await session.execute(`document.querySelector('[role=dialog] .overflow-y-auto').scrollTop = 0`);
    await pictures("fit-settings");
    await closeDialog();

    await pick("Field report", "Rename");
    await assertFits("Rename");
    await clickOn(inDialog(button("Cancel")));

    await pick("Field report", "Move to trash");
    await clickOn(button("Trash"));
    await shows(
      "the trash",
      `return document.querySelector('#home-list')?.textContent
        .startsWith('Trash') && !!document.querySelector(
            '[aria-label="Document menu: Field report"]')`,
    );
    await pick("Field report", "Delete forever");
    await assertFits("Delete forever?");
    await clickOn(inDialog(button("Cancel")));
    await pick("Field report", "Restore");

    const id = (await localApi(session, "GET", "documents?view=recent")).data.documents[0].id;
    await openDocument(session, id);
    for (const [entry, title] of [
      ["Word count", "Word count"],
      ["Keyboard shortcuts", "Keyboard shortcuts"],
    ]) {
      await clickOn(`//nav//button[normalize-space()="Tools"]`);
      await clickOn(menuItem(entry));
      await assertFits(title);
      await closeDialog();
    }
  });

  test("the top bar keeps the title readable and every control in reach, also beside the assistant", async () => {
    const title = "Sediment cores from the northern basin of the lake, second season";
    const id = await seedLocalDocument(session, title, "Cores were taken at four depths.");
    await openDocument(session, id);
    await shows(
      "the title",
      `return document.getElementById('doc-title')?.value === arguments[0]`,
      title,
    );
    for (const size of [LEAST, STARTING]) {
      await resize(size);
      const name = `${size.width}x${size.height}`;
      assert.deepEqual(await topBarProblems(), [], name);
      await screenshot(session, env, path.join(artifacts, `fit-top-bar-${name}.png`), {
        dark: true,
      });
      await clickOn(button("AI assistant (sign in required)"));
      await shows("the assistant panel", `return !!document.getElementById('docs-assistant')`);
      assert.deepEqual(await topBarProblems(), [], `${name} beside the assistant`);
      await screenshot(session, env, path.join(artifacts, `fit-top-bar-assistant-${name}.png`), {
        dark: true,
      });
      await clickOn(`//*[@id="docs-assistant"]${button("Close assistant")}`);
      await shows("no assistant panel", `return !document.getElementById('docs-assistant')`);
    }
    await resize(LEAST);
  });

  test("the sign-up page: every control of its form scrolls into the window", async () => {
    await session.execute(`location.hash = '#/signup'`);
    // Measured once the form has risen into place: its entrance moves it a few pixels.
    await shows(
      "the sign-up page at rest",
      `return document.querySelector('h1')?.textContent
        === 'Create your account' && document.getAnimations()
        .every((a) => a.playState === 'finished')`,
    );
    const unreachable = await session.execute(`
      const main = document.getElementById('main-content');
      return [...main.querySelectorAll('input, button, a[href]')].filter((control) => {
        control.scrollIntoView({block: 'nearest'});
        const r = control.getBoundingClientRect();
        return !(r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth);
      }).map((control) => control.id || control.textContent.trim());`);
    assert.deepEqual(unreachable, []);
    await session.execute("scrollTo(0, 0)");
    await pictures("fit-signup");
    await showHome();
  });

  test("the upload offer and the plan limit, after signing in", async () => {
    const notes = await seedLocalDocument(
      session,
      "Reading notes",
      "Stocks, flows and feedback loops.",
    );
    for (let n = 1; n <= 4; n++) {
      await sql(
        database,
        `INSERT INTO versions (id, doc_id, name, is_auto, content_json,
          plain_text, word_count, created_at) VALUES ('ver_fit_${n}', '${notes}', NULL, 1,
          '{"type":"doc","content":[]}', 'Older text ${n}', 2, '2026-01-0${n}T09:00:00.000Z')`,
        env,
      );
    }
    await fake.script("GET", "/api/docs-hub/me/limits", {
      status: 200,
      body: JSON.stringify(LIMITS),
    });
    await clickOn(`//aside//a[normalize-space()="Sign in"]`);
    await shows(
      "the sign-in page",
      `return document.querySelector('h1')?.textContent === 'Welcome back'`,
    );
    await typeInto('//input[@id="email"]', ann.email);
    await typeInto('//input[@id="password"]', ann.password);
    await clickOn('//button[@type="submit"]');
    await assertFits("Upload documents from this computer?");
    await clickOn(inDialog('//button[starts-with(normalize-space(), "Upload ")]'));
    await assertFits("Change your plan to keep every version");
    await clickOn(inDialog(button("Close")));
    await shows("no dialog", `return !document.querySelector('[role=dialog]')`);
  });

  test("the published share dialog of an account document", async () => {
    const created = await invoke(session, "cloud_api", {
      method: "POST",
      path: "/api/docs-hub/documents",
      body: { title: "Field notes" },
    });
    assert.equal(created.payload.status, 201, JSON.stringify(created.payload));
    await openDocument(session, created.payload.data.id);
    // The comment button joins the toolbar for an account document; it still fits one row.
    await shows("the toolbar", `return !!document.querySelector('[role=toolbar]')`);
    assert.deepEqual(await toolbarProblems(), []);
    assert.equal(await toolbarRows(), 1, "one row at 960 px");

    await clickOn(button("Share"));
    await shows(
      "the sharing state",
      `return document.querySelector('[role=dialog]')
        ?.textContent.includes('People with access')`,
    );
    await clickOn(inDialog(button("Publish")));
    await shows(
      "the publishing options",
      `return document.querySelector('[role=dialog]')
        ?.textContent.includes('Publishing options')`,
    );
    await assertFits('Share "Field notes"');
    await session.execute(`document.activeElement?.blur();
        document.querySelector('[role=dialog] .overflow-y-auto').scrollTop = 0`);
    // The toast of the publishing has gone: the pictures show the dialog alone.
    await shows("no toast", `return !document.querySelector('[aria-live=polite] > div')`);
    await pictures("fit-share-published");
    await closeDialog();
  });
});
