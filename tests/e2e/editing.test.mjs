// End to end: editing as a user meets it in the real window, keys sent wherever the focus is —
// find brings the match it stops on into view, the keyboard stays with the find bar or the
// document after replacing, a new document takes the keyboard, a click in the title selects all
// of it, text typed after a link stays out of the link, and a task's box sits on its first line.
// Pictures of the editor (toolbar colours, a code block, a task list, scrollbars, the View menu)
// in both themes at the smallest and the default window size. Highlighted text reads on every
// highlight colour in both themes, in the editor and in the version preview alike.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument } from "./lib/editor.mjs";
import { typeOnKeyboard } from "./lib/keyboard.mjs";
import { CONTROL, END, ENTER, ESCAPE, LEFT, SHIFT } from "./lib/keys.mjs";
import { pixelAt, screenshot, startPage, until } from "./lib/page.mjs";
import { appEnv, run, startDriver, startXvfb } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("editing");
let env;
let session;
const { clickOn, typeInto, shows } = driving(() => session);

before(async () => {
  env = appEnv(home, await startXvfb());
  const driver = await startDriver(env);
  session = await startPage(driver, program);
  await session.setRect({ x: 0, y: 0, width: 1320, height: 860 });
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

// Types `text` wherever the focus is, as the keyboard does; a character after CONTROL or SHIFT
// is pressed with that key held.
async function typeHere(text) {
  const actions = [];
  let held = null;
  for (const value of text) {
    if (value === CONTROL || value === SHIFT) {
      held = value;
      actions.push({ type: "keyDown", value });
      continue;
    }
    actions.push({ type: "keyDown", value }, { type: "keyUp", value });
    if (held) {
      actions.push({ type: "keyUp", value: held });
      held = null;
    }
  }
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions }],
  });
  await session.command("DELETE", "/actions");
}

const editorText = () =>
  session.execute(`return document.querySelector('.ProseMirror')?.editor.getText() ?? null`);
const editorJson = () =>
  session.execute(`return document.querySelector('.ProseMirror').editor.getJSON()`);
const focusInBody = () =>
  session.execute(`return document.activeElement === document.querySelector('.ProseMirror')`);
// Opens the find bar with its key and waits for its term field to take the keyboard.
async function openFind(key) {
  await typeHere(`${CONTROL}${key}`);
  await shows(
    "the find field",
    `return document.activeElement?.getAttribute('aria-label') === 'Text to find'`,
  );
}

// Opens a new document of that title, once its own editor shows (not the one it replaces).
async function newDocument(title) {
  const id = (await localApi(session, "POST", "documents", { title })).data.id;
  await openDocument(session, id);
  await shows(
    "the document",
    `return document.getElementById('doc-title')?.value === arguments[0]`,
    title,
  );
  return id;
}

// A document of `paragraphs` set through the editor, as typing would leave it, and then left
// alone: the next edit is an undo step of its own.
async function documentOf(title, paragraphs) {
  const id = await newDocument(title);
  await session.execute(
    `
    const editor = document.querySelector('.ProseMirror').editor;
    editor.commands.setContent(
        arguments[0].map((text) => ({type: 'paragraph', content: [{type: 'text', text}]})));
    editor.state.plugins.map((plugin) => plugin.getState(editor.state))
        .find((state) => state?.undoManager)?.undoManager.stopCapturing();`,
    paragraphs,
  );
  return id;
}

// Where the current match is drawn, against the scrolling area and the find bar over its top.
const currentMatch = () =>
  session.execute(`
  const match = document.querySelector('.doc-search-match.is-current').getBoundingClientRect();
  const area = document.getElementById('main-content').getBoundingClientRect();
  const bar = document.querySelector('[role=search]').getBoundingClientRect();
  return {
    counter: document.querySelector('[role=search] [aria-live]').textContent,
    inView: match.top >= bar.bottom && match.bottom <= area.bottom,
  };`);

describe("find and replace", () => {
  // Seven "sediment"s, all of them far below the first screen.
  const report = Array.from({ length: 70 }, (_, i) =>
    i % 10 === 9 ? `Layer ${i} holds sediment from the flood.` : `Line ${i} of the survey.`,
  );

  test("brings each match it stops on into view", async () => {
    await documentOf("Field report", report);
    await openFind("f");
    await typeHere("sediment");
    await until("the first match", async () => (await currentMatch()).counter === "1 / 7");
    assert.deepEqual(await currentMatch(), { counter: "1 / 7", inView: true });
    await typeHere(ENTER);
    await until("the second match", async () => (await currentMatch()).counter === "2 / 7");
    assert.deepEqual(await currentMatch(), { counter: "2 / 7", inView: true });
    await clickOn(button("Previous result"));
    await clickOn(button("Previous result"));
    await until("the last match", async () => (await currentMatch()).counter === "7 / 7");
    assert.deepEqual(await currentMatch(), { counter: "7 / 7", inView: true });
    await typeHere(ESCAPE);
  });

  test("after Replace all, Escape closes the bar and Ctrl+Z takes the replacing back", async () => {
    await documentOf("Pets", ["cat and dog", "one cat", "no birds"]);
    await openFind("h");
    await typeHere("cat");
    await typeInto('//input[@aria-label="Replace with"]', "lion");
    await clickOn(button("Replace all"));
    await until(
      "the replacing",
      async () => (await editorText()) === "lion and dog\n\none lion\n\nno birds",
    );
    await typeHere(ESCAPE);
    await shows("the bar to close", `return !document.querySelector('[role=search]')`);
    assert.equal(await focusInBody(), true);
    await typeHere(`${CONTROL}z`);
    await until(
      "the undo",
      async () => (await editorText()) === "cat and dog\n\none cat\n\nno birds",
    );
  });
});

describe("a new document takes the keyboard", () => {
  const goHome = async () => {
    await session.execute(`location.hash = '#/'`);
    await shows(
      "the home page",
      `return !!document.querySelector('button[title="New document (Ctrl+N)"]')`,
    );
  };
  // Each way: where the user is, then what they do there.
  const ways = [
    [
      "from the home page's button",
      goHome,
      () => clickOn('//button[@title="New document (Ctrl+N)"]'),
    ],
    ["from Ctrl+N on the home page", goHome, () => typeHere(`${CONTROL}n`)],
    [
      "from File ▸ New document",
      () => newDocument("Where it starts"),
      async () => {
        await clickOn(button("File"));
        await clickOn('//button[@role="menuitem"][normalize-space()="New document"]');
      },
    ],
    [
      "from a template",
      goHome,
      () => clickOn('//button[.//span[normalize-space()="Meeting notes"]]'),
    ],
  ];
  for (const [way, prepare, act] of ways) {
    test(way, async () => {
      await prepare();
      // Not the editor the user was in, which shows until the new one replaces it.
      await session.execute(`window.__previousEditor = document.querySelector('.ProseMirror')`);
      await act();
      await until("the new document", () =>
        session.execute(`
          const editor = document.querySelector('.ProseMirror');
          return !!editor && editor !== window.__previousEditor;`),
      );
      await until("the caret in the body", focusInBody);
      await typeHere("Typed at once");
      await until("the typing", async () => (await editorText())?.startsWith("Typed at once"));
    });
  }
});

// A burst of typing is one undo step wherever it starts, also on a machine so busy that the
// editor takes longer over the first key into an empty block than the pause that ends a step:
// the page is kept busy for that long by its first change, and the keys come from the keyboard,
// pressed 60 ms apart whatever the page is doing.
describe("undo after a burst of typing", () => {
  const cases = [
    [
      "the empty paragraph of a new document",
      async () => {
        await newDocument("Burst into a paragraph");
        await clickOn('//div[contains(@class, "ProseMirror")]');
      },
    ],
    [
      "a new, empty list item",
      async () => {
        await newDocument("Burst into a list");
        await session.execute(`
        const editor = document.querySelector('.ProseMirror').editor;
        editor.commands.setContent({type: 'doc', content: [{type: 'bulletList', content: [
          {type: 'listItem', content: [{type: 'paragraph', content: [{type: 'text', text: 'First'}]}]},
          {type: 'listItem', content: [{type: 'paragraph'}]}]}]});
        editor.state.plugins.map((plugin) => plugin.getState(editor.state))
            .find((state) => state?.undoManager)?.undoManager.stopCapturing();
        editor.commands.focus('end');`);
      },
    ],
  ];
  for (const [where, prepare] of cases) {
    test(`"Hello world" typed into ${where} goes with one Ctrl+Z`, async () => {
      await prepare();
      await until("the caret in the body", focusInBody);
      const before = await editorText();
      await session.execute(`
        document.querySelector('.ProseMirror').editor.once('update', () => {
          const until = performance.now() + 800;
          while (performance.now() < until);
        });`);
      await typeOnKeyboard(env, { text: "Hello world" });
      const typed = await until("the typing", async () => {
        const text = await editorText();
        return text.includes("Hello world") && text;
      });
      await typeOnKeyboard(env, { chords: ["ctrl+z"] });
      await until("the undo", async () => (await editorText()) !== typed);
      assert.equal(await editorText(), before);
    });
  }
});

describe("the title and links", () => {
  test("a click in the title selects it whole, so typing replaces it", async () => {
    const old = "A rather long working title for the quarterly survey of the river delta";
    const id = await newDocument(old);
    await clickOn('//input[@id="doc-title"]');
    const selection = await session.execute(`
      const field = document.getElementById('doc-title');
      return [field.selectionStart, field.selectionEnd];`);
    assert.deepEqual(selection, [0, old.length]);
    await typeHere(`Delta survey${ENTER}`);
    await until(
      "the rename",
      async () => (await localApi(session, "GET", `documents/${id}`)).data.title === "Delta survey",
    );
    assert.equal(
      await session.execute(`return document.getElementById('doc-title').value`),
      "Delta survey",
    );
  });

  for (const [key, name] of [
    [ENTER, "Enter"],
    [ESCAPE, "Escape"],
  ]) {
    test(`after ${name} in the title the next keys type into the document`, async () => {
      await documentOf(`Leaving by ${name}`, ["Body text"]);
      await clickOn('//input[@id="doc-title"]');
      await typeHere(`Renamed${key}`);
      await until("the caret back in the body", focusInBody);
      await typeHere("Then ");
      await until("the typing", async () => (await editorText())?.includes("Then "));
      assert.match(await editorText(), /^Then Body text$|^Body textThen $/);
    });
  }

  test("a period typed right after a link is not part of it", async () => {
    await newDocument("Links end");
    await clickOn('//div[contains(@class, "ProseMirror")]');
    await typeHere("See the survey handbook");
    await typeHere(`${SHIFT}${LEFT}`.repeat(15));
    await typeHere(`${CONTROL}k`);
    await shows(
      "the link prompt",
      `return document.querySelector('[role=dialog] h2')?.textContent === 'Insert link'`,
    );
    await typeInto('//div[@role="dialog"]//input[@type="url"]', `example.com/handbook${ENTER}`);
    await shows("the prompt to close", `return !document.querySelector('[role=dialog]')`);
    await until("the caret back in the body", focusInBody);
    await typeHere(`${END}. Then more`);
    await until(
      "the typing",
      async () => (await editorText()) === "See the survey handbook. Then more",
    );
    const link = {
      type: "link",
      attrs: {
        href: "https://example.com/handbook",
        target: "_blank",
        rel: "noopener noreferrer nofollow",
        class: null,
        title: null,
      },
    };
    assert.deepEqual((await editorJson()).content[0].content, [
      { type: "text", text: "See the " },
      { type: "text", text: "survey handbook", marks: [link] },
      { type: "text", text: ". Then more" },
    ]);
  });
});

// The contrast ratio of two colours, as the accessibility guidelines count it.
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => {
      const v = c / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

describe("the editor as it is drawn", () => {
  const sample = {
    type: "doc",
    content: [
      {
        type: "heading",
        attrs: { level: 1 },
        content: [{ type: "text", text: "Sediment survey" }],
      },
      {
        type: "paragraph",
        content: [
          {
            type: "text",
            text: "Coloured ",
            marks: [{ type: "textStyle", attrs: { color: "#dc2626" } }],
          },
          {
            type: "text",
            text: "and highlighted",
            marks: [{ type: "highlight", attrs: { color: "#fef08a" } }],
          },
          { type: "text", text: " words, and " },
          { type: "text", text: "inline code", marks: [{ type: "code" }] },
          { type: "text", text: "." },
        ],
      },
      {
        type: "taskList",
        content: [
          {
            type: "taskItem",
            attrs: { checked: true },
            content: [
              { type: "paragraph", content: [{ type: "text", text: "Take the core samples" }] },
            ],
          },
          {
            type: "taskItem",
            attrs: { checked: false },
            content: [{ type: "paragraph", content: [{ type: "text", text: "Weigh each layer" }] }],
          },
        ],
      },
      {
        type: "codeBlock",
        attrs: { language: null },
        content: [{ type: "text", text: "depth = layers * 0.4\nprint(depth)" }],
      },
      ...Array.from({ length: 40 }, (_, i) => ({
        type: "paragraph",
        content: [{ type: "text", text: `Observation ${i + 1} of the delta.` }],
      })),
    ],
  };

  before(async () => {
    await newDocument("Sediment survey");
    await session.execute(
      `document.querySelector('.ProseMirror').editor.commands.setContent(arguments[0])`,
      sample,
    );
  });

  test("a task's box sits on the first line of its text", async () => {
    const offsets = await session.execute(`
      const items = document.querySelectorAll('.ProseMirror ul[data-type="taskList"] > li');
      return [...items].map((item) => {
        const box = item.querySelector('input[type=checkbox]').getBoundingClientRect();
        const line = item.querySelector('p');
        const height = parseFloat(getComputedStyle(line).lineHeight);
        const top = line.getBoundingClientRect().top;
        return Math.abs((box.top + box.bottom) / 2 - (top + height / 2));
      });`);
    assert.equal(offsets.length, 2);
    for (const offset of offsets) assert.ok(offset <= 1.5, `the box is ${offset} px off its line`);
  });

  for (const [width, height] of [
    [960, 620],
    [1320, 860],
  ]) {
    test(`pictures at ${width} × ${height}, light and dark`, async () => {
      await session.setRect({ x: 0, y: 0, width, height });
      await until("the size", async () => (await session.execute("return innerWidth")) === width);
      // The caret in words of no colour of their own: the text colour's bar shows the default.
      await session.execute(`
        const editor = document.querySelector('.ProseMirror').editor;
        editor.chain().focus().setTextSelection(45).run();
        document.getElementById('main-content').scrollTop = 0;`);
      const file = path.join(artifacts, `editing-${width}.png`);
      await screenshot(session, env, file, { dark: true });
      // Pairs of points on either side of a mark that must show on the dark page: the colour
      // bar on the toolbar, the code block's edge on the page, the scrollbar's thumb on its track.
      const marks = await session.execute(`
        const bar = document.querySelector('button[aria-label="Text color"] span[style]')
            .getBoundingClientRect();
        const code = document.querySelector('.ProseMirror pre').getBoundingClientRect();
        const area = document.getElementById('main-content').getBoundingClientRect();
        const middle = (box) => box.top + box.height / 2;
        return {
          'colour bar': [[bar.left + bar.width / 2, middle(bar)],
            [bar.left + bar.width / 2, bar.bottom + 3]],
          'code block': [[code.left, middle(code)], [code.left - 6, middle(code)]],
          'scrollbar': [[area.right - 5, area.top + 30], [area.right - 5, area.bottom - 10]],
        };`);
      const dark = file.replace(/\.png$/, "-dark.png");
      for (const [mark, [on, beside]] of Object.entries(marks)) {
        const ratio = contrast(await pixelAt(env, dark, on), await pixelAt(env, dark, beside));
        assert.ok(ratio >= 3, `the ${mark} stands out ${ratio.toFixed(2)}:1 in the dark`);
      }
      await clickOn(button("View"));
      await shows("the View menu", `return !!document.querySelector('[role=menu]')`);
      await screenshot(session, env, path.join(artifacts, `editing-view-menu-${width}.png`), {
        dark: true,
      });
      await typeHere(ESCAPE);
    });
  }
});

// The contrast of a box's text against its background in a picture: the box's commonest colour
// is the background, and the colour that stands out from it most is the text's ink.
async function textContrast(file, box) {
  const geometry =
    `${Math.floor(box.width) - 2}x${Math.floor(box.height) - 2}` +
    `+${Math.ceil(box.left) + 1}+${Math.ceil(box.top) + 1}`;
  const histogram = await run(
    "convert",
    [file, "-crop", geometry, "+repage", "-depth", "8", "-format", "%c", "histogram:info:-"],
    env,
  );
  const colours = [...histogram.matchAll(/^\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)/gm)].map(
    ([, count, ...rgb]) => ({ count: Number(count), rgb: rgb.map(Number) }),
  );
  const background = colours.reduce((a, b) => (b.count > a.count ? b : a)).rgb;
  return Math.max(...colours.map(({ rgb }) => contrast(rgb, background)));
}

describe("highlighted text", () => {
  // A text colour of its own, as content holds it and as the page computes it.
  const OWN_COLOUR = { stored: "#dc2626", drawn: "rgb(220, 38, 38)" };
  const highlighted = (text, color, marks = []) => ({
    type: "paragraph",
    content: [{ type: "text", text, marks: [...marks, { type: "highlight", attrs: { color } }] }],
  });

  // Each highlighted text of the editor or the preview, as drawn in the light and the dark
  // theme: the contrast of its ink on its highlight, and its colour as the page computes it.
  async function drawnHighlights(where, file) {
    const marks = await session.execute(
      `
      return [...document.querySelectorAll(arguments[0] + ' mark')].map((mark) => {
        const box = mark.getBoundingClientRect();
        return {text: mark.textContent, box: {left: box.left, top: box.top, width: box.width,
          height: box.height}, inView: box.top >= 0 && box.bottom <= innerHeight};
      });`,
      where,
    );
    await screenshot(session, env, file, { dark: true });
    const colours = {};
    for (const dark of [false, true]) {
      colours[dark] = await session.execute(
        `
        const root = document.documentElement;
        const own = root.classList.contains('dark');
        root.classList.toggle('dark', arguments[1]);
        const colours = [...document.querySelectorAll(arguments[0] + ' mark')]
            .map((mark) => getComputedStyle(mark).color);
        root.classList.toggle('dark', own);
        return colours;`,
        where,
        dark,
      );
    }
    const drawn = [];
    for (const [index, { text, box, inView }] of marks.entries()) {
      assert.ok(inView, `"${text}" in view`);
      for (const [dark, picture] of [
        [false, file],
        [true, file.replace(/\.png$/, "-dark.png")],
      ]) {
        drawn.push({
          text,
          dark,
          ratio: await textContrast(picture, box),
          colour: colours[dark][index],
        });
      }
    }
    return drawn;
  }

  test(
    "reads at 4.5:1 on every offered colour in both themes, in the editor and the preview; " +
      "text of its own colour keeps it",
    async () => {
      await newDocument("Highlights");
      await clickOn(button("Highlight color"));
      const offered = await session.execute(`return [...document.querySelectorAll(
        '[role=dialog][aria-label="Highlight color"] button[title]')].map((b) => b.title)`);
      await typeHere(ESCAPE);
      assert.equal(offered.length, 10);
      const link = { type: "link", attrs: { href: "https://example.com/cores" } };
      await session.execute(
        `
      const editor = document.querySelector('.ProseMirror').editor;
      editor.commands.setContent(arguments[0]);
      editor.commands.setTextSelection(editor.state.doc.content.size - 1);`,
        {
          type: "doc",
          content: [
            ...offered.map((color, i) => highlighted(`Core sample ${i + 1} of the delta`, color)),
            highlighted("A linked core sample", offered[0], [link]),
            highlighted("A core sample in red", offered[0], [
              { type: "textStyle", attrs: { color: OWN_COLOUR.stored } },
            ]),
            { type: "paragraph", content: [{ type: "text", text: "Plain words." }] },
          ],
        },
      );
      const places = [
        ["the editor", ".ProseMirror", "highlights-editor.png", async () => {}],
        [
          "the version preview",
          '[aria-label="Version preview"]',
          "highlights-preview.png",
          async () => {
            await clickOn(button("Version history"));
            await shows(
              "the preview",
              `return document.querySelectorAll(
              '[aria-label="Version preview"] mark').length === arguments[0]`,
              offered.length + 2,
            );
          },
        ],
      ];
      for (const [place, where, file, open] of places) {
        await open();
        const drawn = await drawnHighlights(where, path.join(artifacts, file));
        assert.equal(drawn.length, (offered.length + 2) * 2, place);
        for (const { text, dark, ratio, colour } of drawn) {
          const what = `"${text}" in ${place}, ${dark ? "dark" : "light"}`;
          if (text.endsWith("in red")) assert.equal(colour, OWN_COLOUR.drawn, what);
          else assert.ok(ratio >= 4.5, `${what}: ${ratio.toFixed(2)}:1`);
        }
      }
      await clickOn(button("Back to editor"));
    },
  );
});
