import { expect, it } from "vitest";
import { shownTitle } from "./shownTitle";

it.each([
  ["a plain title stays", "Q3 report", "Q3 report"],
  ["control characters are dropped", "\u0001Budget\u0007\u007f\u009b", "Budget"],
  ["line breaks and tabs read as blanks", "Minutes\nof the\tboard", "Minutes of the board"],
  ["a leading right-to-left override is dropped", "\u202eReport\u202c", "Report"],
  ["isolates and embeddings are dropped", "\u2067a\u2069\u202bb\u202c", "ab"],
  ["right-to-left text itself stays", "\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd"],
  ["a title of 18,001 characters is cut to 200", "t".repeat(18_001), "t".repeat(200)],
  ["a cut keeps emoji whole", "😀".repeat(201), "😀".repeat(200)],
])("%s", (_case, title, shown) => {
  expect(shownTitle(title)).toBe(shown);
});
