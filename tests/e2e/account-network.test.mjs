// The account side when the service fails halfway, in the real window against the account service
// fake: an upload whose state send fails for one document leaves no half-made copy of it in the
// account, and uploading that document again makes exactly one; an assistant turn whose token
// refresh meets a server error leaves the user signed in with the refresh token kept; and signing
// out while the service never answers the notice ends the session on this machine at once.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { cloudApi } from "./lib/cloud.mjs";
import { invoke, localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument } from "./lib/editor.mjs";
import { ENTER } from "./lib/keys.mjs";
import { screenshot, until } from "./lib/page.mjs";
import { WAIT_LIMIT_MS } from "./lib/waiting.mjs";
import { artifacts, testHome } from "./lib/run.mjs";

const TURN = "/api/service-chat/docs/turn";
const ann = {
  email: "ann@example.com",
  password: "correct horse battery",
  name: "Ann Lee",
};

const home = testHome("account-network");
let env;
let fake;
let session;

before(async () => {
  ({ fake, env, session } = await startWithFake(home, [ann]));
});

after(() => endWithFake(session, home));

const { shows, element, clickOn, typeInto } = driving(() => session);
const inDialog = (xpath) => `//*[@role="dialog"]${xpath}`;

const dialogTitle = () =>
  session.execute(`return document.querySelector('[role=dialog] h2')?.textContent ?? null`);
const dialogText = () =>
  session.execute(`return document.querySelector('[role=dialog]')?.textContent ?? ''`);

function dialogShows(title) {
  return shows(
    `the dialog "${title}"`,
    `return document.querySelector('[role=dialog] h2')
      ?.textContent === arguments[0]`,
    title,
  );
}

// A local document with an edit history (one update of its shared text) and its content saved,
// as the editor leaves it.
async function seed(title, text) {
  const { data } = await localApi(session, "POST", "documents", { title });
  const doc = new Y.Doc();
  doc.getText("t").insert(0, text);
  const update = Buffer.from(Y.encodeStateAsUpdate(doc)).toString("base64");
  const synced = await localApi(session, "POST", `documents/${data.id}/sync`, {
    after: 0,
    clientId: "e2e",
    updates: [update],
  });
  assert.equal(synced.status, 200);
  const contentJson = {
    type: "doc",
    content: [{ type: "paragraph", content: [{ type: "text", text }] }],
  };
  await localApi(session, "POST", `documents/${data.id}/snapshot`, {
    contentJson,
    plainText: text,
  });
  return data.id;
}

// The titles of the account's documents, sorted.
async function accountTitles() {
  const { status, data } = await cloudApi(session, "GET", "documents");
  assert.equal(status, 200);
  return data.documents.map((d) => d.title).sort();
}

describe("the account when the service fails halfway", () => {
  test("an upload whose state send fails leaves no copy of that document; again, it makes one", async () => {
    for (const [title, text] of [
      ["Notes", "Stocks and flows."],
      ["Lake trip", "Two days."],
      ["Budget", "Travel went down."],
      ["Letter", "Dear Ann,"],
    ]) {
      await seed(title, text);
    }
    await clickOn('//aside//a[normalize-space()="Sign in"]');
    await shows(
      "the sign-in page",
      `return document.querySelector('h1')?.textContent === 'Welcome back'`,
    );
    // The first state send goes through as usual, the second one fails.
    await fake.script("POST", "/api/docs-hub/documents/*/sync", { times: 1 });
    await fake.script("POST", "/api/docs-hub/documents/*/sync", {
      status: 500,
      times: 1,
      body: JSON.stringify({ error: { code: "BOOM", message: "Boom" } }),
    });
    await typeInto('//input[@id="email"]', ann.email);
    await typeInto('//input[@id="password"]', ann.password);
    await clickOn('//button[@type="submit"]');
    await dialogShows("Upload documents from this computer?");
    await clickOn(inDialog(button("Upload 4 documents")));
    await until(
      "the end of the upload",
      async () => (await dialogTitle()) === "Upload finished",
      2 * WAIT_LIMIT_MS,
    );
    const summary = await dialogText();
    assert.match(summary, /3 documents were uploaded to your account\./);
    assert.match(summary, /1 couldn't be uploaded\./);
    await screenshot(session, env, path.join(artifacts, "upload-half-failed.png"));

    const syncs = (await fake.requests()).filter((r) => r.path.endsWith("/sync"));
    assert.equal(syncs.length, 4);
    const failedCopy = syncs[1].path.split("/")[4];
    // The copy that was made before the failure is gone again: trashed, then deleted.
    const asked = (await fake.requests()).map((r) => `${r.method} ${r.path}`);
    assert.ok(asked.includes(`POST /api/docs-hub/documents/${failedCopy}/trash`), asked.join("\n"));
    assert.ok(asked.includes(`DELETE /api/docs-hub/documents/${failedCopy}`), asked.join("\n"));
    const afterFirst = await accountTitles();
    assert.equal(afterFirst.length, 3);
    assert.equal(new Set(afterFirst).size, 3);

    await clickOn(inDialog(button("OK")));
    await shows("the dialog gone", `return !document.querySelector('[role=dialog]')`);
    await clickOn(button("Upload 1 to account"));
    await dialogShows("Upload documents from this computer?");
    await clickOn(inDialog(button("Upload 1 document")));
    await until(
      "the end of the second upload",
      async () => (await dialogTitle()) === "Upload finished",
      2 * WAIT_LIMIT_MS,
    );
    assert.match(await dialogText(), /1 document was uploaded to your account\./);
    assert.deepEqual(await accountTitles(), ["Budget", "Lake trip", "Letter", "Notes"]);
    await clickOn(inDialog(button("OK")));
    await shows("the dialog gone", `return !document.querySelector('[role=dialog]')`);
  });

  test("an assistant turn whose token refresh gets a server error keeps the user signed in", async () => {
    const created = await cloudApi(session, "POST", "documents", {
      title: "Fox report",
    });
    assert.equal(created.status, 201);
    await openDocument(session, created.data.id);
    const chatShown = () =>
      session.execute('return !!document.querySelector("#docs-assistant textarea")');
    await until("the editor", () =>
      session.execute('return !!document.querySelector(".ProseMirror")'),
    );
    if (!(await chatShown())) await clickOn(button("Open assistant"));
    await until("the chat", chatShown);

    // The access token has expired, and every refresh meets a server error until the turn has
    // ended: the page's own calls (its sync, the comments) may meet the expired token first, and
    // a refresh that worked for them would let the turn retry with a new token. So the refresh
    // fails before the token expires, or one of those calls could renew it in between.
    await fake.clearRequests();
    await fake.script("POST", "/auth/refresh", {
      status: 503,
      body: JSON.stringify({ error: { code: "UNAVAILABLE" } }),
    });
    await fake.revokeAccessTokens();
    const box = '//*[@id="docs-assistant"]//textarea';
    await session.command("POST", `/element/${await element(box)}/value`, {
      text: "search budget" + ENTER,
    });
    await until("the turn to end", () =>
      session.execute('return !!document.querySelector("#docs-assistant button[type=submit]")'),
    );
    await until("the failed refresh", async () =>
      (await fake.requests()).some((r) => r.path === "/auth/refresh"),
    );
    // Still signed in: on the document, with the chat, and the service was not told to end
    // the session.
    assert.equal(await session.execute("return location.hash"), `#/d/${created.data.id}`);
    assert.ok(await session.execute('return !!document.querySelector("#docs-assistant textarea")'));
    let asked = await fake.requests();
    assert.equal(asked.filter((r) => r.path === "/auth/logout").length, 0);
    assert.equal(asked.filter((r) => r.path === TURN).length, 1);

    // The next turn refreshes with the same refresh token and gets its answer.
    await fake.clearScripts();
    await session.command("POST", `/element/${await element(box)}/value`, {
      text: "search budget" + ENTER,
    });
    await until("the streamed answer", async () =>
      (
        await session.execute(`
            const answers = document.querySelectorAll(
                '#docs-assistant [data-message-role=assistant]');
            return answers[answers.length - 1]?.innerText ?? '';`)
      ).includes("Here is what I found."),
    );
    asked = await fake.requests();
    const refreshes = asked
      .filter((r) => r.path === "/auth/refresh")
      .map((r) => JSON.parse(r.body).refreshToken);
    assert.ok(refreshes.length >= 2, `refreshes: ${refreshes}`);
    assert.equal(refreshes[1], refreshes[0]);
    assert.equal(asked.filter((r) => r.path === "/auth/logout").length, 0);
  });

  test("signing out while the service never answers the notice ends the session at once", async () => {
    await fake.clearRequests();
    await fake.script("POST", "/auth/logout", { delayMs: 60000, times: 1 });
    // Posted without waiting for its answer, which comes only after the notice's time limit.
    await session.execute(`window.webkit.messageHandlers.qv.postMessage(JSON.stringify(
        {id: 'e2e-sign-out', cmd: 'auth_logout', args: {}, key: window.__qvKey}))`);
    await until("the notice to reach the service", async () =>
      (await fake.requests()).some((r) => r.path === "/auth/logout"),
    );
    // While the notice hangs, a start would find no session: the refresh token is gone.
    const restored = await invoke(session, "auth_restore");
    assert.equal(restored.kind, "resolve");
    const answer =
      typeof restored.payload === "string" ? JSON.parse(restored.payload) : restored.payload;
    assert.deepEqual(answer, { status: "anonymous", user: null });
    assert.equal((await fake.requests()).filter((r) => r.path === "/auth/refresh").length, 0);
  });
});
