import { expect, it } from "vitest";
import { cutCharacters } from "./cutCharacters";

it.each([
  ["plain text", "abcdef", 3, "abc"],
  ["shorter than the limit", "ab", 3, "ab"],
  ["a pair at the cut stays whole", "ab😀c", 3, "ab😀"],
  ["a pair just past the cut goes whole", "abc😀", 3, "abc"],
  ["pairs count as one character each", "😀".repeat(1500), 1000, "😀".repeat(1000)],
  ["a lone half is kept as one character", "a\ud83dbc", 2, "a\ud83d"],
  ["zero", "abc", 0, ""],
])("%s", (_case, text, limit, expected) => {
  expect(cutCharacters(text, limit)).toBe(expected);
});
