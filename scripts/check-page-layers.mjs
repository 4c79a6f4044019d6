#!/usr/bin/env node
// Fails when a module of the page (web/src) imports a folder that its own folder may not import.
// The README's page layer table is the rule: each row names a folder of web/src and, in its last
// column, the folders it may import besides itself; a row may name only folders of rows above it,
// so the table reads bottom layer first and every import points down. The row `web/src` stands
// for the files at the top of web/src itself. Test code (`*.test.*` files and the files of a
// `testing/` folder) is read as part of the `test` row wherever it sits. A folder of web/src
// without a row fails too. Every module kind is read (.ts, .tsx, .mts, .cts, .js, .jsx, .mjs,
// .cjs), and every import in it, static, re-export, `import type`, `import()` and `require()`,
// by TypeScript's own scanner; imports of packages (not starting with ".") are not ours to check.
// ROOT (the repository by default) is the folder holding README.md and web/src.
//   node scripts/check-page-layers.mjs [ROOT]
import { readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const root = resolve(process.argv[2] ?? repo);
const pageRoot = join(root, "web", "src");
const ts = createRequire(join(repo, "web", "package.json"))("typescript");
const MODULE = /\.[cm]?[jt]sx?$/;
const TOP = "web/src";

/** The page layer table's rows, bottom first: folder → the folders it may import. */
function readTable(readme) {
  const rows = new Map();
  let inLayout = false;
  for (const line of readme.split("\n")) {
    if (line.startsWith("## ")) inLayout = line === "## Layout";
    if (!inLayout) continue;
    const cells = line.split("|").map((cell) => cell.trim());
    const name = /^`(web\/src(?:\/[^`]+)?)`$/.exec(cells[1] ?? "")?.[1];
    if (!name || cells.length < 5) continue;
    const folder = name === TOP ? TOP : name.slice(TOP.length + 1);
    const allowed = (cells.at(-2) ?? "").match(/`[^`]+`/g)?.map((cell) => cell.slice(1, -1)) ?? [];
    rows.set(folder, allowed);
  }
  return rows;
}

/** The layer a file of web/src (a path relative to it, "/"-separated) belongs to. */
function layerOf(path) {
  const parts = path.split("/");
  if (/\.test\.[cm]?[jt]sx?$/.test(path) || parts.slice(0, -1).includes("testing")) return "test";
  return parts.length === 1 ? TOP : parts[0];
}

const problems = [];
const rows = readTable(readFileSync(join(root, "README.md"), "utf8"));
if (rows.size === 0) {
  console.error(
    'check-page-layers: no page layer table (`web/src/…` rows) under "## Layout" in README.md',
  );
  process.exit(1);
}

const above = new Set();
for (const [folder, allowed] of rows) {
  for (const name of allowed) {
    if (!above.has(name)) {
      problems.push(
        `README.md: page layer row \`${folder}\` may import \`${name}\`, which is not a row above it`,
      );
    }
  }
  above.add(folder);
}

const entries = readdirSync(pageRoot, { recursive: true, withFileTypes: true });
for (const entry of entries) {
  if (entry.isDirectory() && entry.parentPath === pageRoot && !rows.has(entry.name)) {
    problems.push(`README.md: the page layer table has no row for \`web/src/${entry.name}\``);
  }
}
if (!rows.has(TOP)) problems.push(`README.md: the page layer table has no row for \`${TOP}\``);

const sources = entries
  .filter((entry) => entry.isFile() && MODULE.test(entry.name))
  .map((entry) => relative(pageRoot, join(entry.parentPath, entry.name)).split(sep).join("/"))
  .sort();
for (const file of sources) {
  const from = layerOf(file);
  const text = readFileSync(join(pageRoot, file), "utf8");
  const { importedFiles } = ts.preProcessFile(text, true, true);
  for (const { fileName: specifier, pos } of importedFiles) {
    if (!specifier.startsWith(".")) continue;
    const target = relative(pageRoot, resolve(pageRoot, dirname(file), specifier.split("?")[0]));
    const line = text.slice(0, pos).split("\n").length;
    const where = `web/src/${file}:${line}`;
    if (target.startsWith("..")) {
      problems.push(`${where}: imports "${specifier}", which is outside web/src`);
      continue;
    }
    const to = layerOf(target.split(sep).join("/"));
    if (to === from || (rows.get(from) ?? []).includes(to)) continue;
    problems.push(
      `${where}: ${from === TOP ? TOP : `web/src/${from}`} may not import "${specifier}" ` +
        `(see the page layer table in README.md)`,
    );
  }
}

for (const problem of problems) console.error(problem);
process.exit(problems.length ? 1 : 0);
