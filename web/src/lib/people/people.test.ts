import { describe, expect, it } from "vitest";
import { avatarColors, colorIndex, contrastRatio } from "./avatarColors";
import { displayName, initialOf, SHOWN_NAME_CHARACTERS, shownName } from "./displayName";

const rgb = (hex: string): [number, number, number] =>
  [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];

describe("displayName", () => {
  it.each<[Parameters<typeof displayName>[0], string | undefined, string]>([
    [{ name: "  Ann Lee " }, undefined, "Ann Lee"],
    [{ name: "   ", email: "ann@example.com" }, undefined, "ann"],
    [{ email: "@example.com" }, "Unnamed user", "Unnamed user"],
    [{}, undefined, "?"],
    [null, "Unnamed user", "Unnamed user"],
    [{ name: "\u202eBob Smith\u0007" }, undefined, "Bob Smith"],
    [{ name: "\u200b\u3164\u200d", email: "ann@example.com" }, undefined, "ann"],
    [{ name: "\u2060", email: "\u202e@example.com" }, "Unnamed user", "Unnamed user"],
    [{ name: 42 as unknown as string }, "Unnamed user", "Unnamed user"],
  ])("%j", (person, fallback, expected) => {
    expect(displayName(person, fallback)).toBe(expected);
  });
});

describe("initialOf", () => {
  it.each([
    [" ann", "A"],
    ["éva", "É"],
    ["𝒜bc", "𝒜"],
    ["한글", "한"],
    ["  ", "?"],
    ["\u202e\u200d\ufe0fbob", "B"],
    ["\u200b\u2060", "?"],
  ])("%j → %j", (text, expected) => {
    expect(initialOf(text)).toBe(expected);
  });
});

describe("avatarColors", () => {
  it.each<[string, number]>([
    ["Ann", 26 * 0 + 13],
    ["Åsa", 26 * 0 + 18],
    ["X", 26 * 23 + 23],
    ["zz top", 26 * 25 + 25],
    ["Ｂob", 26 * 1 + 14],
  ])("%j takes the index %i from its first two Latin letters", (name, index) => {
    expect(colorIndex(name)).toBe(index);
  });

  it("gives Ann, ann and ' Ann ' the same pair, in lower-case hex", () => {
    const pair = avatarColors("Ann");
    expect(avatarColors("ann")).toEqual(pair);
    expect(avatarColors(" Ann ")).toEqual(pair);
    expect(pair.background).toMatch(/^#[0-9a-f]{6}$/);
    expect(pair.foreground).toMatch(/^#[0-9a-f]{6}$/);
  });

  it("takes names without Latin letters from the FNV-1a hash of their code points", () => {
    // FNV-1a over the code points of "김" (U+AE40), worked out by hand: 3,294,960,223 mod 676.
    expect(colorIndex("김")).toBe(347);
    expect(avatarColors("김민지")).toEqual(avatarColors(" 김민지 "));
    expect(colorIndex("田中")).not.toBe(colorIndex("김민지"));
  });

  it.each<[string, string, string, number]>([
    ["black on white", "#000000", "#ffffff", 21],
    ["a colour on itself", "#3a7bd5", "#3a7bd5", 1],
    ["#777777 on white, just under the limit", "#777777", "#ffffff", 4.48],
  ])("measures contrast as the accessibility guidelines do: %s", (_, a, b, ratio) => {
    expect(contrastRatio(rgb(a), rgb(b))).toBeCloseTo(ratio, 2);
    expect(contrastRatio(rgb(b), rgb(a))).toBeCloseTo(ratio, 2);
  });

  it("every one of the 676 pairs reads at 4.5:1 or better", () => {
    const weak: string[] = [];
    for (let first = 0; first < 26; first++) {
      for (let second = 0; second < 26; second++) {
        const name = String.fromCharCode(97 + first, 97 + second);
        const { background, foreground } = avatarColors(name);
        if (contrastRatio(rgb(background), rgb(foreground)) < 4.5) weak.push(name);
      }
    }
    expect(weak).toEqual([]);
  });
});

describe("shownName", () => {
  it.each([
    ["a short name stays whole", "  Ann Writer ", "Ann Writer"],
    ["a name of exactly the limit stays whole", "a".repeat(40), "a".repeat(40)],
    ["a name of 10,000 characters ends in an ellipsis", "b".repeat(10_000), `${"b".repeat(39)}…`],
    ["a cut keeps emoji whole", "😀".repeat(50), `${"😀".repeat(39)}…`],
    ["an override and controls are dropped", "\u202eCarol\u0000 Jones\u009b", "Carol Jones"],
    ["dropped characters do not count towards the cut", `\u200b${"c".repeat(40)}`, "c".repeat(40)],
    ["a name of invisible characters only is none", "\u3164\u200b\ufeff", ""],
  ])("%s", (_case, name, shown) => {
    expect(shownName(name)).toBe(shown);
    expect([...shownName(name)].length).toBeLessThanOrEqual(SHOWN_NAME_CHARACTERS);
  });
});
