// End to end: the window is drawn in the page's background before the page draws itself. The
// page announces its background whenever its theme changes; the window takes it at once, keeps it
// for the next start, and starts in it from the first frame, on every way WebKit draws: a dark
// page never flashes white, a light one never flashes dark.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";

import { closeLikeTheUser } from "./lib/closing.mjs";
import { button, driving } from "./lib/driving.mjs";
import { pixelAt, startPage, until } from "./lib/page.mjs";
import { appEnv, run, startDriver, startXvfb } from "./lib/processes.mjs";
import { Session } from "./lib/webdriver.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("background");
const backgroundFile = path.join(home, "config", "ai.quorvane.docs", ".window-background");
const pictures = path.join(artifacts, "window-background");
let env;
let driver;
let session;
const { clickOn, shows } = driving(() => session);

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
  mkdirSync(pictures, { recursive: true });
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

const stored = () => (existsSync(backgroundFile) ? readFileSync(backgroundFile, "utf8") : null);

// The X window of the program, once it is on screen.
async function programWindow() {
  // A window that goes while the tree is walked fails the walk: looked at again next time.
  const tree = await run("xwininfo", ["-root", "-tree"], env).catch(() => "");
  const id = tree.match(/^\s*(0x[0-9a-f]+) "Quorvane Docs"/m)?.[1];
  if (!id) return null;
  const state = await run("xwininfo", ["-id", id], env).catch(() => "");
  return state.includes("Map State: IsViewable") ? id : null;
}

describe("the window background", () => {
  test("follows the page into the dark theme, and the web view under the page with it", async () => {
    session = await startPage(driver, program);
    try {
      await clickOn(button("Theme & language"));
      await clickOn('//button[@role="radio"][@aria-label="Dark"]');
      await shows("the dark page", `return document.documentElement.classList.contains('dark')`);
      await until("the dark background to be kept", () => stored() === "#161616\n");
      // With the page see-through, what shows is the web view's own background.
      await session.execute(`
        for (const element of [document.documentElement, document.body]) {
          element.style.background = 'transparent';
        }
        document.getElementById('root').style.visibility = 'hidden';`);
      const file = path.join(pictures, "see-through.png");
      await until("the web view's own background", async () => {
        await run("import", ["-window", "root", file], env);
        return (await pixelAt(env, file, [660, 430])).join() === "22,22,22";
      });
    } finally {
      // The page keeps its dark theme for the next start either way.
      await session.end();
      session = null;
    }
  });

  // Drawn as this machine chooses, on WebKit's compositing path, and without compositing (where
  // WebKit does not tell the program of the page's theme colour).
  const PATHS = [
    ["as the machine chooses", {}],
    ["with compositing", { QUORVANE_DRAWING: "hardware" }],
    ["without compositing", { QUORVANE_DRAWING: "hardware", WEBKIT_DISABLE_COMPOSITING_MODE: "1" }],
  ];
  const THEMES = [
    { choice: "Dark", other: "Light", colour: "#161616\n", corner: "22,22,22" },
    { choice: "Light", other: "Dark", colour: "#ffffff\n", corner: "255,255,255" },
  ];
  for (const [way, extra] of PATHS) {
    for (const { choice, other, colour, corner } of THEMES) {
      test(
        `drawing ${way}, after choosing ${choice} the next start is ${choice.toLowerCase()} ` +
          "from its first frame",
        async () => {
          const pathDriver = await startDriver({ ...env, ...extra });
          try {
            // Both choices made while the page runs: the one before the last must not be kept.
            session = await startPage(pathDriver, program);
            const { clickOn: click, shows: showing } = driving(() => session);
            await click(button("Theme & language"));
            for (const theme of [other, choice]) {
              await click(`//button[@role="radio"][@aria-label="${theme}"]`);
              await showing(
                `the ${theme} page`,
                `return document.documentElement.classList.contains('dark') === ${theme === "Dark"}`,
              );
            }
            await until(`the ${choice} background to be kept`, () => stored() === colour);
            await closeLikeTheUser(env);
            await session.end();
            session = null;

            const name = `${way.replaceAll(" ", "-")}-${choice.toLowerCase()}`;
            const frames = await firstFrames(pathDriver, name);
            assert.ok(frames.length > 0, "no picture of the window was taken");
            // The window's corner is the page's background both before and after the page draws
            // (black where nothing has drawn yet).
            for (const file of frames) {
              const seen = (await pixelAt(env, file, [5, 5])).join();
              assert.equal(seen, corner, `${path.basename(file)} shows ${seen} in its corner`);
            }
          } finally {
            if (session) await session.end();
            session = null;
            pathDriver.stop();
          }
        },
      );
    }
  }
});

// Every picture of the window from the moment it shows on a plain start until the page has drawn
// its screen, named after `name`; the session is ended after.
async function firstFrames(pathDriver, name) {
  await until("the last window to go", async () => !(await programWindow()));
  const frames = [];
  let starting = true;
  const watching = (async () => {
    while (starting) {
      const id = await programWindow();
      if (!id) continue;
      const file = path.join(pictures, `${name}-frame-${frames.length}.png`);
      try {
        // A window that goes between the look-up and the picture can leave the picture waiting.
        await run("timeout", ["10", "import", "-window", id, file], env);
        frames.push(file);
      } catch {
        // the window went between the look-up and the picture
      }
    }
  })();
  let started;
  try {
    started = await Session.start(pathDriver.url, program);
    await until("the first screen", () =>
      started.execute('return !!document.querySelector("main")'),
    );
  } finally {
    starting = false;
    await watching;
    if (started) await started.end();
  }
  return frames;
}
