import { expect, it } from "vitest";
import { characterCount, fitEdit } from "./characterLimit";

const emoji = (count: number) => "😀".repeat(count);

it("counts code points, not UTF-16 units", () => {
  expect(characterCount(emoji(157))).toBe(157);
  expect(characterCount("a😀b")).toBe(3);
});

it.each([
  // case, before, after the edit, limit, what the field keeps, the caret
  ["157 emoji fit 200 characters", "", emoji(157), 200, emoji(157), -1],
  ["150 emoji pasted all stay", "", emoji(150), 200, emoji(150), -1],
  ["a paste past the limit keeps what fits", "abc", `abc${emoji(5)}`, 5, "abc😀😀", 7],
  ["typing at the end of a full field is refused", "abcde", "abcdef", 5, "abcde", 5],
  ["typing in the middle keeps the end", "abcde", "abXcde", 5, "abcde", 2],
  ["a paste over a selection fits into its room", "ab😀de", "abXYZde", 5, "abXde", 3],
  ["a pair of the paste is never split", "abcd", "ab😀😀cd", 5, "ab😀cd", 4],
  ["a pair next to the paste stays whole", "😀😀", "😀X😀", 2, "😀😀", 2],
])("%s", (_case, before, after, limit, kept, caret) => {
  expect(fitEdit(before, after, limit)).toEqual({ value: kept, caret });
});

it("a text already past the limit is cut to it", () => {
  expect(fitEdit("abcdefg", "abcdefgh", 5)).toEqual({ value: "abcde", caret: 5 });
});
