// What the start-up benchmarks read of a running program: its window's process, the processes
// below it (WebKit's web and network processes), and what each of them uses.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

import { run } from "../../tests/e2e/lib/processes.mjs";

function childrenByParent() {
  const byParent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

/** `read(pid)` for a process and each of its descendants, with the process's name; a process
 * gone meanwhile is left out. */
export function eachInTree(pid, read) {
  const byParent = childrenByParent();
  const found = [];
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      found.push({ name: readFileSync(`/proc/${p}/comm`, "utf8").trim(), value: read(p) });
    } catch {
      // gone meanwhile
    }
    stack.push(...(byParent.get(p) ?? []));
  }
  return found;
}

/** The sum of `read(pid)` over a process and all its descendants. */
export const treeSum = (pid, read) =>
  eachInTree(pid, read).reduce((sum, { value }) => sum + value, 0);

/** Proportional set size, in MiB. */
export const pssMiB = (pid) =>
  Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m)[1]) / 1024;

// Processor time used so far (user and system), in milliseconds: the work done, which other work
// on the machine slows down far less than it does the time from launch.
const TICK_MS = 1000 / Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
export function cpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const [utime, stime] = stat
    .slice(stat.lastIndexOf(")") + 2)
    .split(" ")
    .slice(11, 13)
    .map(Number);
  return (utime + stime) * TICK_MS;
}

/** The process that owns the program's window (or the floor's) on the display of `env`. */
export async function windowPid(env) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  const id = tree.match(
    /^\s*(0x[0-9a-f]+) "[^"]*": \("(?:ai\.quorvane\.docs|qv-startup-floor)"/m,
  )?.[1];
  return Number((await run("xprop", ["-id", id, "_NET_WM_PID"], env)).split("=")[1]);
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
