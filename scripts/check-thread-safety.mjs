#!/usr/bin/env node
// Runs clang's thread-safety analysis (-Wthread-safety) over the program's sources that see
// util/mutex.h, each compiled syntax-only with its own flags from the build's
// compile_commands.json, and fails on any finding: a member read or written without the lock it
// is GUARDED_BY, a function called without the lock it REQUIRES. First it shows that the
// analysis is on: a probe that breaks the rule must be refused. The build itself may use another
// compiler; the annotations read as nothing there.
//   node scripts/check-thread-safety.mjs BUILD_DIR [CLANG++]
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const src = join(repo, "src");
const build = resolve(process.argv[2] ?? join(repo, "build"));
const clang = process.argv[3] ?? "clang++";
const FLAGS = "-fsyntax-only -Wthread-safety -Werror=thread-safety";

/** The src/ headers a file includes ("folder/name.h" or a name beside it), as absolute paths. */
function includesOf(file) {
  const found = [];
  for (const [, name] of readFileSync(file, "utf8").matchAll(
    /^\s*#\s*include\s*["<]([^">]+)[">]/gm,
  )) {
    for (const candidate of [join(src, name), join(dirname(file), name)]) {
      if (candidate.startsWith(src) && existsSync(candidate)) {
        found.push(candidate);
        break;
      }
    }
  }
  return found;
}

const seesMutex = new Map();
const MUTEX = join(src, "util", "mutex.h");
function sees(file, path = new Set()) {
  if (seesMutex.has(file)) return seesMutex.get(file);
  if (file === MUTEX) return true;
  if (path.has(file)) return false;
  path.add(file);
  const result = includesOf(file).some((header) => sees(header, path));
  path.delete(file);
  seesMutex.set(file, result);
  return result;
}

/** The compile command without its output, its -Werror and its compiler, for clang. */
function command(entry) {
  const text =
    entry.command ?? entry.arguments.map((a) => `'${a.replaceAll("'", "'\\''")}'`).join(" ");
  return text
    .replace(/^\s*\S+/, clang)
    .replace(/\s-o\s+\S+/, "")
    .replace(/\s-Werror(?=\s)/g, "")
    .concat(` ${FLAGS}`);
}

function run(commandText, cwd) {
  return new Promise((done) => {
    const child = spawn("sh", ["-c", commandText], { cwd, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("close", (code) => done({ code, output }));
  });
}

const entries = JSON.parse(readFileSync(join(build, "compile_commands.json"), "utf8"));
const chosen = new Map();
for (const entry of entries) {
  const file = resolve(entry.directory, entry.file);
  if (!file.startsWith(src + "/") || /_test\.cpp$/.test(file) || chosen.has(file)) continue;
  if (sees(file)) chosen.set(file, entry);
}
if (chosen.size === 0) {
  console.error(
    `check-thread-safety: no source of src/ in ${build}/compile_commands.json sees util/mutex.h`,
  );
  process.exit(1);
}

// The probe: the same flags as the first chosen file must refuse an unguarded write.
const [firstFile, firstEntry] = chosen.entries().next().value;
const probeDir = join(build, "thread-safety");
mkdirSync(probeDir, { recursive: true });
const probe = join(probeDir, "probe.cpp");
writeFileSync(
  probe,
  '#include "util/mutex.h"\n' +
    "struct Probe {\n  qv::Mutex mu;\n  int n GUARDED_BY(mu) = 0;\n  void touch() { ++n; }\n};\n",
);
const probeRun = await run(
  command(firstEntry).replace(firstFile, probe).concat(` -I${src}`),
  firstEntry.directory,
);
if (probeRun.code === 0 || !/thread-safety/.test(probeRun.output)) {
  console.error("check-thread-safety: the analysis let an unguarded write through:");
  console.error(probeRun.output);
  process.exit(1);
}

const queue = [...chosen.entries()];
const failures = [];
async function worker() {
  for (let next = queue.shift(); next; next = queue.shift()) {
    const [file, entry] = next;
    const { code, output } = await run(command(entry), entry.directory);
    if (code !== 0) failures.push(`${relative(repo, file)}:\n${output}`);
  }
}
const jobs = Math.max(1, Math.min(queue.length, Math.floor(availableParallelism() / 2)));
await Promise.all(Array.from({ length: jobs }, worker));
for (const failure of failures) console.error(failure);
console.log(
  `check-thread-safety: ${chosen.size} sources analysed, ${failures.length} with findings`,
);
process.exit(failures.length ? 1 : 0);
