// Ending the program as the user does, and reading its database file from outside.
import { readFileSync } from "node:fs";

import { run } from "./processes.mjs";
import { until } from "./waiting.mjs";

// Closes the program's window with the window manager's close request (QV_CLOSE_WINDOW), then
// waits until the program has ended: after the page has unloaded and its calls are done.
export async function closeLikeTheUser(env) {
  await (await askToClose(env)).ended();
}

// The program's windows on the display (its own and its message windows), topmost first, with
// their titles; GTK's hidden 10 × 10 leader windows are left out.
export async function programWindows(env) {
  // A window going away while the tree is read fails the reading; the caller looks again.
  const tree = await run("xwininfo", ["-root", "-tree"], env).catch(() => "");
  return [...tree.matchAll(/^\s*(0x[0-9a-f]+) "([^"]*)": \("ai\.quorvane\.docs"[^)]*\)\s+(\d+)x/gm)]
    .filter((m) => Number(m[3]) > 10)
    .map(([, id, title]) => ({ id, title }));
}

// The process that owns a window.
export async function windowProcess(id, env) {
  return Number((await run("xprop", ["-id", id, "_NET_WM_PID"], env)).split("=")[1]);
}

// Sends the window manager's close request to the program's window (or the one given); answers
// whether the program still runs, and a wait for its end.
export async function askToClose(env, window = undefined) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  const id = window ?? tree.match(/^\s*(0x[0-9a-f]+) "[^"]*": \("ai\.quorvane\.docs"/m)?.[1];
  if (!id) throw new Error("the program window is not on the screen");
  const pid = await windowProcess(id, env);
  await run(process.env.QV_CLOSE_WINDOW, [id], env);
  const running = () => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return false;
    }
  };
  const ended = () => until("the program to end after its window closed", () => !running());
  return { running, ended };
}

// One statement on the database file beside the (running or ended) program; its answer as text.
export async function sql(database, statement, env) {
  return (await run("sqlite3", ["-cmd", ".timeout 5000", database, statement], env)).trim();
}
