import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { listFiles, matchAssetSlots } from "./check-dist.mjs";

// A build's eight files, listed in another order than the table's.
const EIGHT = [
  "assets/index-DAv-KDrw.js",
  "assets/index-DwGwOhs4.css",
  "assets/geist-mono-latin-var-pyAoGB9p.woff2",
  "assets/instrument-serif-latin-400-DnYpCC2O.woff2",
  "assets/inter-latin-var-j6BbcsN8.woff2",
  "icon.svg",
  "index.html",
  "theme-init.js",
];

describe("matchAssetSlots", () => {
  // The order of the keys is checked once, against the table built from the real page.
  it("answers a key for each of the eight files", () => {
    const { keys, problems } = matchAssetSlots(EIGHT);
    expect(problems).toEqual([]);
    expect([...keys].sort()).toEqual(EIGHT.map((file) => `/${file}`).sort());
  });

  it.each<[string, string[], string[]]>([
    [
      "a source map",
      [...EIGHT, "assets/index-DAv-KDrw.js.map"],
      ["unexpected: assets/index-DAv-KDrw.js.map"],
    ],
    [
      "another font subset",
      [...EIGHT, "assets/inter-latin-ext-wght-normal-Ab12Cd34.woff2"],
      ["unexpected: assets/inter-latin-ext-wght-normal-Ab12Cd34.woff2"],
    ],
    [
      "a second script chunk",
      [...EIGHT, "assets/index-Zz9-Yy8x.js"],
      ["more than one script bundle: assets/index-DAv-KDrw.js, assets/index-Zz9-Yy8x.js"],
    ],
    ["no icon", EIGHT.filter((f) => f !== "icon.svg"), ["missing: the icon"]],
    [
      "a file in the wrong folder",
      EIGHT.map((f) => (f === "theme-init.js" ? "assets/theme-init.js" : f)),
      ["missing: the theme script", "unexpected: assets/theme-init.js"],
    ],
  ])("refuses a build with %s", (_, files, problems) => {
    expect(matchAssetSlots(files)).toEqual({ keys: [], problems });
  });
});

describe("listFiles", () => {
  it("lists nested files with forward slashes and no folders", () => {
    const dir = mkdtempSync(join(tmpdir(), "qv-dist-"));
    try {
      for (const file of ["index.html", "assets/index-abc.js", "assets/deep/x.css"]) {
        mkdirSync(dirname(join(dir, file)), { recursive: true });
        writeFileSync(join(dir, file), "x");
      }
      mkdirSync(join(dir, "empty"));
      expect(listFiles(dir)).toEqual(["assets/deep/x.css", "assets/index-abc.js", "index.html"]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
