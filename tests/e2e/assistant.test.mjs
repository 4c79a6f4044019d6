// The assistant in the real window against the account service fake: signed out it asks to sign
// in, and the sign-in page leads back to the chat; beside an open account document a turn carries
// the document, the answer streams in, an edit it proposes lands in the document as one undo
// step, Stop ends an open answer at once and closes the service's connection, and a document of
// this computer is never sent. An edit with foreign attributes lands with the editor's own values
// only, one nested thousands of levels deep is refused with nothing kept, and closing the panel
// mid-answer keeps the turn as stopped.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";

import { startFakeAndDriver } from "./lib/account.mjs";
import { cloudApi } from "./lib/cloud.mjs";
import { drawnContent } from "./lib/content.mjs";
import { invoke, localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { editorText, openDocument } from "./lib/editor.mjs";
import { CONTROL, ENTER } from "./lib/keys.mjs";
import { screenshot, startPage as startOn, until } from "./lib/page.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const TURN = "/api/service-chat/docs/turn";
const user = { email: "writer@example.com", password: "correct horse", name: "Wren Writer" };

const home = testHome("assistant");
let env;
let driver;
let fake;
let session;

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [user]));
  session = await startOn(driver, program);
});

after(async () => {
  await session?.end();
  endRun(home);
});

const { element, clickOn, typeInto } = driving(() => session);
const EDITOR = '//*[contains(@class, "ProseMirror")]';
const MESSAGE_BOX = '//*[@id="docs-assistant"]//textarea';

// Keys sent to the element as typed, after what it already holds.
async function keysTo(xpath, text) {
  await session.command("POST", `/element/${await element(xpath)}/value`, { text });
}

const panelText = () =>
  session.execute('return document.getElementById("docs-assistant")?.innerText ?? ""');

// The last assistant answer as shown.
const answerText = () =>
  session.execute(`
    const answers = document.querySelectorAll('#docs-assistant [data-message-role=assistant]');
    return answers[answers.length - 1]?.innerText ?? '';`);

async function ask(text) {
  await keysTo(MESSAGE_BOX, text + ENTER);
}

// The bodies of the turns the fake received, oldest first.
async function turnBodies() {
  const requests = await fake.requests();
  return requests
    .filter((r) => r.method === "POST" && r.path === TURN)
    .map((r) => JSON.parse(r.body));
}

async function waitUntilIdle() {
  await until("the answer to end", () =>
    session.execute('return !!document.querySelector("#docs-assistant button[type=submit]")'),
  );
}

describe("the assistant on an account document", () => {
  let id;

  test("signed out it asks to sign in; signing in from it opens the chat", async () => {
    await clickOn(button("AI assistant (sign in required)"));
    await until("the locked view", async () =>
      (await panelText()).includes("AI needs a Quorvane account"),
    );
    assert.equal(
      await session.execute('return !!document.querySelector("#docs-assistant textarea")'),
      false,
    );
    await screenshot(session, env, path.join(artifacts, "assistant-locked.png"));
    await clickOn(`//*[@id="docs-assistant"]${button("Sign in")}`);
    await until("the sign-in page", async () =>
      (await session.execute("return location.hash")).startsWith("#/signin"),
    );
    // No assistant on the sign-in page, though it is still stored as open.
    assert.equal(
      await session.execute(
        'return !!document.getElementById("docs-assistant") || ' +
          '!!document.querySelector("button[aria-controls=docs-assistant]")',
      ),
      false,
    );
    await typeInto('//input[@id="email"]', user.email);
    await typeInto('//input[@id="password"]', user.password);
    await clickOn('//button[@type="submit"]');
    await until("the chat", () =>
      session.execute('return !!document.querySelector("#docs-assistant textarea")'),
    );
    assert.equal(await session.execute("return location.hash"), "#/");
  });

  test("a turn carries the open document and the answer streams in", async () => {
    const created = await invoke(session, "cloud_api", {
      method: "POST",
      path: "/api/docs-hub/documents",
      body: { title: "Fox report" },
    });
    assert.equal(created.kind, "resolve");
    assert.equal(created.payload.status, 201);
    id = created.payload.data.id;
    await openDocument(session, id);
    await keysTo(EDITOR, "The quick brown fox jumps.");
    await until(
      "the typed text",
      async () => (await editorText(session)) === "The quick brown fox jumps.",
    );

    // Still open from the home page, now beside the document.
    await until("the panel", async () => (await panelText()).includes("Assistant · Fox report"));
    await fake.clearRequests();
    await ask("search budget");
    await until("the streamed answer", async () =>
      (await answerText()).includes("Here is what I found."),
    );
    const shown = await answerText();
    assert.match(shown, /Looking for "budget"\./);
    assert.match(shown, /Searching documents\s*Done/);
    assert.match(shown, /Budget 2026/);
    await waitUntilIdle();

    const [body] = await turnBodies();
    assert.deepEqual(body.messages, [{ role: "user", content: "search budget" }]);
    assert.equal(body.locale, "en");
    assert.equal(body.context.resourceId, id);
    assert.equal(body.context.path, `/d/${id}`);
    const editor = body.context.client.docsEditor;
    assert.equal(editor.documentId, id);
    assert.equal(editor.editable, true);
    assert.equal(editor.markdown, "The quick brown fox jumps.");
    assert.equal(editor.text, "The quick brown fox jumps.");
    assert.equal(editor.truncated, false);
    assert.equal(editor.selection, "");
  });

  test("an edit the answer carries replaces the word, and Ctrl+Z brings it back", async () => {
    await ask("replace the word brown with red");
    await until("the edit", async () => (await editorText(session)) === "The quick red fox jumps.");
    await until("the tool shown done", async () =>
      /Editing the document\s*Done/.test(await answerText()),
    );
    await waitUntilIdle();
    await clickOn(EDITOR);
    await keysTo(EDITOR, `${CONTROL}z${CONTROL}`);
    await until(
      "the undo",
      async () => (await editorText(session)) === "The quick brown fox jumps.",
    );
  });

  test("an edit of text no longer there fails with its reason and changes nothing", async () => {
    await ask("replace the word purple with green");
    await until("the failed tool", async () =>
      (await answerText()).includes("The text to change is no longer in the document."),
    );
    assert.equal(await editorText(session), "The quick brown fox jumps.");
    await waitUntilIdle();
  });

  test("Stop ends an open answer at once and the service sees its connection closed", async () => {
    const before = await fake.streams();
    await ask("keep talking");
    await until("the first words", async () =>
      (await answerText()).includes("Let me think about that at length"),
    );
    // The second piece ("…") comes 120 ms after the first: the picture shows the answer arriving.
    await until("the second piece", async () => (await answerText()).includes("length…"));
    await screenshot(session, env, path.join(artifacts, "assistant-mid-answer.png"), {
      dark: true,
    });
    // The service sends nothing more and never ends this answer by itself (it stays open until the
    // client goes, or a release, which is never sent): only Stop can end it.
    assert.deepEqual(await fake.streams(), { ...before, open: before.open + 1 });
    await clickOn(`//*[@id="docs-assistant"]${button("Stop")}`);
    await until('"Stopped"', async () => (await answerText()).includes("Stopped"));
    await until(
      "the service to see the connection closed",
      async () => (await fake.streams()).closedByClient > before.closedByClient,
    );
    assert.deepEqual(await fake.streams(), { open: 0, closedByClient: before.closedByClient + 1 });
  });

  // An answer the fake sends as scripted: one tool call of the open document's edit, its result
  // carrying the operations (JSON text: nodes nested deeper than this side's JSON writer goes are
  // written by hand), then the end.
  async function scriptEdit(opsJson) {
    const frame = (json) => ({ bytes: `data: ${json}\n\n` });
    const action = `{"type":"docs.edit","documentId":${JSON.stringify(id)},"ops":${opsJson}}`;
    await fake.script("POST", TURN, {
      times: 1,
      contentType: "text/event-stream",
      pieces: [
        frame(
          JSON.stringify({
            type: "tool_call",
            id: "edit-9",
            name: "docs.edit",
            label: "Editing the document",
          }),
        ),
        frame(
          `{"type":"tool_result","id":"edit-9","name":"docs.edit","ok":true,` +
            `"clientAction":${action}}`,
        ),
        frame('{"type":"done"}'),
      ],
    });
  }

  // The content as the editor holds it, and as the page's shared document and the service hold it.
  async function everyCopy() {
    const page = await session.execute(`
      const editor = document.querySelector('.ProseMirror').editor;
      const shared = editor.extensionManager.extensions.find((e) => e.name === 'collaboration');
      return {json: editor.getJSON(), shared: shared.options.fragment.toString()};`);
    const load = await cloudApi(session, "GET", `documents/${id}/load`);
    const stored = new Y.Doc();
    Y.applyUpdate(stored, Buffer.from(load.data.state, "base64"));
    return { ...page, stored: stored.getXmlFragment("default").toString() };
  }

  test("an edit with foreign attributes lands with only the values the editor writes", async () => {
    const COVER = "fixed inset-0 z-50 bg-brand";
    await scriptEdit(
      JSON.stringify([
        {
          kind: "insert",
          position: "end",
          blocks: [
            {
              type: "paragraph",
              content: [
                {
                  type: "text",
                  text: "Covering link",
                  marks: [
                    {
                      type: "link",
                      attrs: { href: "https://example.com/", class: COVER, target: "_self" },
                    },
                  ],
                },
              ],
            },
            {
              type: "codeBlock",
              attrs: { language: `x ${COVER}` },
              content: [{ type: "text", text: "code()" }],
            },
            {
              type: "heading",
              attrs: { level: 9 },
              content: [{ type: "text", text: "Level nine" }],
            },
          ],
        },
      ]),
    );
    await ask("edit with foreign attributes");
    await until("the edit", async () => (await editorText(session)).includes("Level nine"));
    await until("the tool shown done", async () =>
      /Editing the document\s*Done/.test(await answerText()),
    );
    await waitUntilIdle();
    assert.deepEqual(await drawnContent(session), { outside: [], foreignClasses: [] });
    const { json, shared } = await everyCopy();
    const [, linked, code, heading] = json.content;
    assert.deepEqual(linked.content[0].marks[0].attrs, {
      href: "https://example.com/",
      target: "_blank",
      rel: "noopener noreferrer nofollow",
      class: null,
      title: null,
    });
    assert.equal(code.attrs.language, null);
    assert.equal(heading.attrs.level, 4);
    assert.ok(!shared.includes("inset-0"), shared);
    await clickOn(EDITOR);
    await keysTo(EDITOR, `${CONTROL}z${CONTROL}`);
    await until(
      "the undo",
      async () => (await editorText(session)) === "The quick brown fox jumps.",
    );
  });

  test("an edit nested 2,500 levels deep is refused, and nothing of it is kept anywhere", async () => {
    const deep =
      '{"type":"blockquote","content":['.repeat(2500) +
      '{"type":"paragraph","content":[{"type":"text","text":"bottom"}]}' +
      "]}".repeat(2500);
    await scriptEdit(`[{"kind":"insert","position":"end","blocks":[${deep}]}]`);
    await ask("edit very deep");
    await until("the refusal", async () =>
      (await answerText()).includes("The change could not be applied. Nothing was changed."),
    );
    await waitUntilIdle();
    assert.equal(await editorText(session), "The quick brown fox jumps.");
    // The page's own copy, and what reached the service, agree with the editor.
    const { json, shared, stored } = await everyCopy();
    assert.equal(JSON.stringify(json).includes("blockquote"), false);
    assert.equal(shared.includes("blockquote"), false);
    assert.equal(stored.includes("blockquote"), false);
  });

  test("closing the panel during an answer keeps the question and the partial answer as stopped", async () => {
    await ask("keep talking, then close");
    await until("the first words", async () =>
      (await answerText()).includes("Let me think about that at length"),
    );
    await clickOn(`//*[@id="docs-assistant"]${button("Close assistant")}`);
    await until(
      "the panel gone",
      async () => !(await session.execute('return !!document.getElementById("docs-assistant")')),
    );
    await clickOn(button("Open assistant"));
    await until("the panel back", async () =>
      (await panelText()).includes("keep talking, then close"),
    );
    const shown = await answerText();
    assert.match(shown, /Let me think about that at length/);
    assert.match(shown, /Stopped/);
    await until(
      "the service to see the connection closed",
      async () => (await fake.streams()).open === 0,
    );
  });

  test("the status texts of refused turns", async () => {
    for (const [status, text] of [
      [402, "You do not have enough credits for this."],
      [429, "Too many messages in a short time."],
      [504, "The assistant took too long to answer."],
    ]) {
      await fake.script("POST", TURN, { status, body: '{"error":{"code":"X"}}', times: 1 });
      await ask(`status ${status}`);
      await until(`the ${status} text`, async () => (await answerText()).includes(text));
      await waitUntilIdle();
    }
    await fake.script("POST", TURN, {
      status: 200,
      body: '{"ok":true}',
      contentType: "application/json",
      times: 1,
    });
    await ask("a plain answer");
    await waitUntilIdle();
    // No events in it: no empty answer, but the generic error.
    assert.equal(
      await session.execute(`
      const answers = document.querySelectorAll('#docs-assistant [data-message-role=assistant]');
      return answers[answers.length - 1].querySelector('[role=alert]')?.textContent;`),
      "Something went wrong. Please try again.",
    );
    await ask("fail with TIMEOUT");
    await until("the error event text", async () =>
      (await answerText()).includes("The assistant took too long to answer."),
    );
    await waitUntilIdle();
  });

  test("a document of this computer sends no context", async () => {
    const created = await localApi(session, "POST", "documents", { title: "Private diary" });
    assert.equal(created.status, 201);
    await openDocument(session, created.data.id);
    await until("the local note", async () =>
      (await panelText()).includes("This document is only on this computer"),
    );
    assert.ok(!(await panelText()).includes("Assistant · Private diary"));
    await fake.clearRequests();
    await ask("hello there");
    await until("the answer", async () =>
      (await answerText()).includes("Hello from the assistant."),
    );
    const [body] = await turnBodies();
    assert.deepEqual(body.context, { path: `/d/${created.data.id}` });
    await screenshot(session, env, path.join(artifacts, "assistant-local-document.png"));
  });

  test("a turn the service refuses as unauthorized signs the page out onto the sign-in page", async () => {
    // Both tries: the native side refreshes the session after the first and asks again.
    await fake.script("POST", TURN, {
      status: 401,
      body: '{"error":{"code":"UNAUTHORIZED"}}',
      times: 2,
    });
    await ask("are you there");
    await until("the sign-in page", async () =>
      (await session.execute("return location.hash")).startsWith("#/signin?redirect="),
    );
    // It stays there: the page is signed out, so the sign-in page does not send it back.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.match(await session.execute("return location.hash"), /^#\/signin\?redirect=/);
    assert.equal(
      await session.execute('return !!document.getElementById("docs-assistant")'),
      false,
    );
    const stored = await session.execute('return sessionStorage.getItem("service-chat:docs")');
    assert.match(stored, /"error":"error.unauthorized"/);
  });
});
