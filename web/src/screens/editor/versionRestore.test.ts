import { afterEach, expect, it } from "vitest";
import { ApiError } from "../../lib/api/apiError";
import { DICTIONARIES } from "../../lib/i18n/dictionaries";
import { makeTranslate } from "../../lib/i18n/translate";
import { headlessEditor, type HeadlessEditor } from "../../editor/testing/headlessEditor";
import type { ApiCall } from "../../sync/apiCall";
import { restoreVersionContent, type RestoreContext } from "./versionRestore";

const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
let open: HeadlessEditor | undefined;
afterEach(() => open?.destroy());

function setUp(failVersions = false) {
  open = headlessEditor();
  const editor = open.editor;
  editor.commands.setContent("<p>current text</p>");
  const steps: string[] = [];
  let unsaved = false;
  const api: ApiCall = async (path, options) => {
    if (path.endsWith("/versions")) {
      if (failVersions) throw new ApiError("x", 500, "INTERNAL_ERROR");
      steps.push(`version ${(options?.body as { name: string }).name}`);
    }
    return {};
  };
  const context: RestoreContext = {
    editor,
    api,
    documentId: "loc_1",
    t,
    markUnsaved: () => (unsaved = true),
    saveSnapshot: async () => {
      if (!unsaved) return;
      unsaved = false;
      steps.push(`snapshot ${editor.getText()}`);
    },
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
  const { editor, steps, context } = setUp();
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
  const { steps, context } = setUp();
  await restoreVersionContent(context, version, "x".repeat(200));
  const name = steps[1]!.slice("version ".length);
  expect([...name]).toHaveLength(100);
  expect(name.startsWith("Before restore (xxx")).toBe(true);
});

it("leaves the content alone when the named version cannot be made", async () => {
  const { editor, context } = setUp(true);
  await expect(restoreVersionContent(context, version, "label")).rejects.toBeInstanceOf(ApiError);
  expect(editor.getText()).toBe("current text");
});
