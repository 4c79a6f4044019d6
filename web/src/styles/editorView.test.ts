import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { headlessEditors } from "../editor/testing/headlessEditor";

const read = (name: string) =>
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), name), "utf8");

const headless = headlessEditors();

// Rules without comments, one per line, white space collapsed.
function rules(css: string): string[] {
  const flat = css
    .replace(/\/\*[\s\S]*?\*\//g, "")
    .replace(/\s+/g, " ")
    .replace(/\s*([{};:,])\s*/g, "$1");
  return flat
    .split(/(?<=})/)
    .map((rule) => rule.trim())
    .filter((rule) => rule !== "");
}

describe("the editor's base style in the page's sheet", () => {
  it("is the style the editor itself would put in the page", () => {
    // The editor the page runs, left to insert its own style as it does by default.
    headless();
    const own = document.querySelector("style[data-tiptap-style]")?.textContent ?? "";
    expect(rules(own).length).toBeGreaterThan(10);
    expect(rules(read("editorView.css"))).toEqual(rules(own));
  });

  it("comes last in the sheet, outside the layers, where the editor's own element stood", () => {
    expect(read("index.css").trimEnd().split("\n").at(-1)).toBe('@import "./editorView.css";');
    expect(read("editorView.css")).not.toMatch(/@layer|@import/);
  });
});
