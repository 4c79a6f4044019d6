import { afterEach, describe, expect, it, vi } from "vitest";
import { navigateTo, readHashLocation, safeRoutePath } from "./hashLocation";

describe("readHashLocation", () => {
  it.each([
    ["", "/", ""],
    ["#", "/", ""],
    ["#/", "/", ""],
    ["#/d/loc_1", "/d/loc_1", ""],
    ["#/d/loc_1?template=meeting", "/d/loc_1", "?template=meeting"],
    ["#/signin?redirect=%2Fd%2Fx?dropped", "/signin", "?redirect=%2Fd%2Fx"],
    ["#?a=1", "/", "?a=1"],
    ["#/x?", "/x", ""],
    ["#//d//loc_1/", "//d//loc_1/", ""],
  ])("%j → %j %j", (hash, pathname, search) => {
    expect(readHashLocation(hash)).toEqual({ pathname, search });
  });
});

describe("safeRoutePath", () => {
  it.each<[unknown, string]>([
    ["/d/loc_1?comment=c1", "/d/loc_1?comment=c1"],
    ["/", "/"],
    ["https://example.com/", "/"],
    ["//example.com/x", "/"],
    ["/a\\b", "/"],
    ["/\\example.com", "/"],
    ["relative", "/"],
    ["", "/"],
    [undefined, "/"],
    [42, "/"],
  ])("%j → %j", (target, expected) => {
    expect(safeRoutePath(target)).toBe(expected);
  });
});

describe("navigateTo", () => {
  afterEach(() => {
    window.history.replaceState(null, "", "#/");
  });

  it("goes to an unsafe target's home instead", () => {
    navigateTo("https://example.com/");
    expect(window.location.hash).toBe("#/");
    navigateTo("/d/x");
    navigateTo("//evil.example/x");
    expect(window.location.hash).toBe("#/");
  });

  it("replacing fires a hashchange even for the current path", () => {
    navigateTo("/signin", { replace: true });
    const heard = vi.fn();
    window.addEventListener("hashchange", heard);
    const before = window.history.length;
    navigateTo("/signin", { replace: true });
    window.removeEventListener("hashchange", heard);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(window.history.length).toBe(before);
    expect(window.location.hash).toBe("#/signin");
  });

  it("pushing adds an entry only when the fragment changes", () => {
    navigateTo("/a");
    const before = window.history.length;
    navigateTo("/a");
    expect(window.history.length).toBe(before);
    navigateTo("/b");
    expect(window.location.hash).toBe("#/b");
    expect(window.history.length).toBe(before + 1);
  });
});
