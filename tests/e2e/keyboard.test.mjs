// The keyboard in the real window, with keys sent as the driver sends a user's: the settings
// dialog keeps the focus while Shift+Tab walks it backwards (the web view delivers that key
// without a key name), and the slash menu opens again after Escape once the "/" is typed anew.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { localApi } from "./lib/bridge.mjs";
import { openDocument } from "./lib/editor.mjs";
import { button, driving } from "./lib/driving.mjs";
import { BACKSPACE, ESCAPE, SHIFT, TAB } from "./lib/keys.mjs";
import { screenshot, startPage, until } from "./lib/page.mjs";
import { appEnv, startDriver, startXvfb } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("keyboard");
let env;
let session;
const { clickOn, shows } = driving(() => session);

before(async () => {
  env = appEnv(home, await startXvfb());
  const driver = await startDriver(env);
  session = await startPage(driver, program);
});

after(async () => {
  if (session) await session.end();
  endRun(home);
});

// Presses each key in turn, holding `modifier` (if any) down around each press.
async function press(keys, modifier = null) {
  const actions = [];
  for (const value of keys) {
    if (modifier) actions.push({ type: "keyDown", value: modifier });
    actions.push({ type: "keyDown", value }, { type: "keyUp", value });
    if (modifier) actions.push({ type: "keyUp", value: modifier });
  }
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions }],
  });
  await session.command("DELETE", "/actions");
}

// What has the focus, as a short description, and whether it lies inside the open dialog.
function focused() {
  return session.execute(`
    const active = document.activeElement;
    const dialog = document.querySelector('[role=dialog]');
    return {
      inside: !!dialog && dialog.contains(active),
      container: active === dialog,
      name: active === dialog ? '' :
          active?.getAttribute('aria-label') || active?.textContent.trim().slice(0, 40) || '',
    };`);
}

// The names of the dialog's controls in tab order (buttons, fields and links that are shown).
function dialogControls() {
  return session.execute(`
    const dialog = document.querySelector('[role=dialog]');
    return [...dialog.querySelectorAll('button, input, select, textarea, a[href]')]
      .filter((e) => !e.disabled && e.getClientRects().length > 0 && e.tabIndex >= 0)
      .map((e) => e.getAttribute('aria-label') || e.textContent.trim().slice(0, 40));`);
}

// The home page with the settings dialog open, the focus where the dialog put it.
async function openSettings() {
  await session.execute(`location.hash = '#/'`);
  await session.command("POST", "/refresh", {});
  await shows(
    "the home page",
    `return document.readyState === 'complete' &&
      !!document.querySelector('input[type=search]')`,
  );
  await clickOn(button("Settings"));
  await shows("the settings dialog", `return !!document.querySelector('[role=dialog]')`);
  return dialogControls();
}

describe("the settings dialog", () => {
  test("Shift+Tab from the dialog itself goes round to its last control and stays inside", async () => {
    const controls = await openSettings();
    assert.ok(controls.length > 2, JSON.stringify(controls));
    assert.deepEqual(await focused(), { inside: true, container: true, name: "" });
    await press([TAB], SHIFT);
    assert.deepEqual(await focused(), { inside: true, container: false, name: controls.at(-1) });
    await screenshot(session, env, path.join(artifacts, "settings-shift-tab.png"));
    // Backwards through every control and round again, never out of the dialog.
    const seen = [];
    for (let i = 0; i < controls.length + 2; i++) {
      await press([TAB], SHIFT);
      const now = await focused();
      assert.ok(now.inside, `press ${i + 2} left the dialog for ${JSON.stringify(now)}`);
      seen.push(now.name);
    }
    assert.deepEqual(seen.slice(0, controls.length - 1), controls.slice(0, -1).reverse());
    assert.equal(seen[controls.length - 1], controls.at(-1));
  });

  test("Shift+Tab from its first control goes round to the last", async () => {
    const controls = await openSettings();
    await press([TAB]);
    assert.deepEqual(await focused(), { inside: true, container: false, name: "Close" });
    assert.equal(controls[0], "Close");
    await press([TAB], SHIFT);
    assert.deepEqual(await focused(), { inside: true, container: false, name: controls.at(-1) });
    await press([TAB]);
    assert.deepEqual(await focused(), { inside: true, container: false, name: "Close" });
  });
});

describe("the slash menu", () => {
  test('opens again for "/" typed after Escape and Backspace', async () => {
    const { id } = (await localApi(session, "POST", "documents", { title: "Slashes" })).data;
    await openDocument(session, id);
    await clickOn('//*[contains(@class, "ProseMirror")]');
    const menuShown = () => session.execute('return !!document.querySelector("#docs-slash-menu")');
    const text = () =>
      session.execute('return document.querySelector(".ProseMirror").innerText.trim()');

    await press(["/"]);
    await until("the slash menu", menuShown);
    await press([ESCAPE]);
    await until("the menu to close", async () => !(await menuShown()));
    assert.equal(await text(), "/");
    await press([BACKSPACE]);
    await until("the empty paragraph", async () => (await text()) === "");
    await press(["/"]);
    await until("the slash menu once more", menuShown);
    await screenshot(session, env, path.join(artifacts, "slash-menu-again.png"));
    await press([ESCAPE]);
  });
});
