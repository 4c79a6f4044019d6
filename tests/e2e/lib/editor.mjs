// The open document as the end-to-end cases reach it: opened through the page's address, typed
// into as the keyboard does, and its text as the editor holds it and as the store keeps it.
import * as Y from "../../../web/node_modules/yjs/dist/yjs.mjs";

import { localApi } from "./bridge.mjs";
import { until } from "./waiting.mjs";

// Answers once the document's own editor is there: the editor of a document open before stays on
// the screen for a moment after the address changes, and is marked so as not to be taken for it.
export async function openDocument(session, id, query = "") {
  await session.execute(
    `const open = document.querySelector(".ProseMirror");
    if (open) open.__left = true;
    location.hash = arguments[0];`,
    `#/d/${id}${query}`,
  );
  await until("the editor", () =>
    session.execute(`const view = document.querySelector(".ProseMirror");
      return !!view && !view.__left;`),
  );
}

export const editorText = (session) =>
  session.execute('return document.querySelector(".ProseMirror").editor.getText()');

// Types as the keyboard does; a click first puts the caret into the editor, while later keys go on
// from where the caret is.
export async function typeInEditor(session, text, { click = true } = {}) {
  const element = await session.command("POST", "/element", {
    using: "css selector",
    value: ".ProseMirror",
  });
  const ref = Object.values(element)[0];
  if (click) await session.command("POST", `/element/${ref}/click`, {});
  await session.command("POST", `/element/${ref}/value`, { text });
}

// The text of a stored state: its paragraphs' text, one after the other.
export function storedText(base64) {
  const doc = new Y.Doc();
  if (base64) Y.applyUpdate(doc, Buffer.from(base64, "base64"));
  return doc
    .getXmlFragment("default")
    .toArray()
    .map((block) =>
      block
        .toArray()
        .map((part) => part.toString())
        .join(""),
    )
    .join("");
}

// The document's text as the store holds it now (its whole log).
export const storedNow = async (session, id) =>
  storedText((await localApi(session, "GET", `documents/${id}/load`)).data.state);

// Another client's change to the open document `id`, made by `write(fragment)` on a copy of the
// stored state once the page's own typing is in the log, and sent through the document's sync
// route as that client would: answers the sync's status.
export async function writeAsPeer(session, id, write) {
  const load = await until("the typing in the log", async () => {
    const answer = (await localApi(session, "GET", `documents/${id}/load`)).data;
    return answer.seq > 0 ? answer : null;
  });
  const peer = new Y.Doc();
  Y.applyUpdate(peer, Buffer.from(load.state, "base64"));
  let update;
  peer.once("update", (bytes) => (update = bytes));
  peer.transact(() => write(peer.getXmlFragment("default")));
  const sent = await localApi(session, "POST", `documents/${id}/sync`, {
    after: load.seq,
    clientId: "peer",
    updates: [Buffer.from(update).toString("base64")],
  });
  return sent.status;
}

// A local document with a title and one paragraph of text, saved as the editor saves it (its first
// snapshot also makes its first automatic version); answers its id.
export async function seedLocalDocument(session, title, text) {
  const { data } = await localApi(session, "POST", "documents", { title });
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

// Types `text` as key presses wherever the focus is: unlike typeInEditor, also when the editor has
// just turned read-only, where keys are refused by the page rather than by the driver.
export async function typeAtFocus(session, text) {
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [...text].flatMap((value) => [
          { type: "keyDown", value },
          { type: "keyUp", value },
        ]),
      },
    ],
  });
  await session.command("DELETE", "/actions");
}
