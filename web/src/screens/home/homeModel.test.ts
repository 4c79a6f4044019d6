import { describe, expect, it } from "vitest";
import type { SessionStatus } from "../../providers/AuthProvider";
import { continueExcerpt } from "./continueExcerpt";
import {
  effectiveSource,
  listQuery,
  shiftedCursor,
  visibleView,
  type Source,
  type View,
} from "./homeModel";

describe("the source and view shown", () => {
  it.each<[Source, SessionStatus, View, Source, View]>([
    ["cloud", "authenticated", "owned", "cloud", "owned"],
    ["cloud", "anonymous", "owned", "local", "recent"],
    ["cloud", "anonymous", "starred", "local", "starred"],
    ["local", "authenticated", "shared", "local", "recent"],
    ["local", "authenticated", "trash", "local", "trash"],
    ["cloud", "loading", "trash", "local", "trash"],
  ])("stored %s, %s, chosen %s → %s %s", (stored, status, chosen, source, view) => {
    expect(effectiveSource(stored, status)).toBe(source);
    expect(visibleView(source, chosen)).toBe(view);
  });
});

describe("listQuery", () => {
  it.each<[View, string, string | undefined, string]>([
    ["recent", "", undefined, "view=recent&limit=40"],
    ["trash", "two words", undefined, "view=trash&limit=40&q=two+words"],
    ["starred", "a&b=c+d%", "40", "view=starred&limit=40&q=a%26b%3Dc%2Bd%25&cursor=40"],
    ["owned", "회의록", "80", "view=owned&limit=40&q=%ED%9A%8C%EC%9D%98%EB%A1%9D&cursor=80"],
  ])("%s %j cursor %s", (view, query, cursor, text) => {
    expect(listQuery(view, query, cursor)).toBe(text);
  });
});

describe("continueExcerpt", () => {
  const seventy = "x".repeat(69) + "y";
  it.each([
    ["short text unchanged", "Dear team,", "Dear team,"],
    ["blanks trimmed and runs made one space", "  one \n\n two\tthree  ", "one two three"],
    ["exactly 70 characters", seventy, seventy],
    ["71 characters: the last 70 after an ellipsis", `A${seventy}`, `…${seventy}`],
    ["characters, not UTF-16 units", "😀".repeat(71), `…${"😀".repeat(70)}`],
    ["nothing", null, ""],
  ])("%s", (_name, excerpt, shown) => {
    expect(continueExcerpt(excerpt)).toBe(shown);
  });
});

describe("shiftedCursor", () => {
  it.each([
    ["an offset moves back by the rows taken out", "40", 3, "37"],
    ["nothing taken out", "40", 0, "40"],
    ["never below the first row", "2", 5, "0"],
    ["a cursor of the service's own goes as it came", "eyJpZCI6NDB9", 3, "eyJpZCI6NDB9"],
  ])("%s", (_case, cursor, removed, expected) => {
    expect(shiftedCursor(cursor, removed)).toBe(expected);
  });
});
