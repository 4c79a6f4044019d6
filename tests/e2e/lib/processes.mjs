// Starts the processes an end-to-end run needs (Xvfb, WebKitWebDriver) in their own process
// groups and ends every one of them when the run ends, on failure too.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { readdirSync, readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";

import { until } from "./waiting.mjs";

const started = [];

// The environment the program runs in under test: the given display, the automation hook on,
// every XDG folder under `home`, and neither the machine's session bus nor its account service.
export function appEnv(home, display) {
  const env = {
    ...process.env,
    DISPLAY: display,
    QUORVANE_AUTOMATION: "1",
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.QUORVANE_API_URL;
  return env;
}

function stopGroup(pid) {
  try {
    process.kill(-pid, "SIGKILL");
  } catch {
    // already gone
  }
}

// How many processes have been started so far: what `stopStartedSince` takes.
export const startedCount = () => started.length;

// Ends every process started after the first `count` (with its process group: a driver takes the
// program it started and the program's web processes with it).
export function stopStartedSince(count) {
  for (const child of started.splice(count)) stopGroup(child.pid);
}

export function stopAll() {
  stopStartedSince(0);
}
process.on("exit", stopAll);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    stopAll();
    process.exit(1);
  });
}

function start(command, args, options = {}) {
  const child = spawn(command, args, {
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
    ...options,
  });
  started.push(child);
  return child;
}

// A virtual screen of 1920 × 1080; resolves with its display name once the server is ready. It
// does not reset when its last client goes (between one program and the next), which would refuse
// connections for a moment.
export async function startXvfb() {
  const xvfb = start(
    "Xvfb",
    ["-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  let text = "";
  for await (const chunk of xvfb.stdout) {
    text += chunk;
    if (text.includes("\n")) break;
  }
  const number = text.trim();
  if (!/^\d+$/.test(number)) throw new Error("Xvfb did not report a display");
  return `:${number}`;
}

// Resolves with the first line a started program prints.
async function firstLine(child) {
  let text = "";
  for await (const chunk of child.stdout) {
    text += chunk;
    if (text.includes("\n")) return text.split("\n")[0].trim();
  }
  throw new Error("the program ended before it printed a line");
}

// A private session bus; resolves with its address.
export async function startSessionBus() {
  const bus = start("dbus-daemon", ["--session", "--nofork", "--print-address=1"]);
  return firstLine(bus);
}

// A program that prints a line once it is ready (the fake portal).
export async function startReady(command, args, env) {
  const line = await startReadingLine(command, args, env);
  if (line !== "ready") throw new Error(`${command}: ${line}`);
}

// Starts a program that tells something on its first line (the fake service its port); resolves
// with that line. The program ends with the run.
export function startReadingLine(command, args, env) {
  return firstLine(start(command, args, { env }));
}

export async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
}

// WebKitWebDriver on a loopback port; the program it launches inherits `env`. `wrap` may put the
// command inside another (it gets the command and its arguments, and answers the pair to start).
export async function startDriver(env, wrap = (command, args) => [command, args]) {
  const port = await freePort();
  // In a user namespace of its own, so the program it starts has a user keyring of its own: test
  // files that sign in at the same time never see each other's refresh token, nor the machine's.
  const driver = start(
    ...wrap("unshare", [
      "--user",
      "--map-root-user",
      "WebKitWebDriver",
      `--host=127.0.0.1`,
      `--port=${port}`,
    ]),
    { env },
  );
  let log = "";
  driver.stdout.on("data", (d) => (log += d));
  driver.stderr.on("data", (d) => (log += d));
  const url = `http://127.0.0.1:${port}`;
  const ready = () =>
    fetch(`${url}/status`).then(
      (r) => r.ok,
      () => false,
    ); // or not listening yet
  await until("WebKitWebDriver to listen", async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${log}`);
    return ready();
  });
  return { url, pid: driver.pid, log: () => log, stop: () => stopGroup(driver.pid) };
}

// Starts the program (or any command) on its own, not through the driver; it ends with the case
// at the latest. Answers its process id, its standard error so far, whether it has ended, and its
// exit status (a promise).
export function startProgram(command, args, env) {
  const child = start(command, args, { env });
  let err = "";
  child.stderr.on("data", (d) => (err += d));
  child.stdout.resume();
  let ended = false;
  child.once("exit", () => (ended = true));
  // Once its output has been read to the end as well: "exit" may come before the last lines.
  const status = once(child, "close").then(([code, signal]) => code ?? signal);
  return { pid: child.pid, stderr: () => err, status, ended: () => ended };
}

// The running processes whose parent is `pid` and whose name begins with `name` (the kernel
// keeps 15 bytes of a name: "WebKitWebProces").
export function childProcesses(pid, name) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const [state, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(ppid) === pid && state !== "Z" && comm.startsWith(name.slice(0, 15))) {
        found.push(Number(entry));
      }
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// The program started on its own with its automation open to a driver that attaches to it (as
// WebKitWebDriver's --target does), so that a driver session can end, as the driver ends it when
// the page's web process goes, and a new one can take up the same program. Answers the program
// (as startProgram does) and the driver; the program ends with the case at the latest. `wrap`
// may put the program inside another command, as startDriver's does (one that execs it, so that
// the process stays the program's).
export async function startAttached(command, env, wrap = (c, args) => [c, args]) {
  const port = await freePort();
  const target = `127.0.0.1:${port}`;
  const started = startProgram(...wrap(command, []), { ...env, WEBKIT_INSPECTOR_SERVER: target });
  const listening = () =>
    new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.destroy();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
  await until("the program's automation to listen", async () => {
    if (started.ended()) throw new Error(`the program ended: ${started.stderr()}`);
    return listening();
  });
  const driver = await startDriver(env, (c, args) => [c, [...args, `--target=${target}`]]);
  return { started, driver };
}

// Runs a command to its end; resolves with its standard output, read to its end: a process may
// end before its last output has been read.
export async function run(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const [code] = await once(child, "close");
  if (code !== 0) throw new Error(`${command} exited with ${code}`);
  return out;
}

// Puts a file on the display's clipboard. xclip leaves a process behind that serves it (until the
// display goes, or `loops` pastes have taken it), which keeps whatever output it was given open:
// it is given none, and its start is waited for alone.
export async function putOnClipboard(file, env, { loops = 0 } = {}) {
  const child = spawn("xclip", ["-selection", "clipboard", "-loops", String(loops), "-i", file], {
    env,
    stdio: "ignore",
  });
  const [code] = await once(child, "exit");
  if (code !== 0) throw new Error(`xclip exited with ${code}`);
}
