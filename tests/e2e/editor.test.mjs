// An open document in the real window, against the real store: typing reaches the edit log and,
// a little later, the stored text; the document comes back after a restart; a template fills a
// new document; a deleted document shows the page for documents that cannot be opened.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {invoke} from './lib/bridge.mjs';
import {run, startDriver, startXvfb, stopAll} from './lib/processes.mjs';
import {Session} from './lib/webdriver.mjs';

const program = process.env.QV_PROGRAM;
assert.ok(program, 'QV_PROGRAM names the program to test');
const artifacts = process.env.QV_E2E_ARTIFACTS ?? path.join(import.meta.dirname, 'artifacts');

const home = mkdtempSync(path.join(tmpdir(), 'qv-e2e-editor-'));
let env;
let driver;

before(async () => {
  const display = await startXvfb();
  env = {
    ...process.env,
    DISPLAY: display,
    QUORVANE_AUTOMATION: '1',
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.QUORVANE_API_URL;
  driver = await startDriver(env);
});

after(() => {
  stopAll();
  rmSync(home, {recursive: true, force: true});
});

async function until(what, check, timeout = 8000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function localApi(session, method, apiPath, body = null) {
  const answer = await invoke(session, 'local_api', {method, path: apiPath, body});
  assert.equal(answer.kind, 'resolve', `local_api ${method} ${apiPath}`);
  return typeof answer.payload === 'string' ? JSON.parse(answer.payload) : answer.payload;
}

async function startPage() {
  const session = await Session.start(driver.url, program);
  await until('the first screen', () => session.execute('return !!document.querySelector("main")'));
  return session;
}

async function openDocument(session, id, query = '') {
  await session.execute(`location.hash = arguments[0]`, `#/d/${id}${query}`);
  await until('the editor', () => session.execute('return !!document.querySelector(".ProseMirror")'));
}

async function typeInEditor(session, text) {
  const element = await session.command('POST', '/element',
      {using: 'css selector', value: '.ProseMirror'});
  const ref = Object.values(element)[0];
  await session.command('POST', `/element/${ref}/click`, {});
  await session.command('POST', `/element/${ref}/value`, {text});
}

describe('an open document', () => {
  let id;

  test('typing is synced, then saved as text, and shown again after a restart', async () => {
    let session = await startPage();
    try {
      const created = await localApi(session, 'POST', 'documents', {title: 'Field notes'});
      assert.equal(created.status, 201);
      id = created.data.id;
      await openDocument(session, id);
      assert.equal(await session.execute('return document.title'), 'Field notes - Quorvane Docs');
      await typeInEditor(session, 'Typed in the window');
      await until('the update in the log', async () => {
        const load = await localApi(session, 'GET', `documents/${id}/load`);
        return load.data.seq > 0 && load.data.state !== '';
      });
      await until('the snapshot', async () => {
        const doc = await localApi(session, 'GET', `documents/${id}`);
        return doc.data.excerpt?.includes("Typed in the window");
      }, 10000);
      mkdirSync(artifacts, {recursive: true});
      await run('import', ['-window', 'root', path.join(artifacts, 'editor.png')], env);
    } finally {
      await session.end();
    }

    session = await startPage();
    try {
      await openDocument(session, id);
      await until('the stored text', async () =>
        (await session.execute('return document.querySelector(".ProseMirror").textContent'))
            .includes('Typed in the window'));
    } finally {
      await session.end();
    }
  });

  test('a template fills a new document and leaves the address clean', async () => {
    const session = await startPage();
    try {
      const created = await localApi(session, 'POST', 'documents', {title: 'Meeting'});
      await openDocument(session, created.data.id, '?template=meeting');
      await until('the template', async () =>
        (await session.execute('return document.querySelector(".ProseMirror h1")?.textContent')) ===
            'Meeting notes');
      assert.equal(await session.execute('return location.hash'), `#/d/${created.data.id}`);
    } finally {
      await session.end();
    }
  });

  test('a deleted document shows that it cannot be opened', async () => {
    const session = await startPage();
    try {
      await localApi(session, 'POST', `documents/${id}/trash`, {});
      const gone = await localApi(session, 'DELETE', `documents/${id}`);
      assert.equal(gone.status, 204);
      await session.execute(`location.hash = arguments[0]`, `#/d/${id}`);
      await until('the missing page', async () =>
        (await session.execute('return document.querySelector("main h1")?.textContent')) ===
            "Can't open this document");
    } finally {
      await session.end();
    }
  });
});
