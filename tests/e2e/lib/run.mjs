// What every end-to-end file starts from: the program under test, the folder its pictures go to,
// a home folder of its own for the program's data and settings, and the end of whatever its
// cases and hooks start, whatever happened to them.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, beforeEach } from "node:test";

import { startedCount, stopAll, stopStartedSince } from "./processes.mjs";
import { openSessions } from "./webdriver.mjs";

export const program = process.env.QV_PROGRAM;
assert.ok(program, "QV_PROGRAM names the program to test");

export const artifacts =
  process.env.QV_E2E_ARTIFACTS ?? path.join(import.meta.dirname, "..", "artifacts");

// A fresh folder for one file's cases, for the program's data and settings.
export function testHome(name) {
  return mkdtempSync(path.join(tmpdir(), `qv-e2e-${name}-`));
}

// What a case starts ends with it, passed, failed or cancelled: the WebDriver sessions it left
// open (each with the program it started) and the processes it started (a driver, a fake, a
// bus). What the file's hooks start ends with the file, in `endRun`. Every file imports this
// module, so every case of every file is covered.
let atCaseStart = { sessions: new Set(), processes: 0 };
beforeEach(() => {
  atCaseStart = { sessions: new Set(openSessions()), processes: startedCount() };
});
afterEach(async () => {
  for (const session of openSessions()) {
    if (!atCaseStart.sessions.has(session)) await session.end();
  }
  stopStartedSince(atCaseStart.processes);
});

// After a file's cases: every program the file started ends, then its folder goes.
export function endRun(home) {
  stopAll();
  rmSync(home, { recursive: true, force: true });
}
