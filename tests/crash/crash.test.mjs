// Never lose an acknowledged update: a child qv-harness appends updates through the sync route as
// fast as it can and is killed with SIGKILL at random moments; after every kill the file is
// reopened and every update whose answer had been printed must be in the document's full state,
// the state must load, and SQLite's integrity check must pass.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const Y = require("yjs");

const HARNESS = process.env.QV_HARNESS;
const ROUNDS = Number(process.env.QV_CRASH_ROUNDS ?? 24);

// One harness process; call() sends a line and resolves with its answer line.
function startHarness(dataDir) {
  const child = spawn(HARNESS, ["--data-dir", dataDir, "--concurrent"], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const waiting = new Map();
  let nextId = 1;
  createInterface({ input: child.stdout }).on("line", (line) => {
    // A kill can cut the last line short: only whole lines are answers.
    let msg;
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    const resolve = waiting.get(msg.id);
    if (resolve) {
      waiting.delete(msg.id);
      resolve(msg);
    }
  });
  const exited = new Promise((r) => child.on("exit", r));
  return {
    child,
    exited,
    call(cmd, args) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        child.stdin.write(JSON.stringify({ id, cmd, args }) + "\n");
      });
    },
  };
}

async function localApi(h, method, path, body) {
  const msg = await h.call("local_api", { method, path, body });
  assert.ok("resolve" in msg, JSON.stringify(msg));
  return msg.resolve;
}

// An update that stands on its own: a fresh client inserting one token into the root array,
// so a later update never depends on one that a kill may have lost.
function tokenUpdate(client, token) {
  const doc = new Y.Doc();
  doc.clientID = client;
  let update;
  doc.on("update", (u) => (update = u));
  doc.getArray("a").insert(0, [token]);
  return Buffer.from(update).toString("base64");
}

test("acknowledged updates survive SIGKILL", { timeout: 240_000 }, async () => {
  assert.ok(HARNESS, "QV_HARNESS names the qv-harness binary");
  const dataDir = mkdtempSync(join(tmpdir(), "qv-crash-"));
  try {
    let h = startHarness(dataDir);
    const created = await localApi(h, "POST", "documents", { title: "crash" });
    const id = created.data.id;
    h.child.kill("SIGKILL");
    await h.exited;

    const acked = new Set();
    let client = 1;
    for (let round = 0; round < ROUNDS; round++) {
      h = startHarness(dataDir);
      let running = true;
      // Several calls in flight at once, as the page's retries and snapshots may be.
      const writer = async () => {
        while (running) {
          const token = `r${round}c${client}`;
          const update = tokenUpdate(client++, token);
          const msg = await h.call("local_api", {
            method: "POST",
            path: `documents/${id}/sync`,
            body: { after: 0, clientId: "crash", updates: [update] },
          });
          if (msg.resolve?.status === 200) acked.add(token);
        }
      };
      const writers = [writer(), writer(), writer()];
      await new Promise((r) => setTimeout(r, 30 + Math.random() * 250));
      h.child.kill("SIGKILL");
      running = false;
      await h.exited;
      // Writers blocked on a call that will never be answered are simply dropped.
      void writers;

      h = startHarness(dataDir);
      const load = await localApi(h, "GET", `documents/${id}/load`);
      assert.equal(load.status, 200, JSON.stringify(load));
      const doc = new Y.Doc();
      if (load.data.state) Y.applyUpdate(doc, Buffer.from(load.data.state, "base64"));
      const items = doc.getArray("a").toArray();
      const seen = new Set(items);
      assert.equal(seen.size, items.length, "no token twice");
      for (const token of acked) assert.ok(seen.has(token), `acknowledged ${token} is present`);
      h.child.stdin.end();
      await h.exited;

      const check = spawnSync(
        "sqlite3",
        [join(dataDir, "docs.sqlite3"), "PRAGMA integrity_check"],
        { encoding: "utf8" },
      );
      assert.equal(check.stdout.trim(), "ok");
    }
    assert.ok(acked.size > ROUNDS, `enough updates were acknowledged (${acked.size})`);
    console.log(`${acked.size} acknowledged updates survived ${ROUNDS} kills`);
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
