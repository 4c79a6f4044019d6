// What every end-to-end file starts from: the program under test, the folder its pictures go to,
// and a home folder of its own for the program's data and settings.
import assert from 'node:assert/strict';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {stopAll} from './processes.mjs';

export const program = process.env.QV_PROGRAM;
assert.ok(program, 'QV_PROGRAM names the program to test');

export const artifacts =
    process.env.QV_E2E_ARTIFACTS ?? path.join(import.meta.dirname, '..', 'artifacts');

// A fresh folder for one file's cases, for the program's data and settings.
export function testHome(name) {
  return mkdtempSync(path.join(tmpdir(), `qv-e2e-${name}-`));
}

// After a file's cases: every program the file started ends, then its folder goes.
export function endRun(home) {
  stopAll();
  rmSync(home, {recursive: true, force: true});
}
