// The version history and the comments in the real window. A document of this computer: its
// current state is named, edited, and the named version restored (the state before it kept as a
// version of its own), which a restart still shows. An account document on the service fake: a
// comment made from a selection reaches the service with its quote and anchor, its mark is
// drawn and stays on its words while text is typed before them, and a reply and resolve follow.
// A restore whose first save the service refuses goes no further and loses nothing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { startFakeAndDriver } from "./lib/account.mjs";
import { cloudApi, signIn as signInAs } from "./lib/cloud.mjs";
import { localApi } from "./lib/bridge.mjs";
import { closeLikeTheUser } from "./lib/closing.mjs";
import { editorText, openDocument } from "./lib/editor.mjs";
import { ALT, CONTROL, END } from "./lib/keys.mjs";
import { screenshot, startPage as startOn, until } from "./lib/page.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("versions");
const ann = { email: "ann@example.com", password: "correct horse", name: "Ann Writer" };
let env;
let driver;
let fake;

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [ann]));
});

after(() => endRun(home));

const startPage = () => startOn(driver, program);

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const refOf = (element) => element[ELEMENT] ?? Object.values(element)[0];

// The first button inside `within` (a selector) whose accessible name is `name`, once there is
// one; answers its element reference.
async function button(session, name, within = "body") {
  const element = await until(`the button "${name}"`, () =>
    session.execute(
      `
    const [name, within] = arguments;
    const root = document.querySelector(within);
    if (!root) return null;
    return [...root.querySelectorAll('button')].find((b) =>
        (b.getAttribute('aria-label') ?? b.textContent.trim()) === name && !b.disabled) ?? null;`,
      name,
      within,
    ),
  );
  return refOf(element);
}

const click = async (session, ref) => session.command("POST", `/element/${ref}/click`, {});
const press = async (session, name, within) => click(session, await button(session, name, within));

async function typeInto(session, selector, text) {
  const ref = refOf(
    await until(selector, () =>
      session.execute("return document.querySelector(arguments[0])", selector),
    ),
  );
  await session.command("POST", `/element/${ref}/value`, { text });
}

// Keys pressed together, as the keyboard sends them to whatever has the focus.
async function chord(session, ...keys) {
  const down = keys.map((value) => ({ type: "keyDown", value }));
  const up = [...keys].reverse().map((value) => ({ type: "keyUp", value }));
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keys", actions: [...down, ...up] }],
  });
  await session.command("DELETE", "/actions");
}

// Puts the caret (or, with `words`, a selection of them) where the text first holds `at`.
function placeCaret(session, at, { select = false } = {}) {
  return session.execute(
    `
    const [at, select] = arguments;
    const editor = document.querySelector('.ProseMirror').editor;
    let from = null;
    editor.state.doc.descendants((node, pos) => {
      if (from !== null) return false;
      if (node.isText && node.text.includes(at)) from = pos + node.text.indexOf(at);
    });
    editor.chain().focus().setTextSelection(select ? {from, to: from + at.length} : from).run();
    return from;`,
    at,
    select,
  );
}

// Under load the screen shows what the page drew a moment later than the page reports it drawn
// (the layer over the page, the last typed letters): the picture waits a little longer.
async function settledScreenshot(session, name) {
  await new Promise((r) => setTimeout(r, 1500));
  await screenshot(session, env, path.join(artifacts, name));
}

const toastShown = (session, text) =>
  until(`the toast "${text}"`, () =>
    session.execute(
      `return [...document.querySelectorAll('[aria-live=polite] > div')]
        .some((t) => t.textContent === arguments[0])`,
      text,
    ),
  );

const historyEntries = (session) =>
  session.execute(`
  const list = document.querySelector('[role=dialog] aside');
  return list ? [...list.querySelectorAll('li > button:first-child span:first-child')]
      .map((s) => s.textContent) : [];`);

const previewText = (session) =>
  session.execute(
    `return document.querySelector('[aria-label="Version preview"]')?.innerText.trim()`,
  );

async function selectVersion(session, title) {
  const ref = refOf(
    await until(`the version "${title}"`, () =>
      session.execute(
        `
    return [...document.querySelectorAll('[role=dialog] aside li > button:first-child')]
        .find((b) => b.querySelector('span').textContent === arguments[0]) ?? null;`,
        title,
      ),
    ),
  );
  await click(session, ref);
}

// A document call as the page sends it: to the store for "loc_" documents, else to the account.
async function documentApi(session, method, apiPath, body = null) {
  if (apiPath.startsWith("documents/loc_") || (apiPath === "documents" && !signedIn)) {
    return localApi(session, method, apiPath, body);
  }
  return cloudApi(session, method, apiPath, body);
}

let signedIn = false;
async function signIn(session) {
  await signInAs(session, ann);
  signedIn = true;
}

const editorBody = async (session) =>
  refOf(await session.execute('return document.querySelector(".ProseMirror")'));

async function historyCase({ account, screenshotName }) {
  let session = await startPage();
  let id;
  try {
    if (account) await signIn(session);
    const created = await documentApi(session, "POST", "documents", { title: "Grant proposal" });
    assert.equal(created.status, 201);
    id = created.data.id;
    assert.equal(id.startsWith("loc_"), !account);
    await openDocument(session, id);
    await click(session, await editorBody(session));
    await session.command("POST", `/element/${await editorBody(session)}/value`, {
      text: "The approved plan",
    });
    await until("the typed text", async () => (await editorText(session)) === "The approved plan");

    await press(session, "Version history");
    await until(
      "the history panel",
      async () => (await historyEntries(session))[0] === "Current version",
    );
    await press(session, "Name current version", "[role=dialog]");
    await typeInto(session, '[role=dialog] input[aria-label="Version name"]', "  Approved  ");
    await press(session, "Save", "[role=dialog]");
    await toastShown(session, "Named the current version.");
    await until("the named version in the list", async () =>
      (await historyEntries(session)).includes("Approved"),
    );
    await selectVersion(session, "Approved");
    await until("its preview", async () => (await previewText(session)) === "The approved plan");
    if (screenshotName) {
      await settledScreenshot(session, screenshotName);
    }
    await press(session, "Back to editor");

    await placeCaret(session, "plan");
    await chord(session, END);
    await session.command("POST", `/element/${await editorBody(session)}/value`, {
      text: " with late changes",
    });
    await until(
      "the edit",
      async () => (await editorText(session)) === "The approved plan with late changes",
    );

    await press(session, "Version history");
    await selectVersion(session, "Approved");
    await until(
      "the named version loaded",
      async () => (await previewText(session)) === "The approved plan",
    );
    await press(session, "Restore this version");
    await toastShown(session, "Restored this version.");
    assert.equal(await session.execute('return document.querySelector("[role=dialog]")'), null);
    assert.equal(await editorText(session), "The approved plan");

    const versions = await documentApi(session, "GET", `documents/${id}/versions`);
    const names = versions.data.versions.map((v) => v.name);
    assert.ok(names.includes("Before restore (Approved)"), JSON.stringify(names));
    const kept = versions.data.versions.find((v) => v.name === "Before restore (Approved)");
    const keptDetail = await documentApi(session, "GET", `documents/${id}/versions/${kept.id}`);
    assert.equal(keptDetail.data.plainText, "The approved plan with late changes");

    await press(session, "Version history");
    await until("the kept state in the list", async () =>
      (await historyEntries(session)).includes("Before restore (Approved)"),
    );
    await selectVersion(session, "Before restore (Approved)");
    await until(
      "the kept state shown",
      async () => (await previewText(session)) === "The approved plan with late changes",
    );
    await press(session, "Back to editor");
    await closeLikeTheUser(env);
  } finally {
    await session.end();
  }

  session = await startPage();
  try {
    if (account) await signIn(session);
    await openDocument(session, id);
    await until(
      "the restored text after a restart",
      async () => (await editorText(session)) === "The approved plan",
    );
  } finally {
    await session.end();
  }
}

describe("the version history", () => {
  test(
    "of a document on this computer: naming, editing and restoring keep both states, and a " +
      "restart shows the restored one",
    () => historyCase({ account: false, screenshotName: "version-history.png" }),
  );

  test("of an account document: the same against the service, reopened from its merged log", () =>
    historyCase({ account: true }));
});

describe("a restore whose first save fails", () => {
  test(
    "of an account document: an error, the history still open, the latest words kept; " +
      "then restored with them stored",
    async () => {
      const session = await startPage();
      try {
        await signIn(session);
        const { id } = (await documentApi(session, "POST", "documents", { title: "Budget memo" }))
          .data;
        await openDocument(session, id);
        await click(session, await editorBody(session));
        await session.command("POST", `/element/${await editorBody(session)}/value`, {
          text: "First draft",
        });
        await until(
          "the first draft stored",
          async () =>
            (await documentApi(session, "GET", `documents/${id}`)).data.excerpt === "First draft",
        );
        assert.equal(
          (await documentApi(session, "POST", `documents/${id}/versions`, { name: "V1" })).status,
          201,
        );

        // From now on the service takes no snapshot: the words typed next are only in the editor
        // (and its edit log), not in what a version is made from.
        await fake.script("POST", `/api/docs-hub/documents/${id}/snapshot`, {
          status: 503,
          body: '{"error":{"code":"UNAVAILABLE","message":"Try later"}}',
        });
        await placeCaret(session, "draft");
        await chord(session, END);
        await session.command("POST", `/element/${await editorBody(session)}/value`, {
          text: " with late words",
        });
        const latest = "First draft with late words";
        await until("the late words", async () => (await editorText(session)) === latest);

        await press(session, "Version history");
        await selectVersion(session, "V1");
        await until("V1 loaded", async () => (await previewText(session)) === "First draft");
        await press(session, "Restore this version");
        await toastShown(
          session,
          "The service is temporarily unavailable. Please try again shortly.",
        );
        assert.notEqual(
          await session.execute('return document.querySelector("[role=dialog]")'),
          null,
        );
        const names = async () =>
          (await documentApi(session, "GET", `documents/${id}/versions`)).data.versions.map(
            (v) => v.name,
          );
        assert.deepEqual(await names(), ["V1"]);
        await press(session, "Back to editor");
        assert.equal(await editorText(session), latest);

        // With the service taking snapshots again, the restore keeps the late words first.
        await fake.clearScripts();
        await press(session, "Version history");
        await selectVersion(session, "V1");
        await until("V1 loaded again", async () => (await previewText(session)) === "First draft");
        await press(session, "Restore this version");
        await toastShown(session, "Restored this version.");
        assert.equal(await editorText(session), "First draft");
        const kept = (
          await documentApi(session, "GET", `documents/${id}/versions`)
        ).data.versions.find((v) => v.name === "Before restore (V1)");
        assert.ok(kept, JSON.stringify(await names()));
        const keptDetail = await documentApi(session, "GET", `documents/${id}/versions/${kept.id}`);
        assert.equal(keptDetail.data.plainText, latest);
      } finally {
        await fake.clearScripts();
        await session.end();
      }
    },
  );
});

describe("comments on an account document", () => {
  // What the service holds, asked as the signed-in user would.
  async function serviceComments(docId) {
    const login = await fetch(`${fake.url}/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: ann.email, password: ann.password }),
    }).then((r) => r.json());
    const answer = await fetch(`${fake.url}/api/docs-hub/documents/${docId}/comments`, {
      headers: { Authorization: `Bearer ${login.accessToken}` },
    });
    return (await answer.json()).comments;
  }

  const marks = (session) =>
    session.execute(
      `return [...document.querySelectorAll('.ProseMirror .doc-comment-mark')].map((m) => m.textContent)`,
    );

  test("a comment on a selection is anchored, marked, replied to and resolved", async () => {
    const session = await startPage();
    try {
      await signIn(session);
      const created = await documentApi(session, "POST", "documents", { title: "Shared notes" });
      assert.equal(created.status, 201);
      const docId = created.data.id;

      await openDocument(session, docId);
      const body = await editorBody(session);
      await click(session, body);
      await session.command("POST", `/element/${body}/value`, {
        text: "The quick brown fox jumps",
      });
      await until(
        "the typed text",
        async () => (await editorText(session)) === "The quick brown fox jumps",
      );

      await placeCaret(session, "brown fox", { select: true });
      // The button beside the selection stands on the selection's line, at the sheet's right edge.
      const place = await until("the add-comment button beside the selection", () =>
        session.execute(`
        const button = document.querySelector('.print-page button[aria-label="Add comment"]');
        if (!button) return null;
        const range = window.getSelection().getRangeAt(0).getBoundingClientRect();
        const box = button.getBoundingClientRect();
        const sheet = document.querySelector('.print-page').getBoundingClientRect();
        return {dy: Math.abs(box.top + 6 - range.top), right: sheet.right - box.right};`),
      );
      assert.ok(place.dy <= 12, `the button stands ${place.dy} px off the selection's line`);
      assert.ok(
        place.right >= 0 && place.right <= 16,
        `the button is ${place.right} px from the edge`,
      );
      await chord(session, CONTROL, ALT, "m");
      await typeInto(session, 'aside textarea[aria-label="Add a comment"]', "Which fox?");
      await press(session, "Comment", "aside");

      const [thread] = await until("the thread at the service", async () => {
        const list = await serviceComments(docId);
        return list.length === 1 ? list : null;
      });
      assert.equal(thread.content, "Which fox?");
      assert.equal(thread.quote, "brown fox");
      assert.equal(typeof thread.anchor.from, "object");
      assert.equal(typeof thread.anchor.to, "object");
      assert.ok("assoc" in thread.anchor.from && "item" in thread.anchor.from);
      await until(
        "the mark on the words",
        async () => JSON.stringify(await marks(session)) === '["brown fox"]',
      );

      await press(session, "Reply", "[role=group]");
      await typeInto(session, '[role=group] textarea[aria-label="Reply"]', "The red one.");
      await press(session, "Reply", "[role=group]");
      await until(
        "the reply at the service",
        async () =>
          (await serviceComments(docId))[0].replies.map((r) => r.content).join() === "The red one.",
      );
      await until("the reply in the card", () =>
        session.execute(
          `return document.querySelector('[role=group]').textContent.includes('The red one.')`,
        ),
      );

      await placeCaret(session, "The quick");
      await session.command("POST", `/element/${body}/value`, { text: "Look: " });
      await until(
        "the text typed before the anchor",
        async () => (await editorText(session)) === "Look: The quick brown fox jumps",
      );
      assert.deepEqual(await marks(session), ["brown fox"]);
      await settledScreenshot(session, "comments-panel.png");

      await press(session, "Resolve", "[role=group]");
      await toastShown(session, "Comment resolved.");
      const [resolved] = await serviceComments(docId);
      assert.ok(resolved.resolvedAt);
      assert.equal(resolved.resolvedBy.name, ann.name);
      await until(
        "the mark gone with the resolved thread",
        async () => (await marks(session)).length === 0,
      );
    } finally {
      await session.end();
    }
  });
});
