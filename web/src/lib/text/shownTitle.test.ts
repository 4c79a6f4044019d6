import { describe, expect, it } from "vitest";
import { shownText, shownTitle } from "./shownTitle";

describe("shownText", () => {
  it.each([
    ["plain text stays", "Q3 report", "Q3 report"],
    ["C0 and C1 controls and DEL are dropped", "\u0001Budget\u0007\u007f\u009b\u0080", "Budget"],
    [
      "line breaks and tabs read as blanks",
      "Minutes\nof the\tboard\u2028end",
      "Minutes of the board end",
    ],
    ["a leading right-to-left override is dropped", "\u202eReport\u202c", "Report"],
    ["every embedding and override is dropped", "\u202aa\u202bb\u202cc\u202dd\u202ee", "abcde"],
    ["isolates are dropped", "\u2066a\u2067b\u2068c\u2069", "abc"],
    ["directional marks are dropped", "\u200eA\u200fB\u061cC", "ABC"],
    [
      "zero-width space, word joiner and byte order mark are dropped",
      "\u200bA\u2060B\ufeffC",
      "ABC",
    ],
    ["invisible operators are dropped", "x\u2061y\u2062z\u2063w\u2064v", "xyzwv"],
    ["the soft hyphen is dropped", "in\u00advisible", "invisible"],
    ["Hangul fillers are dropped", "\u3164Kim\u115f\u1160\uffa0", "Kim"],
    ["right-to-left text itself stays", "\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd"],
    ["a joiner inside an emoji sequence stays", "👩\u200d💻 notes", "👩\u200d💻 notes"],
    [
      "a non-joiner inside a word stays",
      "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
      "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
    ],
    ["a variation selector stays", "\u2764\ufe0f", "\u2764\ufe0f"],
    [
      "only format characters: nothing",
      "\u200b\u200c\u200d\u200e\u200f\u061c\ufeff\u2060\u00ad\u3164",
      "",
    ],
    ["only joiners and variation selectors: nothing", "\u200d\u200c\ufe0f", ""],
    ["only blanks and controls: nothing", " \u0007\t\u202e\u3000 ", ""],
    ["an empty text stays empty", "", ""],
  ])("%s", (_case, text, shown) => {
    expect(shownText(text)).toBe(shown);
  });
});

describe("shownTitle", () => {
  it.each([
    ["a title is cleaned as any shown text", "\u202e\u0007Q3\u200b report", "Q3 report"],
    ["a title of 18,001 characters is cut to 200", "t".repeat(18_001), "t".repeat(200)],
    ["a cut keeps emoji whole", "😀".repeat(201), "😀".repeat(200)],
    ["dropped characters do not count towards the cut", "\u200b".repeat(300) + "a", "a"],
    ["a title whose visible part lies past the cut: nothing", "\u200d".repeat(200) + "a", ""],
    ["a title of invisible characters only: nothing", "\u200b\u2060\ufeff\u00ad", ""],
  ])("%s", (_case, title, shown) => {
    expect(shownTitle(title)).toBe(shown);
  });
});
