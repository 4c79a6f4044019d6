// The page's build output must be exactly the nine files the program embeds: anything else (a
// third script chunk, another font subset, a source map) would silently be left out of the
// program, and a missing file would only show as a broken window. Run after the bundler:
//   node scripts/check-dist.mjs DIST_DIR [KEYS_FILE]
// With KEYS_FILE it writes the files' keys ("/index.html", …) there on success, one a line, in
// the order of the program's asset table; the table generator reads them.
import { readdirSync, writeFileSync } from "node:fs";
import { relative, sep } from "node:path";
import { pathToFileURL } from "node:url";

const HASH = "[A-Za-z0-9_-]+";

/**
 * The nine files, in the order of the program's asset table: the entry page's eight, then the
 * script the page loads once it has painted (src/entry/deferred.ts).
 */
export const ASSET_SLOTS = [
  { label: "Inter font", pattern: new RegExp(`^assets/inter-latin-var-${HASH}\\.woff2$`) },
  { label: "entry page", pattern: /^index\.html$/ },
  {
    label: "Geist Mono font",
    pattern: new RegExp(`^assets/geist-mono-latin-var-${HASH}\\.woff2$`),
  },
  {
    label: "Instrument Serif font",
    pattern: new RegExp(`^assets/instrument-serif-latin-400-${HASH}\\.woff2$`),
  },
  { label: "style sheet", pattern: new RegExp(`^assets/index-${HASH}\\.css$`) },
  { label: "icon", pattern: /^icon\.svg$/ },
  { label: "script bundle", pattern: new RegExp(`^assets/index-${HASH}\\.js$`) },
  { label: "theme script", pattern: /^theme-init\.js$/ },
  { label: "deferred script", pattern: new RegExp(`^assets/deferred-${HASH}\\.js$`) },
];

/**
 * Matches the build's files (paths relative to the build folder, "/"-separated) to the slots.
 * @param {string[]} files
 * @returns {{ keys: string[], problems: string[] }} keys in slot order when there is no problem
 */
export function matchAssetSlots(files) {
  const problems = [];
  const keys = [];
  for (const slot of ASSET_SLOTS) {
    const hits = files.filter((file) => slot.pattern.test(file));
    if (hits.length === 1) keys.push(`/${hits[0]}`);
    else if (hits.length === 0) problems.push(`missing: the ${slot.label}`);
    else problems.push(`more than one ${slot.label}: ${hits.join(", ")}`);
  }
  for (const file of files) {
    if (!ASSET_SLOTS.some((slot) => slot.pattern.test(file))) problems.push(`unexpected: ${file}`);
  }
  return problems.length ? { keys: [], problems } : { keys, problems };
}

/**
 * @param {string} dir
 * @returns {string[]}
 */
export function listFiles(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(dir, `${entry.parentPath}${sep}${entry.name}`).split(sep).join("/"))
    .sort();
}

function main() {
  const [dir, keysFile] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: check-dist.mjs DIST_DIR [KEYS_FILE]");
    process.exit(2);
  }
  const { keys, problems } = matchAssetSlots(listFiles(dir));
  if (problems.length) {
    console.error(`${dir} does not hold exactly the nine page files:`);
    for (const problem of problems) console.error(`  ${problem}`);
    process.exit(1);
  }
  if (keysFile) writeFileSync(keysFile, keys.map((key) => `${key}\n`).join(""));
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) main();
