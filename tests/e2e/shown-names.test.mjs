// Names and titles from outside as the real window draws them: collaborators whose names begin
// with a right-to-left override and carry control characters (the status bar, the presence
// circles), a comment author named alike with a script address for a picture, and local titles
// with controls, an override and nothing visible at all in the upload offer, the plan limit and
// the upload's result. Each is shown cleaned, in its own isolate, in the order it is written;
// pictures in both themes at the smallest and the default window size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";
import { Awareness, encodeAwarenessUpdate } from "../../web/node_modules/y-protocols/awareness.js";

import { startFakeAndDriver } from "./lib/account.mjs";
import { cloudApi, signIn } from "./lib/cloud.mjs";
import { button, driving } from "./lib/driving.mjs";
import { sql } from "./lib/closing.mjs";
import { openDocument, seedLocalDocument, typeInEditor } from "./lib/editor.mjs";
import { picturesAtBothSizes, startPage, until } from "./lib/page.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("shown-names");
const database = path.join(home, "data", "ai.quorvane.docs", "docs.sqlite3");
const writer = { email: "writer@example.com", password: "correct horse", name: "Wren Writer" };
let env;
let driver;
let fake;
let session;
const { clickOn, shows } = driving(() => session);

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [writer]));
});

after(() => endRun(home));

async function withPage(body) {
  session = await startPage(driver, program);
  try {
    await session.setRect({ x: 0, y: 0, width: 1320, height: 860 });
    await body();
  } finally {
    await session.end();
  }
}

// Control characters and overrides that must not be drawn.
const DIRTY = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/;

// For every element the selector finds: its text, and whether its characters are laid out left
// to right in the order they are written (the first drawn left of the last), as the engine
// placed them.
const drawnInOrder = (selector) =>
  session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((element) => {
      const text = element.firstChild;
      const box = (at) => {
        const range = document.createRange();
        range.setStart(text, at);
        range.setEnd(text, at + 1);
        return range.getBoundingClientRect();
      };
      const length = text?.textContent.length ?? 0;
      return {
        text: element.textContent,
        inOrder: length < 2 || box(0).left < box(length - 1).left,
        left: element.getBoundingClientRect().left,
      };
    })`,
    selector,
  );

describe("collaborators and comment authors named with an override and controls", () => {
  test("are named cleaned, each in its own isolate, in the order they are written", () =>
    withPage(async () => {
      await signIn(session, writer);
      const { id } = (await cloudApi(session, "POST", "documents", { title: "Names" })).data;
      const names = ["\u202eAda\u0007 King", "Bob\u0085Smith\u009b", "Carol\u200b Jones"];
      const shown = ["Ada King", "Bob Smith", "Carol Jones"];
      const presence = names.map((name, i) => {
        const visitorDoc = new Y.Doc();
        const visitor = new Awareness(visitorDoc);
        visitor.setLocalStateField("user", { name, color: "#db2777" });
        const awareness = encodeAwarenessUpdate(visitor, [visitorDoc.clientID]);
        visitor.destroy();
        return { sessionId: `visitor-${i}`, awareness: Buffer.from(awareness).toString("base64") };
      });
      await fake.script("POST", `/api/docs-hub/documents/${id}/sync`, {
        status: 200,
        body: JSON.stringify({
          updates: [],
          seq: 0,
          reset: null,
          presence,
          title: "Names",
          role: "owner",
          trashed: false,
        }),
      });
      const author = {
        id: "usr_eve",
        name: "\u202eEve\u0007 Adams\u009b",
        email: "eve@example.com",
        profileImage: "javascript:alert(1)",
      };
      const when = "2026-01-01T09:00:00.000Z";
      await fake.script("GET", `/api/docs-hub/documents/${id}/comments`, {
        status: 200,
        body: JSON.stringify({
          comments: [
            {
              id: "cmt_1",
              anchor: null,
              quote: "Some words",
              author,
              content: "Looks right to me.",
              createdAt: when,
              updatedAt: when,
              isDeleted: false,
              isMine: false,
              resolvedAt: null,
              resolvedBy: null,
              replies: [],
            },
          ],
        }),
      });
      try {
        await openDocument(session, id);
        await typeInEditor(session, "Some words");
        await shows(
          "the collaborators in the status bar",
          `return document.querySelector('footer')?.textContent.includes('Editing with')`,
        );
        const bar = await session.execute(
          `return [...document.querySelectorAll('footer span')]
              .find((s) => s.textContent.startsWith('Editing with'))?.textContent`,
        );
        assert.equal(bar, `Editing with ${shown.join(", ")}`);
        const isolated = await drawnInOrder("footer bdi");
        assert.deepEqual(
          isolated.map(({ text }) => text),
          shown,
        );
        // Each name reads left to right, and they stand in the order they are listed.
        assert.ok(
          isolated.every(({ inOrder }) => inOrder),
          JSON.stringify(isolated),
        );
        const lefts = isolated.map(({ left }) => left);
        assert.deepEqual(
          lefts,
          [...lefts].sort((a, b) => a - b),
          JSON.stringify(isolated),
        );
        const circles = await session.execute(
          `return [...document.querySelectorAll('[role=group] [role=img]')]
              .map((c) => [c.getAttribute('title'), c.textContent])`,
        );
        assert.deepEqual(circles, [
          ["Ada King", "A"],
          ["Bob Smith", "B"],
          ["Carol Jones", "C"],
        ]);

        await clickOn(`//button[starts-with(@aria-label, "Comments")]`);
        await shows(
          "the comment",
          `return document.querySelector('aside')?.textContent.includes('Looks right to me.')`,
        );
        const card = await session.execute(
          `const aside = document.querySelector('aside');
            return {
              names: [...aside.querySelectorAll('bdi')].map((b) => b.textContent),
              pictures: [...aside.querySelectorAll('img')].map((i) => i.getAttribute('src')),
              text: aside.textContent,
            };`,
        );
        assert.deepEqual(card.names, ["Eve Adams"]);
        assert.deepEqual(card.pictures, [], "a script address is no picture");
        assert.ok(!DIRTY.test(card.text), JSON.stringify(card.text));
        await picturesAtBothSizes(session, env, artifacts, "shown-names-editor");
      } finally {
        await fake.clearScripts();
      }
    }));
});

describe("local titles with controls, an override and nothing visible", () => {
  test("are shown cleaned, in their own isolates, in the offer, the plan limit and the result", () =>
    withPage(async () => {
      const override = await seedLocalDocument(
        session,
        "\u202eQuarterly\u0007 budget\u009b",
        "Travel went down.",
      );
      const invisible = await seedLocalDocument(
        session,
        "\u200b\u2060\ufeff\u00ad\u3164",
        "Nothing to see in the title.",
      );
      // More automatic versions than the plan keeps, older than the first.
      for (const id of [override, invisible]) {
        for (let n = 1; n <= 3; n++) {
          await sql(
            database,
            `INSERT INTO versions (id, doc_id, name, is_auto, content_json, plain_text,
              word_count, created_at) VALUES ('ver_names_${id}_${n}', '${id}', NULL, 1,
              '{"type":"doc","content":[]}', 'Older text ${n}', 2, '2026-01-0${n}T09:00:00.000Z')`,
            env,
          );
        }
      }
      await fake.script("GET", "/api/docs-hub/me/limits", {
        status: 200,
        body: JSON.stringify({ tier: "free", effectiveMaxVersions: 2, maxVersions: 2 }),
      });
      try {
        await signIn(session, writer);
        const shown = ["Quarterly budget", "Untitled document"];
        const titles = async (title) => {
          await shows(
            `the dialog "${title}"`,
            `return document.querySelector('[role=dialog] h2')?.textContent === arguments[0]`,
            title,
          );
          const dialog = await session.execute(
            `const dialog = document.querySelector('[role=dialog]');
              return {
                titles: [...dialog.querySelectorAll('bdi')].map((b) => b.textContent),
                text: dialog.textContent,
              };`,
          );
          assert.ok(!DIRTY.test(dialog.text), JSON.stringify(dialog.text));
          const drawn = await drawnInOrder("[role=dialog] bdi");
          assert.ok(
            drawn.every(({ inOrder }) => inOrder),
            JSON.stringify(drawn),
          );
          return dialog.titles.toSorted();
        };

        await shows(
          "the sidebar's upload entry",
          `return [...document.querySelectorAll('button')]
              .some((b) => b.textContent.trim() === 'Upload 2 to account')`,
        );
        await clickOn(button("Upload 2 to account"));
        assert.deepEqual(await titles("Upload documents from this computer?"), shown);
        await picturesAtBothSizes(session, env, artifacts, "shown-names-upload-offer");
        await clickOn(`//*[@role="dialog"]${button("Upload 2 documents")}`);
        assert.deepEqual(await titles("Change your plan to keep every version"), shown);
        await picturesAtBothSizes(session, env, artifacts, "shown-names-upload-limit");
        await clickOn(`//*[@role="dialog"]${button("Upload only the newest 2 versions")}`);
        await until(
          "the end of the upload",
          async () =>
            (await session.execute(
              `return document.querySelector('[role=dialog] h2')?.textContent`,
            )) === "Upload finished",
        );
        assert.deepEqual(await titles("Upload finished"), shown);
        await picturesAtBothSizes(session, env, artifacts, "shown-names-upload-done");
      } finally {
        await fake.clearScripts();
      }
    }));
});
