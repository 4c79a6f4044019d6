import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { headlessEditors, type HeadlessEditor } from "./testing/headlessEditor";
import { REPAIR_BUDGET_BYTES, repairSharedContent } from "./sharedRepair";

const editor = headlessEditors();

type Child = Y.XmlElement | Y.XmlText;
const el = (name: string, attrs: Record<string, unknown>, ...children: Child[]) => {
  const element = new Y.XmlElement(name);
  for (const [key, value] of Object.entries(attrs)) element.setAttribute(key, value as string);
  element.insert(0, children);
  return element;
};
const t = (text: string, marks?: Record<string, unknown>) => {
  const node = new Y.XmlText();
  node.insert(0, text, marks);
  return node;
};
const p = (...children: Child[]) => el("paragraph", {}, ...children);
const li = (...children: Child[]) => el("listItem", {}, ...children);
const ul = (...children: Child[]) => el("bulletList", {}, ...children);
const row = (...children: Child[]) => el("tableRow", {}, ...children);
const cell = (...children: Child[]) => el("tableCell", {}, ...children);
const table = (...children: Child[]) => el("table", {}, ...children);
const heading = (...children: Child[]) => el("heading", { level: 2 }, ...children);

/** Shapes another client may write that the schema does not take, with the texts they hold. */
const SHAPES: [string, () => Child[], string[]][] = [
  ["a paragraph in a paragraph", () => [p(p(t("Inner paragraph")))], ["Inner paragraph"]],
  [
    "a table in a heading",
    () => [heading(table(row(cell(p(t("Heading cell"))))))],
    ["Heading cell"],
  ],
  [
    "a table holding a paragraph",
    () => [table(p(t("Loose in table")), row(cell(p(t("Table cell")))))],
    ["Loose in table", "Table cell"],
  ],
  ["a row holding text", () => [table(row(t("Row text")))], ["Row text"]],
  ["a list item starting with text", () => [ul(li(t("Item text")))], ["Item text"]],
  [
    "a list item starting with a heading",
    () => [ul(li(heading(t("Item heading"))))],
    ["Item heading"],
  ],
  [
    "a list item starting with a list",
    () => [ul(li(ul(li(p(t("Nested first"))))))],
    ["Nested first"],
  ],
  [
    "text right in a list, beside a valid item",
    () => [ul(t("List text"), li(p(t("Valid item"))))],
    ["List text", "Valid item"],
  ],
  [
    "a task item in a bullet list",
    () => [ul(el("taskItem", { checked: true }, p(t("Task in bullets"))))],
    ["Task in bullets"],
  ],
  [
    "a code block with bold",
    () => [el("codeBlock", {}, t("bold code", { bold: {} }))],
    ["bold code"],
  ],
  [
    "a code block with a link",
    () => [el("codeBlock", {}, t("linked code", { link: { href: "https://example.com/" } }))],
    ["linked code"],
  ],
  ["text inside a rule", () => [el("horizontalRule", {}, t("Rule text"))], ["Rule text"]],
  [
    "text inside an image",
    () => [el("image", { src: "https://example.com/a.png" }, t("Image text"))],
    ["Image text"],
  ],
  [
    "text inside a hard break",
    () => [p(t("Before break"), el("hardBreak", {}, t("Break text")))],
    ["Before break", "Break text"],
  ],
  ["an unknown node", () => [el("iframe", {}, p(t("Framed words")))], ["Framed words"]],
  ["an unknown mark", () => [p(t("Sparkling", { sparkle: {} }))], ["Sparkling"]],
  ["text right in the document", () => [t("Loose words")], ["Loose words"]],
];

function peerWrites(target: Y.Doc, write: (fragment: Y.XmlFragment) => void): Uint8Array {
  const peer = new Y.Doc();
  Y.applyUpdate(peer, Y.encodeStateAsUpdate(target));
  let update: Uint8Array = new Uint8Array();
  peer.once("update", (bytes: Uint8Array) => (update = bytes));
  peer.transact(() => write(peer.getXmlFragment("default")));
  return update;
}

/** The text the shared state holds, as any page loading it would read it. */
function storedText(state: Uint8Array): string {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, state);
  return doc.getXmlFragment("default").toString();
}

describe("content another client wrote in a shape the schema does not take", () => {
  it.each(SHAPES)(
    "%s keeps its text in the shared state, opened or arriving live",
    (_name, shape, texts) => {
      for (const when of ["before opening", "live"] as const) {
        const ydoc = new Y.Doc();
        let h: HeadlessEditor | null = when === "live" ? editor(ydoc) : null;
        if (h) h.editor.chain().focus("end").insertContent("Own words").run();
        const update = peerWrites(ydoc, (fragment) => fragment.insert(fragment.length, shape()));
        Y.applyUpdate(ydoc, update);
        h ??= editor(ydoc);
        h.editor.chain().focus("end").insertContent(" typed").run();
        const stored = storedText(Y.encodeStateAsUpdate(ydoc));
        for (const text of texts) {
          expect(stored, when).toContain(text);
          expect(h.editor.getText(), when).toContain(text);
        }
        expect(h.editor.getText()).toContain("typed");
        // What is stored is a document this editor holds as it is: nothing left to repair.
        const again = new Y.Doc();
        Y.applyUpdate(again, Y.encodeStateAsUpdate(ydoc));
        expect(repairSharedContent(again.getXmlFragment("default"), h.editor.schema)).toBe(false);
      }
    },
  );
});

/** How many times `text` occurs in the shared state. */
function occurrences(doc: Y.Doc, text: string): number {
  return doc.getXmlFragment("default").toString().split(text).length - 1;
}

describe("three pages repairing one collaborator's update nested 300 levels deep", () => {
  it("leave each of its texts once in the shared state and in every editor", () => {
    const start = editor();
    start.editor.chain().focus("end").insertContent("Common start").run();
    const pages = [0, 1, 2].map(() => {
      const ydoc = new Y.Doc();
      Y.applyUpdate(ydoc, Y.encodeStateAsUpdate(start.ydoc));
      return editor(ydoc);
    });
    const deep = peerWrites(start.ydoc, (fragment) => {
      let holder: Y.XmlFragment | Y.XmlElement = fragment;
      for (let level = 0; level < 300; level++) {
        const quote = el("blockquote", {}, p(t(`Level ${level} words`)));
        holder.insert(holder.length, [quote]);
        holder = quote;
      }
    });
    // Each page repairs the update as it arrives, and types; then all of them meet.
    for (const [index, page] of pages.entries()) {
      Y.applyUpdate(page.ydoc, deep);
      page.editor.chain().focus("start").insertContent(`Page ${index} `).run();
    }
    for (const from of pages) {
      for (const to of pages)
        if (to !== from) Y.applyUpdate(to.ydoc, Y.encodeStateAsUpdate(from.ydoc));
    }
    for (const page of pages) {
      for (const level of [0, 150, 299]) {
        expect(occurrences(page.ydoc, `Level ${level} words`)).toBe(1);
        expect(page.editor.getText().split(`Level ${level} words`).length - 1).toBe(1);
      }
      for (const index of [0, 1, 2]) expect(page.editor.getText()).toContain(`Page ${index} `);
      expect(page.editor.getText()).toBe(pages[0]!.editor.getText());
    }
  });
});

describe("a collaborator's update with attribute values of 60,000 characters", () => {
  it("is repaired in place, each write far under what the store takes, and the typing written", async () => {
    const long = "x".repeat(60_000);
    const h = editor();
    h.editor.chain().focus("end").insertContent("Own words").run();
    const links = [1, 2, 3, 4, 5].map((n) =>
      p(t(`Linked ${n}`, { link: { href: `https://example.com/${long}`, title: long } })),
    );
    const update = peerWrites(h.ydoc, (fragment) =>
      fragment.insert(fragment.length, [
        el("paragraph", { textAlign: long }, t("Aligned")),
        el("heading", { textAlign: long, level: long }, t("Headed")),
        ...links,
        el("image", { src: `http://example.com/${long}`, alt: long, title: long, width: long }),
      ]),
    );
    const written: number[] = [];
    h.ydoc.on("update", (bytes: Uint8Array, origin: unknown) => {
      if (origin !== "peer") written.push(bytes.length);
    });
    Y.applyUpdate(h.ydoc, update, "peer");
    // (Repairs too large for one change go in a moment later, each on its own.)
    await Promise.resolve();
    const repairs = written.length;
    h.editor.chain().focus("start").insertContent("Typed ").run();

    // The editor's own write-back of the same content came to 1.2 MB, in the typing's change.
    expect(Math.max(...written)).toBeLessThanOrEqual(REPAIR_BUDGET_BYTES);
    expect(written.slice(repairs)).toHaveLength(1);
    expect(written.at(-1)).toBeLessThan(1_000);
    const json = JSON.stringify(h.editor.getJSON());
    expect(json).not.toContain(`"textAlign":"${long}"`);
    expect(json).toContain(`"src":"https://example.com/${long}"`);
    expect(h.editor.getText()).toMatch(/^Typed Own words[^]*Aligned[^]*Headed[^]*Linked 5/);
    const stored = new Y.Doc();
    Y.applyUpdate(stored, Y.encodeStateAsUpdate(h.ydoc));
    expect(stored.getXmlFragment("default").toString()).toContain("Typed Own words");
    const image = stored.getXmlFragment("default").get(8) as Y.XmlElement;
    expect([image.nodeName, image.getAttribute("alt"), image.getAttribute("width")]).toEqual([
      "image",
      long,
      undefined,
    ]);
  });
});
