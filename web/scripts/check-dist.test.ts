import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { listFiles, matchAssetSlots } from "./check-dist.mjs";

// A build's nine files, listed in another order than the table's.
const NINE = [
  "assets/deferred-Qm3-Xp7a.js",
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
  it("answers a key for each of the nine files", () => {
    const { keys, problems } = matchAssetSlots(NINE);
    expect(problems).toEqual([]);
    expect([...keys].sort()).toEqual(NINE.map((file) => `/${file}`).sort());
  });

  it.each<[string, string[], string[]]>([
    [
      "a source map",
      [...NINE, "assets/index-DAv-KDrw.js.map"],
      ["unexpected: assets/index-DAv-KDrw.js.map"],
    ],
    [
      "another font subset",
      [...NINE, "assets/inter-latin-ext-wght-normal-Ab12Cd34.woff2"],
      ["unexpected: assets/inter-latin-ext-wght-normal-Ab12Cd34.woff2"],
    ],
    [
      "a second script bundle",
      [...NINE, "assets/index-Zz9-Yy8x.js"],
      ["more than one script bundle: assets/index-DAv-KDrw.js, assets/index-Zz9-Yy8x.js"],
    ],
    [
      "a third script chunk",
      [...NINE, "assets/DocumentRoute-Zz9-Yy8x.js"],
      ["unexpected: assets/DocumentRoute-Zz9-Yy8x.js"],
    ],
    [
      "no deferred script",
      NINE.filter((f) => !f.startsWith("assets/deferred-")),
      ["missing: the deferred script"],
    ],
    ["no icon", NINE.filter((f) => f !== "icon.svg"), ["missing: the icon"]],
    [
      "a file in the wrong folder",
      NINE.map((f) => (f === "theme-init.js" ? "assets/theme-init.js" : f)),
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
