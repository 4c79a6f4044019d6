// End to end: the controls around an open document drive the real editor in the real window —
// the toolbar's bold and table picker, a link through Ctrl+K and its prompt, an image through its
// prompt — and a document in the trash offers no formatting at all. Screenshots of the full
// chrome in both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { openDocument } from "./lib/editor.mjs";
import { CONTROL, ENTER, ESCAPE, LEFT, RELEASE, SHIFT } from "./lib/keys.mjs";
import { picturesAtBothSizes, screenshot, startPage as startOn, until } from "./lib/page.mjs";
import { appEnv, startDriver, startXvfb } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("chrome");
let env;
let driver;
let session;

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
  session = await startOn(driver, program);
  await session.setRect({ x: 0, y: 0, width: 1440, height: 900 });
});

after(async () => {
  await session?.end().catch(() => {});
  endRun(home);
});

async function element(css) {
  const found = await session.command("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

async function click(css) {
  await session.command("POST", `/element/${await element(css)}/click`, {});
}

async function keys(css, text) {
  await session.command("POST", `/element/${await element(css)}/value`, { text });
}

const labelled = (label) => `button[aria-label="${label}"]`;

// Rests the pointer on the page's empty sheet, so no control's tooltip shows in a screenshot.
async function restPointer() {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", duration: 0, origin: "viewport", x: 900, y: 600 }],
      },
    ],
  });
}

// One key pressed and let go, wherever the focus is.
async function press(key) {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
        ],
      },
    ],
  });
}

async function shoot(name) {
  await restPointer();
  await screenshot(session, env, path.join(artifacts, name));
}

async function resizeTo(width, height) {
  await session.setRect({ x: 0, y: 0, width, height });
  await until("the page at its new size", () =>
    session.execute(
      "return innerWidth === arguments[0] && innerHeight === arguments[1]",
      width,
      height,
    ),
  );
  // Only the pictures wait on this: under load the screen shows a resized window's new layout a
  // while after the page has it.
  await new Promise((r) => setTimeout(r, 1500));
}

async function shootBothThemes(name) {
  await restPointer();
  await screenshot(session, env, path.join(artifacts, name), { dark: true });
}

async function newDocument(title) {
  const id = (await localApi(session, "POST", "documents", { title })).data.id;
  await openDocument(session, id);
  return id;
}

function json() {
  return session.execute(`return document.querySelector('.ProseMirror').editor.getJSON()`);
}

async function typeAfresh(text) {
  await click(".ProseMirror");
  await keys(".ProseMirror", text);
}

describe("the editor chrome", () => {
  test("bold from the toolbar marks the selected text", async () => {
    await newDocument("Bold words");
    await typeAfresh("Make this strong");
    await keys(".ProseMirror", `${CONTROL}a${RELEASE}`);
    await click(labelled("Bold (Ctrl+B)"));
    const doc = await until("the bold mark", async () => {
      const shown = await json();
      return shown.content[0].content?.[0]?.marks?.length ? shown : null;
    });
    assert.deepEqual(doc.content[0].content, [
      { type: "text", text: "Make this strong", marks: [{ type: "bold" }] },
    ]);
    assert.equal(
      await session.execute(
        `return document.querySelector(arguments[0]).getAttribute('aria-pressed')`,
        labelled("Bold (Ctrl+B)"),
      ),
      "true",
    );
    // The editor kept the focus through the press.
    assert.equal(
      await session.execute(
        `return document.activeElement === document.querySelector('.ProseMirror')`,
      ),
      true,
    );
  });

  test("the table picker inserts a table of the size picked, with a header row", async () => {
    await newDocument("Table");
    await typeAfresh("Before the table");
    await click(labelled("Insert table"));
    await click(labelled("3 × 4 table"));
    const table = await until("the table", async () =>
      (await json()).content.find((node) => node.type === "table"),
    );
    assert.equal(table.content.length, 4);
    for (const row of table.content) assert.equal(row.content.length, 3);
    assert.deepEqual(
      table.content[0].content.map((cell) => cell.type),
      ["tableHeader", "tableHeader", "tableHeader"],
    );
    assert.equal(table.content[1].content[0].type, "tableCell");
  });

  test("Ctrl+K links the selected word to the address typed, made safe", async () => {
    await newDocument("Links");
    await typeAfresh("Read the guide");
    await keys(".ProseMirror", `${SHIFT}${LEFT.repeat(5)}${RELEASE}${CONTROL}k${RELEASE}`);
    await until("the link prompt", () =>
      session.execute(
        `return document.querySelector('[role=dialog] h2')?.textContent === 'Insert link'`,
      ),
    );
    // A script address is refused in the dialog, and nothing is linked.
    await keys("[role=dialog] input[type=url]", `javascript:alert(1)${ENTER}`);
    await until("the address error", () =>
      session.execute(
        `return document.getElementById('docs-prompt-url-error')?.textContent ===
            'Enter a valid link address.'`,
      ),
    );
    await session.execute(`
      const input = document.querySelector('[role=dialog] input[type=url]');
      input.select();`);
    await keys("[role=dialog] input[type=url]", `example.com/a b${ENTER}`);
    await until("the prompt to close", () =>
      session.execute(`return !document.querySelector('[role=dialog]')`),
    );
    const paragraph = (await json()).content[0].content;
    assert.equal(paragraph[0].text, "Read the ");
    assert.equal(paragraph[1].text, "guide");
    assert.equal(paragraph[1].marks[0].type, "link");
    assert.equal(paragraph[1].marks[0].attrs.href, "https://example.com/a%20b");
  });

  test(
    "an http image from the prompt is asked for over https, and shows its alt text when it " +
      "does not load",
    async () => {
      await newDocument("Figures");
      await typeAfresh("The chart:");
      await click(labelled("Insert image"));
      await until("the image prompt", () =>
        session.execute(
          `return document.querySelector('[role=dialog] h2')?.textContent === 'Insert image'`,
        ),
      );
      // Nothing answers on this loopback port, over http or https.
      await keys("[role=dialog] input[type=url]", "http://127.0.0.1:9/chart.png");
      await keys("[role=dialog] input:not([type=url])", `Quarterly chart${ENTER}`);
      await until("the prompt to close", () =>
        session.execute(`return !document.querySelector('[role=dialog]')`),
      );
      const image = (await json()).content.find((node) => node.type === "image");
      assert.equal(image.attrs.src, "https://127.0.0.1:9/chart.png");
      assert.equal(image.attrs.alt, "Quarterly chart");
      const box = await until("the alt text in place of the picture", () =>
        session.execute(`
      const box = document.querySelector('.ProseMirror .doc-image-missing');
      if (!box) return null;
      const {width, height} = box.getBoundingClientRect();
      return {text: box.textContent, width, height};`),
      );
      assert.equal(box.text, "Quarterly chart");
      assert.ok(box.width > 0 && box.height > 0, JSON.stringify(box));
      for (const [width, height] of [
        [960, 620],
        [1320, 860],
      ]) {
        await resizeTo(width, height);
        await shootBothThemes(`editor-image-missing-${width}.png`);
      }
      // The version preview draws the current state the same way.
      await click(labelled("Version history"));
      await until("the alt text in the preview", () =>
        session.execute(`
      return document.querySelector('[aria-label="Version preview"] .doc-image-missing')
          ?.textContent === 'Quarterly chart'`),
      );
      await shootBothThemes("version-preview-image-missing.png");
      await click(labelled("Back to editor"));
      await resizeTo(1440, 900);
    },
  );

  test("the full chrome, light and dark", async () => {
    await newDocument("Quarterly plan");
    await typeAfresh(`Goals for the quarter${ENTER}Ship the editor chrome and measure it.`);
    // The counts follow the typing once the editor is still for a moment.
    await until("the counts", () =>
      session.execute(`
        return document.querySelector('footer')?.textContent.includes('59 characters')`),
    );
    await shoot("editor-chrome-light.png");
    await click('nav[aria-label="Document menu"] button[aria-haspopup=menu]');
    await until("the File menu", () =>
      session.execute(`return !!document.querySelector('[role=menu]')`),
    );
    await shoot("editor-chrome-file-menu.png");
    await press(ESCAPE);
    await click(labelled("Insert table"));
    // Hovering a cell marks the size up to it.
    const cell = await session.execute(
      `
      const box = document.querySelector(arguments[0]).getBoundingClientRect();
      return {x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2)};`,
      labelled("4 × 3 table"),
    );
    await session.command("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", duration: 0, origin: "viewport", ...cell }],
        },
      ],
    });
    await until("the size caption", () =>
      session.execute(
        `return document.querySelector('[role=dialog] [aria-live]')?.textContent === '4 × 3'`,
      ),
    );
    await screenshot(session, env, path.join(artifacts, "editor-chrome-table-picker.png"));
    await press(ESCAPE);
    await session.execute(`localStorage.setItem('docs_theme', 'dark'); location.reload()`);
    await until("the dark editor", () =>
      session.execute(`
        return document.documentElement.classList.contains('dark') &&
            !!document.querySelector('[role=toolbar]')`),
    );
    await shoot("editor-chrome-dark.png");
    await session.execute(`localStorage.setItem('docs_theme', 'light'); location.reload()`);
    await until("the light editor", () =>
      session.execute(`
        return !document.documentElement.classList.contains('dark') &&
            !!document.querySelector('[role=toolbar]')`),
    );
  });

  test("Document details of a document on this computer says it is saved here, not on a server", async () => {
    await newDocument("Kept here");
    await click('nav[aria-label="Document menu"] button[aria-haspopup=menu]');
    await until("the File menu", () =>
      session.execute(`return !!document.querySelector('[role=menu]')`),
    );
    await session.execute(`
      [...document.querySelectorAll('[role=menu] button')]
        .find((b) => b.textContent.startsWith('Document details')).click();`);
    const text = await until("the details", () =>
      session.execute(`return document.querySelector('[role=dialog] p')?.textContent`),
    );
    assert.match(text, /^This document is kept only on this computer\. Every edit is saved here/);
    assert.doesNotMatch(text, /server/);
    await restPointer();
    await picturesAtBothSizes(session, env, artifacts, "document-details-local");
    await press(ESCAPE);
  });

  test("a document in the trash shows no toolbar, no Insert or Format menu and a fixed title", async () => {
    const id = await newDocument("Old draft");
    await session.execute(`location.hash = '#/'`);
    await localApi(session, "POST", `documents/${id}/trash`, {});
    await session.execute(`location.hash = arguments[0]`, `#/d/${id}`);
    await until("the trash banner", () =>
      session.execute(
        `return document.body.textContent.includes('This document is in the trash.')`,
      ),
    );
    const shown = await session.execute(`
      const menus = [...document.querySelectorAll('nav[aria-label="Document menu"] > * > button')];
      return {
        toolbar: !!document.querySelector('[role=toolbar]'),
        menus: menus.map((button) => button.textContent),
        titleReadOnly: document.getElementById('doc-title').readOnly,
      };`);
    assert.deepEqual(shown, {
      toolbar: false,
      menus: ["File", "Edit", "View", "Tools"],
      titleReadOnly: true,
    });
    await shoot("editor-chrome-trashed.png");
  });
});
