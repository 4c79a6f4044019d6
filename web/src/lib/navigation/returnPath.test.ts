import { describe, expect, it } from "vitest";
import { hasDotSegment, safePath, sanitizeRedirect, signInPath } from "./returnPath";

describe("sanitizeRedirect", () => {
  it.each<[string | null | undefined, string]>([
    [undefined, "/"],
    [null, "/"],
    ["", "/"],
    ["/", "/"],
    ["/d/loc_1?comment=c1", "/d/loc_1?comment=c1"],
    ["%2Fd%2Floc_1%3Fcomment%3Dc1", "/d/loc_1?comment=c1"],
    ["/d/loc_1#part", "/d/loc_1#part"],
    ["//evil.example/x", "/"],
    ["%2F%2Fevil.example", "/"],
    ["/%2F/evil.example", "/"],
    ["/./d", "/"],
    ["/d/..", "/"],
    ["/%2e%2e/x", "/"],
    ["/%2E/x", "/"],
    ["/%252e%252e/x", "/"],
    ["/a\\b", "/"],
    ["/%5Cevil", "/"],
    ["/a\tb", "/"],
    ["/a%09b", "/"],
    ["/a b", "/"],
    ["/a%20b", "/"],
    ["/a%C2%A0b", "/"],
    ["/a%E3%80%80b", "/"],
    ["https://evil.example/", "/"],
    ["d/loc_1", "/"],
    ["javascript:alert(1)", "/"],
    ["/%E0%A4%A", "/"],
    ["/d?next=..", "/d?next=.."],
  ])("%j → %j", (raw, expected) => {
    expect(sanitizeRedirect(raw)).toBe(expected);
  });
});

describe("safePath", () => {
  it.each<[unknown, string]>([
    ["/d/loc_1", "/d/loc_1"],
    ["//x", "/"],
    ["/\\x", "/"],
    ["/a b", "/"],
    ["x", "/"],
    [null, "/"],
  ])("%j → %j", (path, expected) => {
    expect(safePath(path)).toBe(expected);
  });
});

describe("hasDotSegment", () => {
  it.each<[string, boolean]>([
    ["/a/./b", true],
    ["/a\\..\\b", true],
    ["/%2E%2e", true],
    ["/a..b/", false],
    ["/a?x=/../", false],
    ["/a#/../", false],
  ])("%j → %j", (text, expected) => {
    expect(hasDotSegment(text)).toBe(expected);
  });
});

describe("signInPath", () => {
  it.each<[string | undefined, string]>([
    [undefined, "/signin"],
    ["", "/signin"],
    ["/", "/signin"],
    ["/d/loc_1?comment=c1", "/signin?redirect=%2Fd%2Floc_1%3Fcomment%3Dc1"],
  ])("%j → %j", (returnTo, expected) => {
    expect(signInPath(returnTo)).toBe(expected);
  });

  it("round-trips through the query parser and sanitizeRedirect", () => {
    const plain = "/d/loc_1?comment=c1";
    const plainQuery = signInPath(plain).split("?")[1];
    expect(sanitizeRedirect(new URLSearchParams(plainQuery).get("redirect"))).toBe(plain);
  });
});
