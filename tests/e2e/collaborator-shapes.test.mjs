// Content another client wrote to a document on this computer, in the real window, read back from
// the store after the user typed: shapes the editor's schema does not take (a paragraph inside a
// paragraph, a table inside a heading, text inside a rule, a code block with bold, node types it
// does not know...) keep every word, whether they were there when the document opened or arrived
// while it was open; and after an update whose attribute values run to 60,000 characters (one the
// store takes, whose repair once came to more than it takes), what the user types is stored, the
// save state never stuck at "Couldn't save".
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";

import { localApi } from "./lib/bridge.mjs";
import { editorText, openDocument, typeInEditor, writeAsPeer } from "./lib/editor.mjs";
import { startPage, until } from "./lib/page.mjs";
import { appEnv, startDriver, startXvfb } from "./lib/processes.mjs";
import { endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("collaborator-shapes");
let session;

before(async () => {
  const env = appEnv(home, await startXvfb());
  const driver = await startDriver(env);
  session = await startPage(driver, program);
  await session.setRect({ x: 0, y: 0, width: 1320, height: 860 });
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

const el = (name, attrs, ...children) => {
  const element = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attrs)) element.setAttribute(key, value);
  element.insert(0, children);
  return element;
};
const t = (text, marks) => {
  const node = new Y.XmlText();
  node.insert(0, text, marks);
  return node;
};
const p = (...children) => el("paragraph", {}, ...children);
const ul = (...children) => el("bulletList", {}, ...children);
const li = (...children) => el("listItem", {}, ...children);
const table = (...rows) => el("table", {}, ...rows);
const row = (...cells) => el("tableRow", {}, ...cells);
const cell = (...content) => el("tableCell", {}, ...content);

// Each shape with the marker words it holds (every marker is unique in the document).
function shapes(tag) {
  const m = (words) => `${tag} ${words}`;
  return [
    p(p(t(m("paragraph in paragraph")))),
    el("heading", { level: 2 }, table(row(cell(p(t(m("table in heading"))))))),
    table(p(t(m("paragraph in table"))), row(cell(p(t(m("cell beside it")))))),
    table(row(t(m("text in row")))),
    ul(li(t(m("item starting with text")))),
    ul(li(el("heading", { level: 3 }, t(m("item starting with heading"))))),
    ul(li(ul(li(p(t(m("item starting with list"))))))),
    ul(t(m("text in list")), li(p(t(m("valid item beside it"))))),
    ul(el("taskItem", { checked: true }, p(t(m("task in bullet list"))))),
    el("codeBlock", {}, t(m("bold code"), { bold: {} })),
    el("codeBlock", {}, t(m("linked code"), { link: { href: "https://example.com/" } })),
    el("horizontalRule", {}, t(m("text in rule"))),
    el("image", { src: "https://example.com/a.png" }, t(m("text in image"))),
    p(t(m("before break")), el("hardBreak", {}, t(m("text in break")))),
    el("iframe", {}, p(t(m("unknown node")))),
    p(t(m("unknown mark"), { sparkle: {} })),
  ];
}

// The marker words of the shapes, read from a document that holds them.
function markers(tag) {
  const doc = new Y.Doc();
  const fragment = doc.getXmlFragment("default");
  fragment.insert(0, shapes(tag));
  return [...fragment.toString().matchAll(new RegExp(`${tag} [a-z ]+`, "g"))].map(
    (found) => found[0],
  );
}

// The stored state's text as any client loading the document reads it.
async function storedXml(id) {
  const { state } = (await localApi(session, "GET", `documents/${id}/load`)).data;
  const doc = new Y.Doc();
  if (state) Y.applyUpdate(doc, Buffer.from(state, "base64"));
  return doc.getXmlFragment("default").toString();
}

// A change as another client sends it, to a document that may not be open.
async function sendAsPeer(id, write) {
  const load = (await localApi(session, "GET", `documents/${id}/load`)).data;
  const peer = new Y.Doc();
  if (load.state) Y.applyUpdate(peer, Buffer.from(load.state, "base64"));
  let update;
  peer.once("update", (bytes) => (update = bytes));
  peer.transact(() => write(peer.getXmlFragment("default")));
  return (
    await localApi(session, "POST", `documents/${id}/sync`, {
      after: load.seq,
      clientId: "peer",
      updates: [Buffer.from(update).toString("base64")],
    })
  ).status;
}

// Typed at the very start of the document, where no foreign content is.
async function typedAndStored(id, words) {
  await session.execute(
    `document.querySelector('.ProseMirror').editor.chain().focus('start').run()`,
  );
  await typeInEditor(session, words, { click: false });
  await until(`"${words}" stored`, async () => (await storedXml(id)).includes(words), 20_000);
}

describe("another client's content in shapes the editor's schema does not take", () => {
  test("keeps every word in the store, written before the document opened", async () => {
    const { id } = (await localApi(session, "POST", "documents", { title: "Foreign shapes" })).data;
    assert.equal(
      await sendAsPeer(id, (fragment) => fragment.insert(0, [...shapes("Early"), p(t("Valid"))])),
      200,
    );
    await openDocument(session, id);
    await until("the valid paragraph in the editor", async () =>
      (await editorText(session)).includes("Valid"),
    );
    await typedAndStored(id, "Own typing");
    const stored = await storedXml(id);
    assert.equal(markers("Early").length, 19);
    const lost = markers("Early").filter((marker) => !stored.includes(marker));
    assert.deepEqual(lost, []);
    const shown = await editorText(session);
    assert.deepEqual(
      markers("Early").filter((marker) => !shown.includes(marker)),
      [],
    );
  });

  test("keeps every word in the store, arriving while the document is open", async () => {
    const { id } = (await localApi(session, "POST", "documents", { title: "Live shapes" })).data;
    await openDocument(session, id);
    await typedAndStored(id, "First words");
    assert.equal(
      await writeAsPeer(session, id, (fragment) =>
        fragment.insert(fragment.length, [...shapes("Live"), p(t("Valid"))]),
      ),
      200,
    );
    await until("the valid paragraph in the editor", async () =>
      (await editorText(session)).includes("Valid"),
    );
    await typedAndStored(id, "More words ");
    const stored = await storedXml(id);
    assert.deepEqual(
      markers("Live").filter((marker) => !stored.includes(marker)),
      [],
    );
  });
});

describe("another client's update with attribute values of 60,000 characters", () => {
  test("leaves what the user types stored, the save state never stuck", async () => {
    const { id } = (await localApi(session, "POST", "documents", { title: "Long values" })).data;
    await openDocument(session, id);
    await typedAndStored(id, "Own words");
    const long = "x".repeat(60_000);
    assert.equal(
      await writeAsPeer(session, id, (fragment) =>
        fragment.insert(fragment.length, [
          el("paragraph", { textAlign: long }, t("Aligned words")),
          ...[1, 2, 3, 4, 5].map((n) =>
            p(
              t(`Linked words ${n}`, {
                link: { href: `https://example.com/${long}`, title: long },
              }),
            ),
          ),
          el("image", { src: `http://example.com/${long}`, alt: long, title: long }),
        ]),
      ),
      200,
    );
    await until("the long values in the editor", async () =>
      (await editorText(session)).includes("Linked words 5"),
    );
    await typedAndStored(id, "Then typed ");
    assert.ok((await editorText(session)).startsWith("Then typed Own words"));
    assert.ok(!(await session.execute("return document.body.innerText")).includes("Couldn't save"));
  });
});
