import { afterEach, describe, expect, it, vi } from "vitest";
import { fillParts, makeTranslate, makeTranslateCount, type Dictionary } from "./translate";

const english: Dictionary = {
  common: { close: "Close" },
  editor: { wordCount: "{{count}} words" },
  desktop: {
    sync: {
      uploadCount_one: "Upload {{count}} document",
      uploadCount_other: "Upload {{count}} documents",
    },
  },
  greet: "Hello {{name}}, {{name}}! {{other}}",
};
const thai: Dictionary = { common: { close: "ปิด" }, desktop: { sync: {} } };

describe("t", () => {
  afterEach(() => vi.restoreAllMocks());
  const t = makeTranslate(thai, english);

  it("uses the current language, then English, then the key with a warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(t("common.close")).toBe("ปิด");
    expect(t("editor.wordCount", { count: 3 })).toBe("3 words");
    expect(warn).not.toHaveBeenCalled();
    expect(t("common.nothing")).toBe("common.nothing");
    expect(warn).toHaveBeenCalledWith("[docs] missing translation: common.nothing");
  });

  it.each([
    "common",
    "common.close.x",
    "toString",
    "common.constructor",
    "__proto__.x",
    "greet.length",
  ])("finds nothing but own texts for %j", (key) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(t(key)).toBe(key);
  });

  it("fills known placeholders and leaves the others", () => {
    expect(t("greet", { name: "Ann" })).toBe("Hello Ann, Ann! {{other}}");
    expect(t("greet", { toString: "x" } as Record<string, unknown>)).toBe(
      "Hello {{name}}, {{name}}! {{other}}",
    );
    expect(t("greet", Object.create({ name: "inherited" }) as Record<string, unknown>)).toBe(
      "Hello {{name}}, {{name}}! {{other}}",
    );
    expect(t("greet")).toBe("Hello {{name}}, {{name}}! {{other}}");
  });
});

describe("fillParts", () => {
  const name = { drawn: "name" };
  it.each<[string, string, Record<string, unknown>, unknown[]]>([
    ["at the end", "Editing with {{names}}", { names: name }, ["Editing with ", name]],
    ["at the start", "{{names}} と編集中", { names: name }, [name, " と編集中"]],
    ["twice, among others", "{{a}}: {{b}} {{a}}", { a: 1, b: 2 }, [1, ": ", 2, " ", 1]],
    ["a placeholder without a value stays", "Hi {{other}}", { names: name }, ["Hi {{other}}"]],
    ["an inherited name is no value", "{{toString}}", {}, ["{{toString}}"]],
  ])("%s", (_case, text, values, parts) => {
    expect(fillParts(text, values)).toEqual(parts);
  });
});

describe("tCount", () => {
  const tCount = makeTranslateCount(makeTranslate(thai, english));

  it.each<[number, string]>([
    [0, "Upload 0 documents"],
    [1, "Upload 1 document"],
    [2, "Upload 2 documents"],
    [1.5, "Upload 1.5 documents"],
  ])("%d → %s", (count, text) => {
    expect(tCount("desktop.sync.uploadCount", count)).toBe(text);
  });

  it("lets a given count variable win", () => {
    expect(tCount("desktop.sync.uploadCount", 1, { count: "one" })).toBe("Upload one document");
  });
});
