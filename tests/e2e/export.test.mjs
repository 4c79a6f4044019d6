// Downloads and printing in the real window: a file the page hands out lands, without a question,
// in the download folder that user-dirs.dirs names (created when missing), under the page's name;
// a taken name gets a number, nothing is overwritten and no name leaves the folder; the page
// names the saved file in a toast, and a folder that cannot be made gives an error toast;
// window.print() opens the system print dialog.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {screenshot, startPage as startOn, until} from './lib/page.mjs';
import {appEnv, run, startDriver, startXvfb, stopAll} from './lib/processes.mjs';

const program = process.env.QV_PROGRAM;
assert.ok(program, 'QV_PROGRAM names the program to test');
const artifacts = process.env.QV_E2E_ARTIFACTS ?? path.join(import.meta.dirname, 'artifacts');

const home = mkdtempSync(path.join(tmpdir(), 'qv-e2e-export-'));
// A folder with a blank in its name, two levels below anything that exists.
const downloads = path.join(home, 'user files', 'Saved downloads');
let env;
let driver;

// The download folder the program reads at its start, as the desktop's user-dirs.dirs gives it.
function useDownloadFolder(folder) {
  mkdirSync(path.join(home, 'config'), {recursive: true});
  writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${folder}"\n`);
}

before(async () => {
  env = appEnv(home, await startXvfb());
  driver = await startDriver(env);
});

after(() => {
  stopAll();
  rmSync(home, {recursive: true, force: true});
});

// What the page's download does: a link to an in-memory file with a download name, clicked.
function pageDownload(session, text, fileName) {
  return session.execute(`
    const [text, fileName] = arguments;
    const address = URL.createObjectURL(new Blob([text], {type: 'text/markdown;charset=utf-8'}));
    const link = document.createElement('a');
    link.href = address;
    link.download = fileName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), 1000);`, text, fileName);
}

// The toasts on the screen: their text and whether they are errors.
function toasts(session) {
  return session.execute(`
    return [...document.querySelectorAll('[aria-live=polite] > div')].map((toast) =>
        ({text: toast.textContent, error: toast.className.includes('bg-red-600')}));`);
}

function showsToast(session, text, error = false) {
  return until(`the toast "${text}"`, async () =>
    (await toasts(session)).some((toast) => toast.text === text && toast.error === error));
}

function fileIn(folder, name) {
  return until(`${name} in the download folder`, () => {
    const file = path.join(folder, name);
    return existsSync(file) && readFileSync(file, 'utf8');
  });
}

describe('downloads', () => {
  test('land in the download folder under the page\'s name, numbered when taken', async () => {
    useDownloadFolder(downloads);
    const session = await startOn(driver, program);
    try {
      await pageDownload(session, '# Plan\n\nFirst\n', 'Plan.md');
      assert.equal(await fileIn(downloads, 'Plan.md'), '# Plan\n\nFirst\n');
      await showsToast(session, 'Saved to Downloads: Plan.md');
      await screenshot(session, env, path.join(artifacts, 'export-toast.png'));

      await pageDownload(session, '# Plan\n\nSecond\n', 'Plan.md');
      assert.equal(await fileIn(downloads, 'Plan (1).md'), '# Plan\n\nSecond\n');
      await showsToast(session, 'Saved to Downloads: Plan (1).md');
      assert.equal(readFileSync(path.join(downloads, 'Plan.md'), 'utf8'), '# Plan\n\nFirst\n');

      // A name that tries to climb out of the folder stays in it.
      await pageDownload(session, 'x', '../../escaped.md');
      await until('the third file', () => readdirSync(downloads).length === 3);
      assert.ok(!existsSync(path.join(home, 'escaped.md')));
      assert.ok(!existsSync(path.join(home, 'user files', 'escaped.md')));
      assert.deepEqual((await toasts(session)).filter((toast) => toast.error), []);
    } finally {
      await session.end();
    }
  });

  test('into a folder that cannot be made show an error toast and write nothing', async () => {
    // A folder below a regular file cannot exist, whoever asks (the tests run as root).
    const blocker = path.join(home, 'not a folder');
    writeFileSync(blocker, '');
    useDownloadFolder(path.join(blocker, 'Downloads'));
    const session = await startOn(driver, program);
    try {
      await pageDownload(session, 'lost', 'Plan.md');
      await showsToast(session, 'Couldn\'t save Plan.md to your Downloads folder.', true);
      await screenshot(session, env, path.join(artifacts, 'export-failed-toast.png'));
      assert.equal(readFileSync(blocker, 'utf8'), '');
    } finally {
      await session.end();
    }
  });
});

describe('printing', () => {
  test('window.print() opens the system print dialog', async () => {
    useDownloadFolder(downloads);
    const session = await startOn(driver, program);
    try {
      const windows = async () => (await run('xwininfo', ['-root', '-tree'], env));
      // The dialog runs while the page waits for it, so the page is not asked anything meanwhile.
      await session.execute('setTimeout(() => window.print(), 0)');
      const id = await until('the print dialog', async () =>
        (await windows()).match(/^\s*(0x[0-9a-f]+) "Print": \(/m)?.[1], 20000);
      await run('import', ['-window', 'root', path.join(artifacts, 'export-print-dialog.png')], env);
      await run(process.env.QV_CLOSE_WINDOW, [id], env);
      await until('the dialog to close', async () => !/"Print": \(/.test(await windows()), 20000);
      assert.equal(await session.execute('return document.readyState'), 'complete');
    } finally {
      await session.end();
    }
  });
});
