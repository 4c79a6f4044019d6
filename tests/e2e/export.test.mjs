// Downloads and printing in the real window: a file the page hands out lands, without a question,
// in the download folder that user-dirs.dirs names (created when missing), under the page's name;
// a taken name gets a number, nothing is overwritten and no name leaves the folder; the page
// names the saved file in a toast, and a folder that cannot be made gives an error toast;
// window.print() opens the system print dialog.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { spawn } from "node:child_process";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { openDocument } from "./lib/editor.mjs";
import { DOWN, END, RIGHT, SHIFT } from "./lib/keys.mjs";
import { screenshot, startPage as startOn, until } from "./lib/page.mjs";
import { appEnv, run, startDriver, startXvfb } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("export");
// A folder with a blank in its name, two levels below anything that exists.
const downloads = path.join(home, "user files", "Saved downloads");
let env;
let driver;

// The download folder the program reads at its start, as the desktop's user-dirs.dirs gives it.
function useDownloadFolder(folder) {
  mkdirSync(path.join(home, "config"), { recursive: true });
  writeFileSync(path.join(home, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${folder}"\n`);
}

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
});

after(() => endRun(home));

// What the page's download does: a link to an in-memory file with a download name, clicked.
function pageDownload(session, text, fileName) {
  return session.execute(
    `
    const [text, fileName] = arguments;
    const address = URL.createObjectURL(new Blob([text], {type: 'text/markdown;charset=utf-8'}));
    const link = document.createElement('a');
    link.href = address;
    link.download = fileName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), 1000);`,
    text,
    fileName,
  );
}

// The toasts on the screen: their text, whether they are errors, and whether the text stays
// inside the toast's box and the box inside the window.
function toasts(session) {
  return session.execute(`
    return [...document.querySelectorAll('[aria-live=polite] > div')].map((toast) => {
      const box = toast.getBoundingClientRect();
      return {text: toast.textContent, error: toast.className.includes('bg-red-600'),
        fits: toast.scrollWidth <= toast.clientWidth && box.left >= 0 && box.right <= innerWidth};
    });`);
}

async function showsToast(session, text, error = false) {
  const toast = await until(`the toast "${text}"`, async () =>
    (await toasts(session)).find((toast) => toast.text === text && toast.error === error),
  );
  assert.ok(toast.fits, `the toast "${text}" spills out of its box`);
}

async function fileIn(folder, name) {
  try {
    return await until(`${name} in the download folder`, () => {
      // The engine writes over the file it was given, which is gone for a moment meanwhile.
      try {
        return readFileSync(path.join(folder, name), "utf8");
      } catch (error) {
        if (error.code === "ENOENT") return false;
        throw error;
      }
    });
  } catch (error) {
    error.message += `; the folder holds ${JSON.stringify(existsSync(folder) ? readdirSync(folder) : null)}`;
    throw error;
  }
}

// A document holding what a Markdown viewer would misread if it were written naively.
const text = (value, ...marks) =>
  marks.length ? { type: "text", text: value, marks } : { type: "text", text: value };
const paragraph = (...content) => ({ type: "paragraph", content });
const link = (href) => ({ type: "link", attrs: { href } });
const listItem = (value) => ({ type: "listItem", content: [paragraph(text(value))] });
const cells = (...values) => ({
  type: "tableRow",
  content: values.map((value) => ({ type: "tableCell", content: [paragraph(text(value))] })),
});
const HARD_CASES = {
  type: "doc",
  content: [
    { type: "heading", attrs: { level: 2 }, content: [text("Costs & <limits>")] },
    paragraph(
      text("2*3_x < y "),
      text("a`b", { type: "code" }),
      text(" "),
      text("go", { type: "bold" }, link("https://example.com/a (1)")),
      { type: "hardBreak" },
      text("next "),
      text("unsafe", link("javascript:alert(1)")),
    ),
    { type: "codeBlock", content: [text("```\ninside")] },
    { type: "image", attrs: { src: "https://example.com/pic (1).png", alt: "a [b]" } },
    {
      type: "taskList",
      content: [
        { type: "taskItem", attrs: { checked: true }, content: [paragraph(text("done"))] },
        { type: "taskItem", attrs: { checked: false }, content: [paragraph(text("open"))] },
      ],
    },
    { type: "orderedList", attrs: { start: 3 }, content: [listItem("three"), listItem("four")] },
    { type: "table", content: [cells("a|b", "c"), cells("d", "e")] },
    {
      type: "blockquote",
      content: [{ type: "bulletList", content: [listItem("x"), listItem("y")] }],
    },
    // Text that begins like another block, or holds entities and tildes.
    ...[
      "# not a heading",
      "1. not a list",
      "- not a bullet",
      "> not a quote",
      "---",
      "&copy; &amp;",
      "~~no strike~~",
    ].map((value) => paragraph(text(value))),
    // Blocks under numbered items stay under them.
    {
      type: "orderedList",
      attrs: { start: 4 },
      content: [
        {
          type: "listItem",
          content: [
            paragraph(text("four")),
            { type: "orderedList", attrs: { start: 1 }, content: [listItem("nested under four")] },
          ],
        },
        {
          type: "listItem",
          content: [
            paragraph(text("five")),
            { type: "bulletList", content: [listItem("bullet under five")] },
            { type: "codeBlock", content: [text("code under five")] },
          ],
        },
      ],
    },
    { type: "image", attrs: { src: "javascript:alert(1)", alt: "unsafe picture" } },
    paragraph(text("end")),
  ],
};
const HARD_CASES_MARKDOWN = `# Plan/2027: \\<draft>

## Costs & \\<limits>

2\\*3\\_x \\< y \`\`a\`b\`\` [**go**](<https://example.com/a (1)>)  
next unsafe

\`\`\`\`
\`\`\`
inside
\`\`\`\`

![a \\[b\\]](<https://example.com/pic (1).png>)

- [x] done
- [ ] open

3. three
4. four

| a\\|b | c |
| --- | --- |
| d | e |

> - x
> - y

\\# not a heading

1\\. not a list

\\- not a bullet

\\> not a quote

\\---

\\&copy; \\&amp;

\\~\\~no strike\\~\\~

4. four
   1. nested under four
5. five
   - bullet under five

   \`\`\`
   code under five
   \`\`\`

end
`;

async function clickOn(session, xpath) {
  const found = await until(xpath, async () => {
    const all = await session.command("POST", "/elements", { using: "xpath", value: xpath });
    return all[0];
  });
  await session.command("POST", `/element/${Object.values(found)[0]}/click`, {});
}

// File ▸ Download ▸ the format, clicked as the user does.
async function downloadFromMenu(session, format) {
  await clickOn(session, `//nav//button[normalize-space()='File']`);
  await clickOn(session, `//button[@role='menuitem'][normalize-space()='${format}']`);
}

// Keys pressed one after another wherever the focus is, Shift held down for the key after it.
async function press(session, ...keys) {
  const actions = [];
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] === SHIFT) {
      const key = keys[++i];
      actions.push({ type: "keyDown", value: SHIFT }, { type: "keyDown", value: key });
      actions.push({ type: "keyUp", value: key }, { type: "keyUp", value: SHIFT });
    } else {
      actions.push({ type: "keyDown", value: keys[i] }, { type: "keyUp", value: keys[i] });
    }
  }
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions }],
  });
  await session.command("DELETE", "/actions");
}

// Two neighbouring table cells merged as a user merges them: a click at the end of the first
// cell's text (scrolled into the middle of the sheet, clear of the top bar), Shift and an arrow to
// select it and its neighbour, then Format ▸ Merge or split cells.
async function mergeFrom(session, text, arrow) {
  const xpath = `//div[contains(@class,'ProseMirror')]//td[normalize-space()='${text}']/p`;
  await session.execute(
    `document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
        .singleNodeValue.scrollIntoView({block: 'center'})`,
    xpath,
  );
  await clickOn(session, xpath);
  await press(session, END, SHIFT, arrow);
  await until("two cells selected", () =>
    session.execute("return document.querySelectorAll('.ProseMirror .selectedCell').length === 2"),
  );
  await clickOn(session, `//nav//button[normalize-space()='Format']`);
  await clickOn(session, `//button[@role='menuitem'][normalize-space()='Merge or split cells']`);
}

const MERGED_TABLE = {
  type: "doc",
  content: [
    {
      type: "table",
      content: [
        ["h1", "h2", "h3"],
        ["a1", "a2", "a3"],
        ["b1", "b2", "b3"],
        ["c1", "c2", "c3"],
      ].map((values, row) => ({
        type: "tableRow",
        content: values.map((value) => ({
          type: row === 0 ? "tableHeader" : "tableCell",
          content: [paragraph(text(value))],
        })),
      })),
    },
  ],
};
// The same bytes as the page's writer is held to for this table: the merged cells' text in their
// first column, empty cells where they reach, every other cell under its own header.
const MERGED_TABLE_MARKDOWN = `# Merged cells

| h1 | h2 | h3 |
| --- | --- | --- |
| a1 a2 |  | a3 |
| b1 c1 | b2 | b3 |
|  | c2 | c3 |
`;

describe("downloads", () => {
  test("land in the download folder under the page's name, numbered when taken", async () => {
    useDownloadFolder(downloads);
    const session = await startOn(driver, program);
    try {
      await pageDownload(session, "# Plan\n\nFirst\n", "Plan.md");
      assert.equal(await fileIn(downloads, "Plan.md"), "# Plan\n\nFirst\n");
      await showsToast(session, "Saved to Downloads: Plan.md");
      await screenshot(session, env, path.join(artifacts, "export-toast.png"));

      await pageDownload(session, "# Plan\n\nSecond\n", "Plan.md");
      assert.equal(await fileIn(downloads, "Plan (1).md"), "# Plan\n\nSecond\n");
      await showsToast(session, "Saved to Downloads: Plan (1).md");
      assert.equal(readFileSync(path.join(downloads, "Plan.md"), "utf8"), "# Plan\n\nFirst\n");

      // A name that tries to climb out of the folder stays in it.
      await pageDownload(session, "x", "../../escaped.md");
      assert.equal(await fileIn(downloads, "escaped.md"), "x");
      await showsToast(session, "Saved to Downloads: escaped.md");
      // A name the web view cannot use (a control character in it) is left out: the file is
      // named for no title, with the extension of what it holds.
      await pageDownload(session, "dropped", "Line\nfeed.md");
      assert.equal(await fileIn(downloads, "Untitled document.md"), "dropped");
      await showsToast(session, "Saved to Downloads: Untitled document.md");
      assert.deepEqual(readdirSync(downloads).sort(), [
        "Plan (1).md",
        "Plan.md",
        "Untitled document.md",
        "escaped.md",
      ]);
      assert.ok(!existsSync(path.join(home, "escaped.md")));
      assert.deepEqual(
        (await toasts(session)).filter((toast) => toast.error),
        [],
      );
    } finally {
      await session.end();
    }
  });

  test("File ▸ Download writes each format of the open document, the hard cases intact", async () => {
    useDownloadFolder(downloads);
    const session = await startOn(driver, program);
    try {
      const title = "Plan/2027: <draft>";
      const id = (await localApi(session, "POST", "documents", { title })).data.id;
      await session.execute(`location.hash = arguments[0]`, `#/d/${id}`);
      await until("the editor", () =>
        session.execute('return !!document.querySelector(".ProseMirror")'),
      );
      // Put in through the editor, as a paste or another page would.
      await session.execute(
        `document.querySelector('.ProseMirror').editor.commands.setContent(arguments[0])`,
        HARD_CASES,
      );

      await downloadFromMenu(session, "Markdown (.md)");
      assert.equal(await fileIn(downloads, "Plan 2027   draft .md"), HARD_CASES_MARKDOWN);
      await showsToast(session, "Saved to Downloads: Plan 2027   draft .md");

      await downloadFromMenu(session, "Markdown (.md)");
      assert.equal(await fileIn(downloads, "Plan 2027   draft  (1).md"), HARD_CASES_MARKDOWN);
      await showsToast(session, "Saved to Downloads: Plan 2027   draft  (1).md");

      await downloadFromMenu(session, "Plain text (.txt)");
      assert.equal(
        await fileIn(downloads, "Plan 2027   draft .txt"),
        [
          "Costs & <limits>",
          "2*3_x < y a`b go\nnext unsafe",
          "```\ninside",
          "done",
          "open",
          "three",
          "four",
          "a|b",
          "c",
          "d",
          "e",
          "x",
          "y",
          "# not a heading",
          "1. not a list",
          "- not a bullet",
          "> not a quote",
          "---",
          "&copy; &amp;",
          "~~no strike~~",
          "four",
          "nested under four",
          "five",
          "bullet under five",
          "code under five",
          "end",
        ].join("\n\n"),
      );

      await downloadFromMenu(session, "Web page (.html)");
      const page = await fileIn(downloads, "Plan 2027   draft .html");
      assert.ok(
        page.startsWith('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">'),
        page,
      );
      assert.ok(page.includes("<title>Plan/2027: &#60;draft&#62;</title>"));
      assert.ok(
        page.includes(
          "<body><h1>Plan/2027: &#60;draft&#62;</h1><h2>Costs &amp; &lt;limits&gt;</h2>",
        ),
      );
      assert.ok(page.includes('<ul data-type="taskList">'));
      assert.ok(
        page.includes(
          '<a target="_blank" rel="noopener noreferrer nofollow" ' +
            'href="https://example.com/a (1)"><strong>go</strong></a>',
        ),
        page,
      );
      // A script link is its text alone and a script picture is left out, as in the Markdown.
      assert.ok(page.includes("<br>next unsafe</p>"), page);
      assert.ok(!page.includes("javascript:") && !page.includes('href=""'));
      assert.ok(!page.includes("unsafe picture"));
      assert.ok(page.endsWith("</body></html>"));
      await screenshot(session, env, path.join(artifacts, "export-menu-toast.png"));
    } finally {
      await session.end();
    }
  });

  test("File ▸ Download ▸ Markdown of cells merged through the Format menu keeps every cell in its column", async () => {
    const folder = path.join(home, "merged downloads");
    useDownloadFolder(folder);
    const session = await startOn(driver, program);
    try {
      const id = (await localApi(session, "POST", "documents", { title: "Merged cells" })).data.id;
      await openDocument(session, id);
      await until("an editable editor", () =>
        session.execute('return document.querySelector(".ProseMirror").contentEditable === "true"'),
      );
      await session.execute(
        `document.querySelector('.ProseMirror').editor.commands.setContent(arguments[0])`,
        MERGED_TABLE,
      );
      // a1 with a2 over two columns, then b1 with c1 over two rows.
      await mergeFrom(session, "a1", RIGHT);
      await until("a1 and a2 merged", () =>
        session.execute(`return document.querySelector('.ProseMirror td[colspan="2"]') !== null`),
      );
      await mergeFrom(session, "b1", DOWN);
      await until("b1 and c1 merged", () =>
        session.execute(`return document.querySelector('.ProseMirror td[rowspan="2"]') !== null`),
      );
      await screenshot(session, env, path.join(artifacts, "export-merged-table.png"));

      await downloadFromMenu(session, "Markdown (.md)");
      assert.equal(await fileIn(folder, "Merged cells.md"), MERGED_TABLE_MARKDOWN);
      await showsToast(session, "Saved to Downloads: Merged cells.md");
    } finally {
      await session.end();
    }
  });

  test("File ▸ Download names the file after the title, visible, in the folder, with the format's extension", async () => {
    const folder = path.join(home, "named downloads");
    useDownloadFolder(folder);
    const session = await startOn(driver, program);
    const beside = readdirSync(home);
    try {
      // The smallest window, where a long name has the least room.
      await session.setRect({ width: 960, height: 620 });
      // [the title, the file written]; the store keeps the first 200 characters of a title and
      // names a blank one "Untitled document".
      const cases = [
        ["../", "Untitled document.md"],
        ["..", "Untitled document (1).md"],
        [".hidden", "hidden.md"],
        [" ", "Untitled document (2).md"],
        ["a/b", "a b.md"],
        ["CON", "CON.md"],
        [`${"a".repeat(119)}😀${"b".repeat(180)}`, `${"a".repeat(119)}😀.md`],
        // Control characters are blanks; a flag or a joined emoji at the cut stays whole (the
        // emoji without its joiners, which the web view would turn into "_").
        ["Line\nfeed", "Line feed.md"],
        ["Carriage\rreturn", "Carriage return.md"],
        [`${"a".repeat(119)}🇫🇷🇩🇪`, `${"a".repeat(119)}🇫🇷.md`],
        [`${"a".repeat(118)}👩\u200d💻👨\u200d👩\u200d👧x`, `${"a".repeat(118)}👩💻👨👩👧.md`],
      ];
      for (const [title, name] of cases) {
        const created = (await localApi(session, "POST", "documents", { title })).data;
        await session.execute(`location.hash = arguments[0]`, `#/d/${created.id}`);
        // The title field shows a line break as a blank.
        const shown = created.title.replace(/[\r\n]/g, " ");
        await until(`the editor of "${created.title}"`, () =>
          session.execute(
            `return !!document.querySelector('.ProseMirror') &&
                document.getElementById('doc-title')?.value === arguments[0]`,
            shown,
          ),
        );
        await downloadFromMenu(session, "Markdown (.md)");
        const titleLine = `# ${created.title.replace(/\r\n?|\n/g, " ")}\n`;
        assert.ok((await fileIn(folder, name)).startsWith(titleLine), name);
        await showsToast(session, `Saved to Downloads: ${name}`);
      }
      assert.deepEqual(readdirSync(folder).sort(), cases.map(([, name]) => name).sort());
      assert.deepEqual(readdirSync(home).sort(), [...beside, "named downloads"].sort());
      await screenshot(session, env, path.join(artifacts, "export-untitled-toast.png"), {
        dark: true,
      });
    } finally {
      await session.end();
    }
  });

  test("into a folder that cannot be made show an error toast and write nothing", async () => {
    // A folder below a regular file cannot exist, whoever asks (the tests run as root).
    const blocker = path.join(home, "not a folder");
    writeFileSync(blocker, "");
    useDownloadFolder(path.join(blocker, "Downloads"));
    const session = await startOn(driver, program);
    try {
      await pageDownload(session, "lost", "Plan.md");
      await showsToast(session, "Couldn't save Plan.md to your Downloads folder.", true);
      await screenshot(session, env, path.join(artifacts, "export-failed-toast.png"));
      assert.equal(readFileSync(blocker, "utf8"), "");
    } finally {
      await session.end();
    }
  });

  test("onto a full disk show an error toast and leave no part of the file", async (t) => {
    // The download folder is a 64 KiB file system of its own, seen only by the driver and the
    // program it starts (a mount namespace), so the machine's disks are never filled.
    const small = path.join(home, "small disk");
    mkdirSync(small, { recursive: true });
    const mountThen = [
      "-m",
      "--propagation",
      "private",
      "sh",
      "-c",
      'mount -t tmpfs -o size=64k tmpfs "$0" && exec "$@"',
      small,
    ];
    try {
      await run("unshare", [...mountThen, "true"], env);
    } catch {
      t.skip("this machine gives no mount namespaces");
      return;
    }
    useDownloadFolder(small);
    const own = await startDriver(env, (command, args) => [
      "unshare",
      [...mountThen, command, ...args],
    ]);
    const session = await startOn(own, program);
    try {
      await session.execute(`
        const address = URL.createObjectURL(new Blob(['x'.repeat(1 << 20)]));
        const link = document.createElement('a');
        link.href = address;
        link.download = 'Big.md';
        document.body.append(link);
        link.click();
        link.remove();`);
      await showsToast(session, "Couldn't save Big.md to your Downloads folder.", true);
      // The folder as the program sees it, inside its mount namespace.
      assert.deepEqual(readdirSync(`/proc/${own.pid}/root${small}`), []);
    } finally {
      await session.end();
      own.stop();
    }
  });
});

// A page under automation has window.print() turned off by the web engine, so the print itself
// is asked for by the program running on its own, with a click as from the mouse on the place the
// toolbar's Print button has in a document (measured first under automation, same window size).
describe("printing", () => {
  const userInput =
    process.env.QV_USER_INPUT ?? path.join(path.dirname(program), "qv-e2e-user-input");
  const PRINT_BUTTON = 'button[aria-label="Print (Ctrl+P)"]';

  // The id of the program's window (or dialog) with this title, leaving out GTK's hidden 10 × 10
  // leader window.
  async function programWindow(title) {
    // A window going away while the tree is read fails the reading; the caller looks again.
    const tree = await run("xwininfo", ["-root", "-tree"], env).catch(() => "");
    const shown = [
      ...tree.matchAll(/^\s*(0x[0-9a-f]+) "([^"]*)": \("ai\.quorvane\.docs"[^)]*\)\s+(\d+)x/gm),
    ].filter((m) => Number(m[3]) > 10);
    return title === undefined ? shown.length > 0 : shown.find((m) => m[2] === title)?.[1];
  }

  async function printButtonPlace() {
    const session = await startOn(driver, program);
    try {
      const id = (await localApi(session, "POST", "documents", { title: "Untitled document" })).data
        .id;
      await session.execute(`location.hash = arguments[0]`, `#/d/${id}`);
      return await until("the print button", () =>
        session.execute(
          `
        const box = document.querySelector(arguments[0])?.getBoundingClientRect();
        return box && {x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2),
                       width: innerWidth, height: innerHeight};`,
          PRINT_BUTTON,
        ),
      );
    } finally {
      await session.end();
    }
  }

  test("the toolbar's Print opens the system print dialog, which offers Print to File", async () => {
    const place = await printButtonPlace();
    await until("the measuring program to end", async () => !(await programWindow()));
    const own = { ...env };
    delete own.QUORVANE_AUTOMATION;
    const child = spawn(program, [], { env: own, detached: true, stdio: "ignore" });
    try {
      // The same window size as where the button was measured.
      const window = await until("the window at the measured size", async () => {
        const id = await programWindow("Quorvane Docs");
        const info = id && (await run("xwininfo", ["-id", id], env).catch(() => ""));
        const size = info && info.match(/Width: (\d+)\s+Height: (\d+)/);
        return size && Number(size[1]) === place.width && Number(size[2]) === place.height && id;
      });
      // Ctrl+N on the home page: a new document, which opens in the editor. Pressed again until
      // the page, loading behind the window, has taken it.
      await until("the new document", async () => {
        if (await programWindow("Untitled document - Quorvane Docs")) return true;
        // Under load the window can be briefly out of reach of the input tool; the next round
        // tries again.
        await run(userInput, [window, "ctrl+n"], env).catch(() => {});
        await new Promise((r) => setTimeout(r, 1000));
        return false;
      });
      const dialog = await until("the print dialog", async () => {
        const open = await programWindow("Print");
        if (open) return open;
        await run(userInput, [window, `click:${place.x},${place.y}`], env).catch(() => {});
        await new Promise((r) => setTimeout(r, 2000));
        return null;
      });
      await new Promise((r) => setTimeout(r, 1000));
      await run(
        "import",
        ["-window", "root", path.join(artifacts, "export-print-dialog.png")],
        env,
      );
      await run(process.env.QV_CLOSE_WINDOW, [dialog], env);
      await until("the dialog to close", async () => !(await programWindow("Print")));
      // The page goes on once the dialog is gone: it still closes as the user closes it.
      await run(process.env.QV_CLOSE_WINDOW, [window], env);
      await until("the program to end", () => child.exitCode !== null);
      assert.equal(child.exitCode, 0);
    } finally {
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        // ended already
      }
    }
  });
});
