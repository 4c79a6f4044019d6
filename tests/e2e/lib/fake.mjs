// The account service fake (qv-fake-service) as an end-to-end test drives it: started on an
// ephemeral loopback port, steered through its "/__fake/" control routes, ended with the run.
import assert from "node:assert/strict";

import { startReadingLine } from "./processes.mjs";

export async function startFake({ users = [] } = {}) {
  const program = process.env.QV_FAKE_SERVICE;
  assert.ok(program, "QV_FAKE_SERVICE names the account service fake");
  const args = users.flatMap(({ email, password, name = "" }) => [
    "--user",
    `${email}:${password}:${name}`,
  ]);
  const port = await startReadingLine(program, args, process.env);
  assert.match(port, /^\d+$/, `the fake printed its port, not "${port}"`);
  const url = `http://127.0.0.1:${port}`;

  async function control(method, route, body) {
    const response = await fetch(`${url}${route}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`fake ${method} ${route}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  }

  return {
    url,
    control,
    // Scripts the next answers of `method` `path` (without query; a segment "*" matches any one
    // segment): {status, body, contentType, delayMs, times, pieces: [{bytes, pauseMs}], stayOpen,
    // resetAfter, resetBefore, endless (the pieces again and again until the client goes)}.
    // With `replace`, the route's earlier scripts go in the same step.
    script: (method, path, script = {}, { replace = false } = {}) =>
      control("POST", "/__fake/script", { method, path, ...script, replace }),
    clearScripts: () => control("POST", "/__fake/clear-scripts"),
    requests: () => control("GET", "/__fake/requests"),
    clearRequests: () => control("POST", "/__fake/clear-requests"),
    addUser: (user) => control("POST", "/__fake/users", user),
    revokeAccessTokens: () => control("POST", "/__fake/revoke-access-tokens"),
    streams: () => control("GET", "/__fake/streams"),
    releaseStreams: () => control("POST", "/__fake/release-streams"),
  };
}
