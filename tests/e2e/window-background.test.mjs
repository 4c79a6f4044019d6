// End to end: the window is drawn in the page's background before the page draws itself. The
// page announces its background whenever its theme changes; the window takes it at once, keeps it
// for the next start, and starts in it from the first frame: a dark page never flashes white.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {existsSync, mkdirSync, readFileSync} from 'node:fs';
import path from 'node:path';

import {button, driving} from './lib/driving.mjs';
import {pixelAt, startPage, until} from './lib/page.mjs';
import {appEnv, run, startDriver, startXvfb} from './lib/processes.mjs';
import {Session} from './lib/webdriver.mjs';
import {artifacts, endRun, program, testHome} from './lib/run.mjs';

const home = testHome('background');
const backgroundFile = path.join(home, 'config', 'ai.quorvane.docs', '.window-background');
const pictures = path.join(artifacts, 'window-background');
let env;
let driver;
let session;
const {clickOn, shows} = driving(() => session);

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
  mkdirSync(pictures, {recursive: true});
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

const stored = () => (existsSync(backgroundFile) ? readFileSync(backgroundFile, 'utf8') : null);

// How light a picture is on the whole, from 0 (black) to 1 (white).
async function lightness(file) {
  return Number(await run('convert', [file, '-colorspace', 'Gray', '-format', '%[fx:mean]',
    'info:'], env));
}

// The X window of the program, once it is on screen.
async function programWindow() {
  const tree = await run('xwininfo', ['-root', '-tree'], env);
  const id = tree.match(/^\s*(0x[0-9a-f]+) "Quorvane Docs"/m)?.[1];
  if (!id) return null;
  const state = await run('xwininfo', ['-id', id], env).catch(() => '');
  return state.includes('Map State: IsViewable') ? id : null;
}

describe('the window background', () => {
  test('follows the page into the dark theme, and the web view under the page with it', async () => {
    session = await startPage(driver, program);
    try {
      await clickOn(button('Theme & language'));
      await clickOn('//button[@role="radio"][@aria-label="Dark"]');
      await shows('the dark page', `return document.documentElement.classList.contains('dark')`);
      await until('the dark background to be kept', () => stored() === '#161616\n');
      // With the page see-through, what shows is the web view's own background.
      await session.execute(`
        for (const element of [document.documentElement, document.body]) {
          element.style.background = 'transparent';
        }
        document.getElementById('root').style.visibility = 'hidden';`);
      const file = path.join(pictures, 'see-through.png');
      await until('the web view\'s own background', async () => {
        await run('import', ['-window', 'root', file], env);
        return (await pixelAt(env, file, [660, 430])).join() === '22,22,22';
      });
    } finally {
      // The page keeps its dark theme for the next start either way.
      await session.end();
      session = null;
    }
  });

  test('the next start is dark from its first frame', async () => {
    await until('the last window to go', async () => !(await programWindow()));
    // Every picture of the window from the moment it shows until the page has drawn its screen.
    const frames = [];
    let starting = true;
    const watching = (async () => {
      while (starting) {
        const id = await programWindow();
        if (!id) continue;
        const file = path.join(pictures, `frame-${frames.length}.png`);
        try {
          // A window that goes between the look-up and the picture can leave the picture waiting.
          await run('timeout', ['10', 'import', '-window', id, file], env);
          frames.push(file);
        } catch {
          // the window went between the look-up and the picture
        }
      }
    })();
    try {
      session = await Session.start(driver.url, program);
      await until('the first screen',
          () => session.execute('return !!document.querySelector("main")'));
    } finally {
      starting = false;
      await watching;
    }
    assert.ok(frames.length > 0, 'no picture of the window was taken');
    for (const file of frames) {
      const light = await lightness(file);
      assert.ok(light < 0.5, `${path.basename(file)} is light (${light.toFixed(2)})`);
    }
  });
});
