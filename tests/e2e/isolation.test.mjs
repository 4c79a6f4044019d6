// One failure stays one failure: a case or a hook that fails with its window open ends its
// WebDriver session, its program and its fake all the same, and the cases after it run as if it
// had passed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";

test("a hook and a case that fail with their window open leave nothing to the next case", async () => {
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT; // a test run of its own, not a part of this one
  const child = spawn(
    process.execPath,
    ["--test", "--test-reporter=tap", path.join(import.meta.dirname, "fixtures", "left-open.mjs")],
    { env, stdio: ["ignore", "pipe", "inherit"] },
  );
  let tap = "";
  child.stdout.on("data", (d) => (tap += d));
  await once(child, "close");
  const outcome = (name) => tap.match(new RegExp(`^\\s*(ok|not ok) \\d+ - ${name}$`, "m"))?.[1];
  assert.equal(outcome("a hook that fails with its window open"), "not ok", tap);
  assert.match(tap, /error: 'the hook failed'/);
  assert.equal(outcome("a case that fails with its window and its fake open"), "not ok", tap);
  assert.match(tap, /error: 'the case failed'/);
  assert.equal(outcome("a case after them"), "ok", tap);
  assert.doesNotMatch(tap, /Maximum number of active sessions/);
});
