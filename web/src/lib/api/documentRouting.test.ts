import { describe, expect, it } from "vitest";
import { isLocalDocumentPath, isLocalId, localInfoOf, requestMethod } from "./documentRouting";

describe("isLocalDocumentPath", () => {
  it.each<[string, boolean]>([
    ["documents/loc_abc123", true],
    ["/documents/loc_abc123/load", true],
    ["//documents/loc_abc123/sync", true],
    ["documents/loc_abc123?x=1", true],
    ["documents/loc_abc123/versions/ver_1", true],
    ["documents", false],
    ["documents?view=recent", false],
    ["documents/loc_", false],
    ["documents/loc_/load", false],
    ["documents/loc_ab-c/load", false],
    ["documents/loc_ab%2Fc", false],
    ["documents/abc/load", false],
    ["documents/LOC_abc", false],
    ["x/documents/loc_abc", false],
  ])("%s → %s", (path, expected) => {
    expect(isLocalDocumentPath(path)).toBe(expected);
  });
});

describe("requestMethod", () => {
  it.each<[Parameters<typeof requestMethod>[0], string]>([
    [undefined, "GET"],
    [{}, "GET"],
    [{ body: null }, "POST"],
    [{ body: { title: "x" } }, "POST"],
    [{ method: "PATCH", body: {} }, "PATCH"],
    [{ method: "DELETE" }, "DELETE"],
  ])("%j → %s", (options, expected) => {
    expect(requestMethod(options)).toBe(expected);
  });
});

describe("small helpers", () => {
  it("isLocalId wants text with the prefix", () => {
    expect([isLocalId("loc_1"), isLocalId("doc_1"), isLocalId(null), isLocalId(5)]).toEqual([
      true,
      false,
      false,
      false,
    ]);
  });

  it("localInfoOf answers the local member only when it is an object", () => {
    expect(localInfoOf({ local: { cloudId: "c1" } })).toEqual({ cloudId: "c1" });
    expect(localInfoOf({ local: "x" })).toBeNull();
    expect(localInfoOf({ local: null })).toBeNull();
    expect(localInfoOf(null)).toBeNull();
  });
});
