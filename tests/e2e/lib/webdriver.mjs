// The few WebDriver commands the end-to-end tests use, over plain HTTP.

// The sessions started and not yet ended, oldest first.
const open = new Set();
export const openSessions = () => [...open];

export class Session {
  static async start(driverUrl, program) {
    // The driver holds one session at a time: one that a failed case or hook left open would
    // make this start fail too, so it ends first and that failure stays one failure.
    for (const left of openSessions().filter((s) => s.base === driverUrl)) await left.end();
    const answer = await request(driverUrl, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: [] } } },
    });
    const session = new Session(driverUrl, answer.sessionId);
    open.add(session);
    return session;
  }

  constructor(driverUrl, id) {
    this.base = driverUrl;
    this.path = `/session/${id}`;
  }

  command(method, path, body) {
    return request(this.base, method, this.path + path, body);
  }
  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  // The script receives its arguments and then `done`, which it calls with the result.
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }
  rect() {
    return this.command("GET", "/window/rect");
  }
  setRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }
  // Ends the session and the program it started; ending it again does nothing.
  async end() {
    if (!open.delete(this)) return;
    try {
      await request(this.base, "DELETE", this.path);
    } catch {
      // the browser is gone already
    }
  }
}

// Longer than any command the tests send on a loaded machine (the longest: starting the program,
// a script that waits for the page); a driver that stops answering fails the test with the
// command's name instead of holding the whole run until its limit.
const REQUEST_LIMIT_MS = 180_000;

async function request(base, method, path, body) {
  let response;
  try {
    response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REQUEST_LIMIT_MS),
    });
  } catch (error) {
    throw new Error(
      `${method} ${path}: ${error.name === "TimeoutError" ? "no answer" : error.message}`,
    );
  }
  const json = await response.json();
  if (!response.ok)
    throw new Error(`${method} ${path}: ${json.value?.error} ${json.value?.message}`);
  return json.value;
}
