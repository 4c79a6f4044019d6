import { describe, expect, it } from "vitest";
import { readHashLocation } from "./hashLocation";
import { documentRoute } from "../api/documentPaths";
import { matchRoute } from "./matchRoute";

describe("matchRoute", () => {
  it.each<[string, string, Record<string, string> | null]>([
    ["/d/:id", "/d/loc_1", { id: "loc_1" }],
    ["/d/:id", "/d/loc_1/", { id: "loc_1" }],
    ["/d/:id", "//d//loc_1", { id: "loc_1" }],
    ["/d/:id", "/d/a%20b%2Fc", { id: "a b/c" }],
    ["/d/:id", "/d/loc_1/versions", null],
    ["/d/:id", "/d", null],
    ["/d/:id", "/e/loc_1", null],
    ["/d/:id", "/d/%E0%A4%A", null],
    ["/d/:id", "/d/%", null],
    ["/signin", "/signin", {}],
    ["/", "/", {}],
  ])("%s against %s", (pattern, pathname, expected) => {
    const params = matchRoute(pattern, pathname);
    expect(params === null ? null : { ...params }).toEqual(expected);
  });

  it("keeps a parameter named like an object member as plain data", () => {
    const params = matchRoute("/x/:constructor", "/x/a");
    expect(params?.constructor).toBe("a");
  });

  it("an id put into a path comes back out of it unchanged", () => {
    for (const id of ["loc_abc", "a/b", "a?b#c", "%41", "x y"]) {
      const { pathname } = readHashLocation(`#${documentRoute(id)}`);
      expect(matchRoute("/d/:id", pathname)?.id).toBe(id);
    }
  });
});
