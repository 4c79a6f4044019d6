import { describe, expect, it } from "vitest";
import { isTabKey } from "./keys";

describe("isTabKey", () => {
  it.each<[string, KeyboardEventInit, boolean]>([
    ["Tab by its key", { key: "Tab", code: "Tab", keyCode: 9 }, true],
    [
      "Shift+Tab as the desktop web view sends it",
      { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true },
      true,
    ],
    ["Tab known only by its key code", { key: "Unidentified", keyCode: 9 }, true],
    ["another unnamed key", { key: "Unidentified", code: "KeyQ", keyCode: 81 }, false],
    ["Escape", { key: "Escape", code: "Escape", keyCode: 27 }, false],
  ])("%s", (_, init, expected) => {
    expect(isTabKey(new KeyboardEvent("keydown", init))).toBe(expected);
  });
});
