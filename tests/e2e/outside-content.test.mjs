// Content that reaches the open document from outside its editor, in the real window: a stored
// version the editor cannot hold as it is (restored with its text, text held inside a rule and
// JSON junk too, never emptied while saying it was restored), a version whose sizes and colours the
// editor never writes (previewed with the offered values only), a collaborator's update nested
// 2,000 levels deep beside a checklist 60 lists deep (held flattened and on the sheet: typing
// after it is still stored), and a collaborator whose name runs to 10,000 characters (cut, the
// page as wide as the window). Pictures of the deep
// content and of the long name in both themes at the smallest and the default window size. A
// title from the service with control characters, a directional override and 18,001 characters
// is shown without them, cut to 200 characters, in the title field and the window title.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";
import { Awareness, encodeAwarenessUpdate } from "../../web/node_modules/y-protocols/awareness.js";

import { startFakeAndDriver } from "./lib/account.mjs";
import { cloudApi, signIn } from "./lib/cloud.mjs";
import { localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { drawnContent } from "./lib/content.mjs";
import { editorText, openDocument, typeAtFocus, typeInEditor, writeAsPeer } from "./lib/editor.mjs";
import {
  PICTURE_SIZES,
  screenshot,
  startPage as startOn,
  until,
  windowTitles,
} from "./lib/page.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("outside-content");
const writer = { email: "writer@example.com", password: "correct horse", name: "Wren Writer" };
let env;
let driver;
let fake;
let session;
const { clickOn, shows } = driving(() => session);

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [writer]));
});

after(() => endRun(home));

async function withPage(body) {
  session = await startOn(driver, program);
  try {
    await session.setRect({ x: 0, y: 0, width: 1320, height: 860 });
    await body();
  } finally {
    await session.end();
  }
}

// Under load the screen shows a resized window a moment after the page reports its new size:
// only a picture waits on this.
async function settledScreenshot(name) {
  await new Promise((r) => setTimeout(r, 1500));
  await screenshot(session, env, path.join(artifacts, name), { dark: true });
}

// Puts the caret at the very start of the document, as Ctrl+Home would.
const caretToStart = () =>
  session.execute(`document.querySelector('.ProseMirror').editor.chain().focus('start').run()`);

const toasts = () =>
  session.execute(
    `return [...document.querySelectorAll('[aria-live=polite] > div')].map((t) => t.textContent)`,
  );

const previewText = () =>
  session.execute(
    `return document.querySelector('[aria-label="Version preview"]')?.innerText.trim() ?? null`,
  );

async function selectVersion(title) {
  await shows(
    `the version "${title}"`,
    `return [...document.querySelectorAll(
      '[role=dialog] aside li > button:first-child span:first-child')]
      .some((s) => s.textContent === arguments[0])`,
    title,
  );
  await clickOn(
    `//*[@role="dialog"]//aside//li/button[1][.//span[1][normalize-space()=${JSON.stringify(
      title,
    )}]]`,
  );
}

// A version of a document on this computer with exactly this content: stored as its snapshot,
// then named, the way the store makes every named version.
async function storeVersion(id, name, contentJson, plainText) {
  assert.equal(
    (await localApi(session, "POST", `documents/${id}/snapshot`, { contentJson, plainText }))
      .status,
    200,
  );
  assert.equal((await localApi(session, "POST", `documents/${id}/versions`, { name })).status, 201);
}

const text = (value, marks) =>
  marks ? { type: "text", text: value, marks } : { type: "text", text: value };
const paragraph = (...content) => ({ type: "paragraph", content });

describe("restoring a version the editor cannot hold as stored", () => {
  test("restores its text, also text held inside a rule and a version with junk in its JSON", () =>
    withPage(async () => {
      const { id } = (await localApi(session, "POST", "documents", { title: "Foreign versions" }))
        .data;
      await storeVersion(
        id,
        "Foreign",
        {
          type: "doc",
          content: [
            {
              type: "iframe",
              attrs: { src: "https://example.com/" },
              content: [text("Kept words")],
            },
            paragraph(text(""), text("marked", [{ type: "comment", attrs: { id: "c1" } }])),
          ],
        },
        "Kept words\nmarked",
      );
      await storeVersion(
        id,
        "Leaf and junk",
        {
          type: "doc",
          content: [
            { type: "horizontalRule", content: [text("words inside a rule")] },
            { type: "paragraph", content: [{ type: "text", text: "junk words", marks: [null] }] },
            { type: "paragraph", content: "junk" },
          ],
        },
        "words inside a rule\njunk words",
      );

      await openDocument(session, id);
      await typeInEditor(session, "Current words");
      await until("the typing", async () => (await editorText(session)).includes("Current words"));

      await clickOn(button("Version history"));
      await selectVersion("Leaf and junk");
      await until("its preview", async () => (await previewText(session))?.includes("junk words"));
      await clickOn(button("Restore this version"));
      await until("the restore", async () => (await toasts()).includes("Restored this version."));
      const restored = await editorText(session);
      assert.ok(
        restored.includes("words inside a rule") && restored.includes("junk words"),
        restored,
      );
      assert.ok(!restored.includes("Current words"), restored);

      await clickOn(button("Version history"));
      await selectVersion("Foreign");
      await until("its preview", async () => (await previewText(session))?.includes("Kept words"));
      await clickOn(button("Restore this version"));
      // (The first restore's toast may still show.)
      await until("the restore", async () => (await editorText(session)).startsWith("Kept words"));
      assert.equal(
        await session.execute(
          `return document.querySelector('.ProseMirror').editor.getText({blockSeparator: '|'})`,
        ),
        "Kept words|marked",
      );
      await until("the restored text stored", async () =>
        (await localApi(session, "GET", `documents/${id}`)).data.excerpt.startsWith("Kept words"),
      );
    }));
});

describe("a version with sizes and colours the editor never writes", () => {
  test("is previewed with the offered values only, the preview as wide as its sheet", () =>
    withPage(async () => {
      const { id } = (await localApi(session, "POST", "documents", { title: "Huge version" })).data;
      const styled = (value, attrs) => text(value, [{ type: "textStyle", attrs }]);
      await storeVersion(
        id,
        "Huge",
        {
          type: "doc",
          content: [
            paragraph(
              styled("giant", { fontSize: "999em" }),
              styled(" big", { fontSize: "999rem" }),
            ),
            paragraph(
              styled("clear", { color: "transparent" }),
              styled(" white", { color: "#ffffff" }),
            ),
            paragraph(styled("offered", { fontSize: "24px", color: "#dc2626" })),
          ],
        },
        "giant big\nclear white\noffered",
      );
      await openDocument(session, id);
      await clickOn(button("Version history"));
      await selectVersion("Huge");
      await until("its preview", async () => (await previewText(session))?.includes("offered"));
      const drawn = await session.execute(`
        const preview = document.querySelector('[aria-label="Version preview"]');
        const style = (word) => {
          const span = [...preview.querySelectorAll('span')].find((s) => s.textContent === word);
          return span ? {size: span.style.fontSize, color: span.style.color} : null;
        };
        const sheet = preview.querySelector('.doc-content').getBoundingClientRect();
        return {giant: style('giant'), big: style(' big'), clear: style('clear'),
                white: style(' white'), offered: style('offered'),
                sheetHeight: sheet.height, windowHeight: innerHeight};`);
      assert.deepEqual(
        [drawn.giant, drawn.big, drawn.clear, drawn.white],
        [null, null, null, null],
        JSON.stringify(drawn),
      );
      assert.deepEqual(drawn.offered, { size: "24px", color: "rgb(220, 38, 38)" });
      assert.ok(drawn.sheetHeight < drawn.windowHeight * 2, JSON.stringify(drawn));
    }));
});

describe("a collaborator's update nested 2,000 levels deep", () => {
  test("is held within the sheet, and what is typed after it is still stored", () =>
    withPage(async () => {
      const { id } = (await localApi(session, "POST", "documents", { title: "Deep quote" })).data;
      await openDocument(session, id);
      await typeInEditor(session, "Own words");
      const status = await writeAsPeer(session, id, (fragment) => {
        let holder = new Y.XmlElement("blockquote");
        fragment.insert(fragment.length, [holder]);
        for (let level = 1; level < 2_000; level++) {
          const quote = new Y.XmlElement("blockquote");
          holder.insert(0, [quote]);
          holder = quote;
        }
        const deepest = new Y.XmlElement("paragraph");
        holder.insert(0, [deepest]);
        deepest.insert(0, [new Y.XmlText("The deepest words")]);
        // A checklist nested 60 lists deep beside it: each level of it takes its own box.
        let list = new Y.XmlElement("taskList");
        fragment.insert(fragment.length, [list]);
        for (let level = 0; level < 60; level++) {
          const item = new Y.XmlElement("taskItem");
          const words = new Y.XmlElement("paragraph");
          words.insert(0, [new Y.XmlText(`Task ${level}`)]);
          item.insert(0, [words]);
          list.insert(0, [item]);
          const inner = new Y.XmlElement("taskList");
          if (level < 59) item.insert(1, [inner]);
          list = inner;
        }
      });
      assert.equal(status, 200);
      await until("the deep words in the editor", async () =>
        (await editorText(session)).includes("The deepest words"),
      );
      const taskText = await session.execute(`
        const words = [...document.querySelectorAll('.ProseMirror p')]
            .find((p) => p.textContent === 'Task 40')?.getBoundingClientRect();
        return words ? {width: words.width} : null;`);
      assert.ok(taskText && taskText.width > 30, JSON.stringify(taskText));

      const depth = await session.execute(`
        let deepest = 0;
        const walk = (node, level) => {
          deepest = Math.max(deepest, level);
          node.forEach((child) => walk(child, level + 1));
        };
        walk(document.querySelector('.ProseMirror').editor.state.doc, 0);
        return deepest;`);
      assert.ok(depth <= 100, `the editor holds ${depth} levels`);
      assert.deepEqual((await drawnContent(session)).outside, []);
      const deepestText = await session.execute(`
        const words = [...document.querySelectorAll('.ProseMirror p')]
            .find((p) => p.textContent === 'The deepest words').getBoundingClientRect();
        return {width: words.width, height: words.height};`);
      assert.ok(deepestText.width > 50 && deepestText.height > 8, JSON.stringify(deepestText));

      // Typed where the excerpt shows it: at the start, before the long content.
      await caretToStart();
      await typeAtFocus(session, "Then more ");
      await until(
        "the typing after it stored",
        async () =>
          (await localApi(session, "GET", `documents/${id}`)).data.excerpt.startsWith(
            "Then more Own words",
          ),
        20_000,
      );
      assert.ok(
        !(await session.execute("return document.body.innerText")).includes("Couldn't save"),
      );

      await session.execute(`[...document.querySelectorAll('.ProseMirror p')]
          .find((p) => p.textContent === 'Task 8').scrollIntoView({block: 'start'})`);
      for (const [width, height] of PICTURE_SIZES) {
        await session.setRect({ x: 0, y: 0, width, height });
        await until("the size", async () => (await session.execute("return innerWidth")) === width);
        assert.deepEqual((await drawnContent(session)).outside, []);
        await settledScreenshot(`deep-quote-${width}.png`);
      }
    }));
});

describe("a collaborator named with 10,000 characters", () => {
  test("is named cut short, the status bar keeps its counters, the page as wide as the window", () =>
    withPage(async () => {
      await signIn(session, writer);
      const { id } = (await cloudApi(session, "POST", "documents", { title: "Long name" })).data;
      const visitorDoc = new Y.Doc();
      const visitor = new Awareness(visitorDoc);
      const name = `Ann${"n".repeat(9_997)}`;
      visitor.setLocalStateField("user", { name, color: "#db2777" });
      const presence = [
        {
          sessionId: "visitor",
          awareness: Buffer.from(encodeAwarenessUpdate(visitor, [visitorDoc.clientID])).toString(
            "base64",
          ),
        },
      ];
      visitor.destroy();
      await fake.script("POST", `/api/docs-hub/documents/${id}/sync`, {
        status: 200,
        body: JSON.stringify({
          updates: [],
          seq: 0,
          reset: null,
          presence,
          title: "Long name",
          role: "owner",
          trashed: false,
        }),
      });
      try {
        await openDocument(session, id);
        await typeInEditor(session, "Some words here");
        await shows(
          "the collaborator and the counts in the status bar",
          `
              const bar = document.querySelector('footer')?.textContent ?? '';
              return bar.includes('Editing with') && bar.includes('15 characters');`,
        );
        for (const [width, height] of PICTURE_SIZES) {
          await session.setRect({ x: 0, y: 0, width, height });
          await until(
            "the size",
            async () => (await session.execute("return innerWidth")) === width,
          );
          const fit = await session.execute(`
              const footer = [...document.querySelectorAll('footer')]
                  .find((f) => f.textContent.includes('Editing with'));
              const bar = footer.getBoundingClientRect();
              const counters = [...footer.querySelectorAll('span')]
                  .filter((s) => /characters|words/.test(s.textContent) && s.offsetWidth > 0)
                  .map((s) => s.getBoundingClientRect());
              const names = [...footer.querySelectorAll('span')]
                  .find((s) => s.textContent.startsWith('Editing with'));
              const circles = [...document.querySelectorAll('[role=group] [role=img]')]
                  .map((c) => c.getAttribute('title'));
              return {
                counters: counters.map((c) => [c.left, c.right]),
                pageWidth: document.documentElement.scrollWidth, windowWidth: innerWidth,
                barRight: bar.right,
                countersInside: counters.length > 0 &&
                    counters.every((c) => c.left >= bar.left && c.right <= bar.right && c.width > 0),
                names: names?.textContent ?? null, circles,
              };`);
          assert.equal(fit.pageWidth, fit.windowWidth, JSON.stringify(fit));
          assert.ok(fit.barRight <= fit.windowWidth, JSON.stringify(fit));
          assert.ok(fit.countersInside, JSON.stringify(fit));
          assert.equal(fit.names, `Editing with ${name.slice(0, 39)}…`);
          for (const title of fit.circles) assert.ok([...title].length <= 40, title);
          await settledScreenshot(`long-name-${width}.png`);
        }
      } finally {
        await fake.clearScripts();
      }
    }));
});

describe("a title from the service with controls, an override and 18,001 characters", () => {
  test("is shown without them and cut to 200 characters, in the field and the window title", () =>
    withPage(async () => {
      await signIn(session, writer);
      const { id } = (await cloudApi(session, "POST", "documents", { title: "Plain" })).data;
      const title = `\u0001Budget\u202e\u0007 ${"t".repeat(18_001)}`;
      const shown = `Budget ${"t".repeat(193)}`;
      await fake.script("POST", `/api/docs-hub/documents/${id}/sync`, {
        status: 200,
        body: JSON.stringify({
          updates: [],
          seq: 0,
          reset: null,
          presence: [],
          title,
          role: "owner",
          trashed: false,
        }),
      });
      try {
        await openDocument(session, id);
        await shows("the title from the sync", `return document.title.startsWith('Budget')`);
        const field = await session.execute(
          `return document.querySelector('input[aria-label="Document title"]')?.value`,
        );
        assert.equal(field, shown);
        assert.equal(await session.execute("return document.title"), `${shown} - Quorvane Docs`);
        await until("the window title", async () =>
          (await windowTitles(env)).includes(`${shown} - Quorvane Docs`),
        );
      } finally {
        await fake.clearScripts();
      }
    }));
});
