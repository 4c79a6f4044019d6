import { afterEach, expect, it } from "vitest";
import { ApiError } from "../../lib/api/apiError";
import { DICTIONARIES } from "../../lib/i18n/dictionaries";
import { makeTranslate } from "../../lib/i18n/translate";
import { headlessEditor, type HeadlessEditor } from "../../editor/testing/headlessEditor";
import type { ApiCall } from "../../sync/apiCall";
import { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";
import * as Y from "yjs";
import { cleanup, renderHook } from "../../test/render";
import { useSnapshots } from "./useSnapshots";
import { restoreVersionContent, type RestoreContext } from "./versionRestore";
import type { JSONContent } from "@tiptap/core";

const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
let open: HeadlessEditor | undefined;
afterEach(async () => {
  await cleanup();
  open?.destroy();
});

/** The restore with the page's real snapshot saves, against a service that fails one route. */
async function setUp(failing: "snapshot" | "versions" | null = null) {
  open = headlessEditor();
  const editor = open.editor;
  editor.commands.setContent("<p>current text</p>");
  const steps: string[] = [];
  const api: ApiCall = async (path, options) => {
    const route = path.slice(path.lastIndexOf("/") + 1);
    if (route === failing) throw new ApiError("Service unavailable", 503, "UNAVAILABLE");
    const body = options?.body as { name?: string; plainText?: string };
    steps.push(route === "versions" ? `version ${body.name}` : `snapshot ${body.plainText}`);
    return {};
  };
  // Nothing is pending in it, so every snapshot may go on at once.
  const sync = new DocumentSyncProvider(new Y.Doc(), {
    documentId: "loc_1",
    api,
    onStatus: () => {},
    onMeta: () => {},
    onGone: () => {},
    onRefused: () => {},
    onStale: () => {},
  });
  const snapshots = await renderHook(() => useSnapshots(editor, "loc_1", api, sync, () => {}));
  const context: RestoreContext = {
    editor,
    api,
    documentId: "loc_1",
    t,
    ...snapshots.current(),
    flush: () => steps.push("flush"),
  };
  return { editor, steps, context };
}

const version = {
  type: "doc",
  content: [
    {
      type: "paragraph",
      content: [
        { type: "text", text: "old", marks: [{ type: "link", attrs: { href: "javascript:x" } }] },
      ],
    },
  ],
};

it("stores the current state under a named version, then the restored one, and flushes", async () => {
  const { editor, steps, context } = await setUp();
  await restoreVersionContent(context, version, "March 3, 10:00");
  expect(steps).toEqual([
    "snapshot current text",
    "version Before restore (March 3, 10:00)",
    "snapshot old",
    "flush",
  ]);
  expect(JSON.stringify(editor.getJSON())).not.toContain("javascript");
});

it("cuts the version name to 100 characters", async () => {
  const { steps, context } = await setUp();
  await restoreVersionContent(context, version, "x".repeat(200));
  const name = steps[1]!.slice("version ".length);
  expect([...name]).toHaveLength(100);
  expect(name.startsWith("Before restore (xxx")).toBe(true);
});

it.each(["snapshot", "versions"] as const)(
  "goes no further and leaves the content alone when the %s call fails",
  async (failing) => {
    const { editor, steps, context } = await setUp(failing);
    await expect(restoreVersionContent(context, version, "label")).rejects.toBeInstanceOf(ApiError);
    expect(editor.getText()).toBe("current text");
    expect(steps).toEqual(failing === "snapshot" ? [] : ["snapshot current text"]);
  },
);

const text = (value: string, marks?: { type: string }[]) => ({ type: "text", text: value, marks });

it("restores a version the editor cannot hold as stored with its text, not an empty document", async () => {
  const { editor, steps, context } = await setUp();
  const foreign = {
    type: "doc",
    content: [
      { type: "iframe", content: [text("Kept words")] },
      { type: "paragraph", content: [text(""), text("marked", [{ type: "comment" }])] },
    ],
  };
  await restoreVersionContent(context, foreign, "label");
  expect(editor.getText({ blockSeparator: "|" })).toBe("Kept words|marked");
  expect(steps.at(-2)).toBe("snapshot Kept words\nmarked");
});

it.each<[string, unknown[], string]>([
  [
    "text inside a rule, after the rule",
    [{ type: "horizontalRule", content: [text("words inside a rule")] }],
    "|words inside a rule",
  ],
  [
    "text inside an image, after the image",
    [{ type: "image", attrs: { src: "https://example.com/a.png" }, content: [text("alt words")] }],
    "|alt words",
  ],
  [
    "text inside a hard break, after the break",
    [
      {
        type: "paragraph",
        content: [text("line"), { type: "hardBreak", content: [text("more")] }],
      },
    ],
    "line\nmore",
  ],
  [
    "a version with a null mark and marks and content given as texts, without them",
    [
      { type: "paragraph", content: [{ type: "text", text: "bold", marks: [null] }] },
      { type: "paragraph", content: [{ type: "text", text: "plain", marks: "bold" }] },
      { type: "paragraph", content: "junk" },
    ],
    "bold|plain|",
  ],
])("restores %s", async (_case, content, restored) => {
  const { editor, steps, context } = await setUp();
  await restoreVersionContent(context, { type: "doc", content } as JSONContent, "label");
  expect(editor.getText({ blockSeparator: "|" })).toBe(restored);
  expect(steps.at(-1)).toBe("flush");
});
