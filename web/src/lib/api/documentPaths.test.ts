import { describe, expect, it } from "vitest";
import { documentApiPath, documentRoute } from "./documentPaths";

describe("document paths", () => {
  it.each([
    ["loc_abc", undefined, "documents/loc_abc"],
    ["a/b?c#d", "star", "documents/a%2Fb%3Fc%23d/star"],
    ["../x", "load", "documents/..%2Fx/load"],
  ])("the API path of %j with %j is one segment per id", (id, action, path) => {
    expect(documentApiPath(id, action)).toBe(path);
  });

  it("encodes each id below an action", () => {
    expect(documentApiPath("d", "versions", "ver_1")).toBe("documents/d/versions/ver_1");
    expect(documentApiPath("d", "comments", "c/1", "resolve")).toBe(
      "documents/d/comments/c%2F1/resolve",
    );
  });

  it("puts the template into the route's query", () => {
    expect(documentRoute("a b", "meeting&x")).toBe("/d/a%20b?template=meeting%26x");
  });
});
