// The page's frame in the real window: the window title that follows the document title,
// external links that leave through the desktop's opener, and the theme and language choices
// that outlive a restart. The desktop's default browser is a stand-in that writes down every
// address it is asked to open.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { openDocument } from "./lib/editor.mjs";
import { appEnv, startDriver, startXvfb } from "./lib/processes.mjs";
import { screenshot, startPage as startOn, until, windowTitles } from "./lib/page.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("page");
const opened = path.join(home, "opened.txt");
let env;
let driver;

// A default handler for web and mail addresses that only records what it was given, and the
// signals it was started with blocked (its status line "SigBlk").
const blocked = path.join(home, "blocked.txt");
function installFakeBrowser(dataHome, configHome) {
  const script = path.join(home, "fake-browser");
  // Not a shell script: a shell clears the blocked signals as it starts.
  writeFileSync(
    script,
    [
      "#!/usr/bin/python3",
      "import sys",
      `status = open("/proc/self/status").read()`,
      `open(${JSON.stringify(blocked)}, "w").write(status[status.index("SigBlk"):].split("\\n")[0])`,
      `open(${JSON.stringify(opened)}, "a").write(sys.argv[1] + "\\n")`,
      "",
    ].join("\n"),
  );
  chmodSync(script, 0o755);
  mkdirSync(path.join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    path.join(dataHome, "applications", "qv-fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake browser",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  mkdirSync(configHome, { recursive: true });
  writeFileSync(
    path.join(configHome, "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=qv-fake-browser.desktop",
      "x-scheme-handler/https=qv-fake-browser.desktop",
      "x-scheme-handler/mailto=qv-fake-browser.desktop",
      "",
    ].join("\n"),
  );
}

before(async () => {
  const display = await startXvfb();
  env = appEnv(home, display);
  installFakeBrowser(env.XDG_DATA_HOME, env.XDG_CONFIG_HOME);
  driver = await startDriver(env);
});

after(() => endRun(home));

function openedAddresses() {
  return existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : [];
}

// A user's click on the first element the selector finds.
async function click(session, selector) {
  const element = await until(`an element ${selector}`, () =>
    session
      .command("POST", "/element", { using: "css selector", value: selector })
      .catch(() => null),
  );
  await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
}

const startPage = () => startOn(driver, program);

function rootLook(session) {
  return session.execute(`return {
    dark: document.documentElement.classList.contains('dark'),
    colorScheme: document.documentElement.style.colorScheme,
    lang: document.documentElement.lang,
    menuTitle: document.querySelector('button[aria-haspopup=dialog]').title,
  }`);
}

describe("the page frame", () => {
  let session;
  before(async () => {
    session = await startPage();
  });
  after(async () => {
    if (session) await session.end();
  });

  test("the window title follows the document title", async () => {
    // Set on every look: the home page puts its own title in place once, right after it is
    // drawn, and may do so after the first look.
    await until("the new window title", async () => {
      await session.execute('document.title = "Plans - Quorvane Docs"');
      return (await windowTitles(env)).includes("Plans - Quorvane Docs");
    });
    await session.execute('document.title = ""');
    await until("the product name", async () => {
      const titles = await windowTitles(env);
      return titles.includes("Quorvane Docs") && !titles.includes("Plans - Quorvane Docs");
    });
  });

  test("an https link opens through the opener; an http link opens nothing", async () => {
    await session.execute(`
      const links = [['qv-https', 'https://example.com/docs'], ['qv-http', 'http://example.com/plain']];
      for (const [id, href] of links) {
        const link = document.createElement('a');
        link.id = id;
        link.href = href;
        link.textContent = id;
        document.querySelector('main').append(link);
      }`);
    rmSync(opened, { force: true });
    await click(session, "#qv-http");
    await click(session, "#qv-https");
    await until("the https address at the opener", () =>
      openedAddresses().includes("https://example.com/docs"),
    );
    // The http click came first; had it reached the opener it would be written down by now.
    assert.deepEqual(openedAddresses(), ["https://example.com/docs"]);
    // The program holds the closing signals; the browser it starts must not, or it would outlive
    // a logout and ignore a Ctrl+C.
    const mask = BigInt(`0x${readFileSync(blocked, "utf8").split(":")[1].trim()}`);
    const closing = (1n << 0n) | (1n << 1n) | (1n << 14n); // SIGHUP, SIGINT, SIGTERM
    assert.equal(mask & closing, 0n, `blocked signals ${mask.toString(16)}`);
    assert.equal(await session.execute("return location.href"), "app://localhost/index.html");
  });

  test("window.open sends an https address to the opener and answers null", async () => {
    assert.equal(await session.execute('return window.open("https://example.com/popup")'), null);
    await until("the window.open address", () =>
      openedAddresses().includes("https://example.com/popup"),
    );
  });
});

// How the page looks once the user has picked the dark theme and Korean.
const DARK_KOREAN = { dark: true, colorScheme: "dark", lang: "ko", menuTitle: "테마 및 언어" };

describe("theme and language", () => {
  test("switching to dark and to Korean changes the page at once and outlives a restart", async () => {
    let session = await startPage();
    try {
      // From the defaults, whatever an earlier run of the page chose.
      await session.execute("localStorage.clear()");
      await session.command("POST", "/refresh", {});
      await until("the page drawn afresh", () =>
        session.execute(`return document.readyState ===
              'complete' && !!document.querySelector('button[aria-haspopup=dialog]')`),
      );
      assert.deepEqual(await rootLook(session), {
        dark: false,
        colorScheme: "light",
        lang: "en",
        menuTitle: "Theme & language",
      });
      await click(session, "button[aria-haspopup=dialog]");
      await click(session, "[role=radio][aria-label=Dark]");
      await click(session, "button[lang=ko]");
      assert.deepEqual(await rootLook(session), DARK_KOREAN);
    } finally {
      await session.end();
    }

    session = await startPage();
    try {
      assert.deepEqual(await rootLook(session), DARK_KOREAN);
    } finally {
      await session.end();
    }
  });
});

// A line of each script the pictures show, typed into a document as the editor takes it.
const SAMPLES = {
  ko: "현장 보고서: 호수 퇴적물 코어를 분석했습니다.",
  jp: "現地報告：湖の堆積物コアを分析しました。",
  hi: "क्षेत्र रिपोर्ट: झील के तलछट कोर का विश्लेषण किया गया।",
  th: "รายงานภาคสนาม: วิเคราะห์แกนตะกอนจากทะเลสาบแล้ว",
};

describe("the thirteen languages", () => {
  test("every language's own name draws as letters, not as boxes", async () => {
    const session = await startPage();
    try {
      await click(session, "button[aria-haspopup=dialog]");
      await until("the language list", () =>
        session.execute('return document.querySelectorAll("button[lang]").length === 13'),
      );
      // A text drawn without a font for its script is a row of boxes, each as wide as the box
      // of a character no font has (one of the private use area).
      const drawnAsBoxes = await session.execute(`
        const context = document.createElement('canvas').getContext('2d');
        return [...document.querySelectorAll('button[lang]')].filter((button) => {
          context.font = getComputedStyle(button).font;
          const name = button.textContent.trim();
          const boxes = String.fromCodePoint(...[...name].map((_, i) => 0xe000 + i));
          return Math.abs(context.measureText(name).width - context.measureText(boxes).width) < 1;
        }).map((button) => button.lang);`);
      assert.deepEqual(drawnAsBoxes, []);
    } finally {
      await session.end();
    }
  });

  test("the home page and the editor in Korean, Japanese, Hindi and Thai", async () => {
    const session = await startPage();
    try {
      await session.setRect({ x: 0, y: 0, width: 1320, height: 860 });
      // Light pictures first, whatever an earlier case chose; the dark ones follow each.
      await session.execute('localStorage.setItem("docs_theme", "light")');
      for (const [code, text] of Object.entries(SAMPLES)) {
        await session.execute('localStorage.setItem("docs_lang", arguments[0])', code);
        await session.execute(`location.hash = '#/'`);
        await session.command("POST", "/refresh", {});
        const lang = code === "jp" ? "ja" : code;
        await until(`the home page in ${code}`, () =>
          session.execute(
            `return document.readyState
            === 'complete' && document.documentElement.lang === arguments[0] &&
            !!document.querySelector('input[type=search]')`,
            lang,
          ),
        );
        await screenshot(session, env, path.join(artifacts, `lang-${code}-home.png`), {
          dark: true,
        });

        const { data } = await localApi(session, "POST", "documents", {
          title: text.split(/[:：]/)[0],
        });
        await openDocument(session, data.id);
        await session.execute(
          `const editor = document.querySelector('.ProseMirror').editor;
            editor.chain().focus().insertContent(arguments[0]).run();`,
          text,
        );
        await until("the text in the editor", () =>
          session.execute(
            `return document.querySelector('.ProseMirror').textContent === arguments[0]`,
            text,
          ),
        );
        await screenshot(session, env, path.join(artifacts, `lang-${code}-editor.png`), {
          dark: true,
        });
      }
    } finally {
      await session.execute('localStorage.setItem("docs_lang", "en")').catch(() => {});
      await session.end();
    }
  });
});
