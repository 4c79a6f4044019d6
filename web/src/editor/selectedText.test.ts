import { afterEach, expect, it } from "vitest";
import { selectedText } from "./selectedText";
import { headlessEditor, type HeadlessEditor } from "./testing/headlessEditor";

let open: HeadlessEditor | undefined;
afterEach(() => open?.destroy());

it("joins blocks with a blank and cuts to whole characters", () => {
  open = headlessEditor();
  const { editor } = open;
  // 1,500 characters, each a surrogate pair, over two paragraphs.
  editor.commands.setContent(`<p>${"😀".repeat(999)}</p><p>${"😀".repeat(501)}</p>`);
  editor.commands.selectAll();
  const quote = selectedText(editor, 1000);
  expect([...quote]).toHaveLength(1000);
  expect(quote).toBe(`${"😀".repeat(999)} `);
  expect(selectedText(editor, 5000)).toBe(`${"😀".repeat(999)} ${"😀".repeat(501)}`);
  editor.commands.setTextSelection(3);
  expect(selectedText(editor, 1000)).toBe("");
});
