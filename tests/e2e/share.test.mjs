// The share dialog of an account document in the real window, against the account service fake:
// an invite goes out trimmed and lower-cased, a refusal shows its message, the document is
// published, and both links reach the desktop's clipboard (read back from the X server).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { startFakeAndDriver } from "./lib/account.mjs";
import { invoke } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { screenshot, startPage, until } from "./lib/page.mjs";
import { run } from "./lib/processes.mjs";
import { artifacts, endRun, program, testHome } from "./lib/run.mjs";

const home = testHome("share");
const ada = { email: "ada@example.com", password: "ada-password", name: "Ada Lovelace" };
const bo = { email: "bo@example.com", password: "bo-password", name: "Bo Andersen" };
let env;
let driver;
let fake;

before(async () => {
  ({ fake, env, driver } = await startFakeAndDriver(home, [ada, bo]));
});

after(() => endRun(home));

// The page's controls, found by their text or label inside the dialog, or in the whole page.
const inDialog = (xpath) => `//*[@role="dialog"]${xpath}`;
const field = (label) => `//input[@aria-label=${JSON.stringify(label)}]`;
const option = (list, value) =>
  `//select[@aria-label=${JSON.stringify(list)}]/option[@value=${JSON.stringify(value)}]`;

const dialogText = (session) =>
  session.execute('return document.querySelector("[role=dialog]")?.innerText ?? ""');

// The invite form's inline error, once it shows.
const inviteError = (session) =>
  until("the invite error", () =>
    session.execute('return document.querySelector("[role=dialog] [role=alert]")?.textContent'),
  );

const clipboard = () => run("xclip", ["-o", "-selection", "clipboard"], env);

const cloudRequests = async (method, suffix) =>
  (await fake.requests()).filter((r) => r.method === method && r.path.endsWith(suffix));

// Signs in through the bridge, creates an account document titled `title` and opens it once the
// page has restored the session; answers the document's id.
async function signInAndOpen(session, title) {
  const login = await invoke(session, "auth_login", { email: ada.email, password: ada.password });
  assert.equal(login.kind, "resolve", JSON.stringify(login.payload));
  const created = await invoke(session, "cloud_api", {
    method: "POST",
    path: "/api/docs-hub/documents",
    body: { title },
  });
  assert.equal(created.payload.status, 201);
  const id = created.payload.data.id;
  await session.execute("location.hash = arguments[0]; location.reload()", `#/d/${id}`);
  await until("the editor", () =>
    session.execute('return !!document.querySelector(".ProseMirror")'),
  );
  return id;
}

async function openShareDialog(session) {
  await driving(() => session).clickOn(button("Share"));
  await until("the sharing state", async () =>
    (await dialogText(session)).includes("People with access"),
  );
}

describe("the share dialog", () => {
  test("invites, shows a refusal, publishes and copies both links", async () => {
    const session = await startPage(driver, program);
    const page = driving(() => session);
    try {
      const id = await signInAndOpen(session, "Field notes");

      await openShareDialog(session);
      assert.match(await dialogText(session), /Share "Field notes"/);
      assert.equal(await session.execute("return document.activeElement?.textContent"), "Done");

      await page.typeInto(field("Email to invite"), "  Bo@Example.COM ");
      await page.clickOn(option("Role to grant", "commenter"));
      await page.clickOn(inDialog(button("Invite")));
      await until("the invited person", async () => (await dialogText(session)).includes(bo.email));
      const invites = await cloudRequests("POST", `/documents/${id}/shares`);
      assert.equal(invites.length, 1);
      assert.deepEqual(JSON.parse(invites[0].body), { email: "bo@example.com", role: "commenter" });
      assert.equal(
        await session.execute(
          "return document.querySelector(\"select[aria-label='Role for Bo Andersen']\").value",
        ),
        "commenter",
      );
      assert.equal(
        await session.execute(
          "return document.querySelector(\"input[aria-label='Email to invite']\").value",
        ),
        "",
      );

      await page.typeInto(field("Email to invite"), "nobody@example.com");
      await page.clickOn(inDialog(button("Invite")));
      assert.equal(
        await inviteError(session),
        "You can only invite emails that have a Quorvane account.",
      );

      await page.clickOn(inDialog(button("Publish")));
      const publishedField = 'input[aria-label="Publish to the web"]';
      const published = await until("the published link", () =>
        session.execute(`return document.querySelector('${publishedField}')?.value`),
      );
      assert.match(published, /^https:\/\/docs\.quorvane\.ai\/p\/Pub\w+$/);
      const publishes = await cloudRequests("POST", `/documents/${id}/publish`);
      assert.deepEqual(
        publishes.map((r) => JSON.parse(r.body)),
        [{ published: true }],
      );

      await page.clickOn(button("Copy published link"));
      await until(
        "the copied mark",
        async () =>
          (await session.execute(
            'return document.querySelector("[role=dialog] [role=status]")' + "?.textContent",
          )) === "Copied to clipboard",
      );
      assert.equal(await clipboard(), published);

      await page.clickOn(inDialog(button("Close")));
      await driving(() => session).clickOn(button("Share"));
      await until("the dialog again", async () =>
        (await dialogText(session)).includes("Publishing options"),
      );
      await page.clickOn(inDialog(button("Copy link")));
      await until(
        "the document link on the clipboard",
        async () => (await clipboard()) === `https://docs.quorvane.ai/d/${id}`,
      );

      await session.execute(`document.activeElement?.blur();
        document.querySelector('[role=dialog]').parentElement.scrollTop = 0;`);
      await screenshot(session, env, path.join(artifacts, "share-dialog.png"), { dark: true });
    } finally {
      // The refresh token lives in the user's keyring, which outlasts this run: take it away.
      await invoke(session, "auth_logout");
      await session.end();
    }
  });

  test("a policy block and a full plan hold the link and publishing back", async () => {
    const session = await startPage(driver, program);
    const page = driving(() => session);
    try {
      const id = await signInAndOpen(session, "Held back");
      await fake.control("PATCH", `/__fake/sharing/${id}`, {
        blocked: { reason: "Reported for spam" },
        plan: { maxCollaborators: 0, tier: "free" },
      });
      await openShareDialog(session);
      const text = await dialogText(session);
      assert.match(text, /Sharing for this document is restricted under our policies\./);
      assert.match(text, /Reason: Reported for spam/);
      assert.match(text, /write to support@quorvane\.ai\./);
      assert.match(
        text,
        /Your plan allows 0 people per document\. Upgrade to invite more\. See plans/,
      );
      assert.deepEqual(
        await session.execute(`
        const dialog = document.querySelector('[role=dialog]');
        const publish = [...dialog.querySelectorAll('button')]
          .find((b) => b.textContent.trim() === 'Publish');
        return [dialog.querySelector('select[aria-label="General access"]').disabled,
                publish.disabled];`),
        [true, true],
      );

      // The service still decides about invites: the form stays, the refusal shows.
      await page.typeInto(field("Email to invite"), bo.email);
      await page.clickOn(inDialog(button("Invite")));
      assert.equal(await inviteError(session), "You've reached the limit for this plan.");
      await session.execute("document.activeElement?.blur()");
      await screenshot(session, env, path.join(artifacts, "share-dialog-blocked.png"));
    } finally {
      await invoke(session, "auth_logout");
      await session.end();
    }
  });
});
