// Waiting for an event, with a deadline that only bounds how long a case may wait before it
// fails, never how long the event may take to come: it is generous, because the machine may be
// busy with other work (a loaded two-core machine takes many times longer than an idle one).
import assert from "node:assert/strict";

export const WAIT_LIMIT_MS = 60_000;

// Resolves with the first truthy value of `check`, looked at every 50 ms; fails the case after
// `timeout` ms with what it waited for.
export async function until(what, check, timeout = WAIT_LIMIT_MS) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
