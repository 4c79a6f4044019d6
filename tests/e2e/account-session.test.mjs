// The account on a network that fails, in the real window against the account service fake: a
// start while the service does not answer is "Offline", stays so through an account list the
// service cannot serve, and ends as soon as the service answers again; signing out takes effect
// at once while the service's sign-out notice hangs, and leaves no token behind; a session the
// service ends while an account document's words are unsent keeps them on the screen.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { cloudApi, signIn } from "./lib/cloud.mjs";
import { button, driving } from "./lib/driving.mjs";
import { openDocument, typeInEditor } from "./lib/editor.mjs";
import { END } from "./lib/keys.mjs";
import { picturesAtBothSizes, until } from "./lib/page.mjs";
import { artifacts, program, testHome } from "./lib/run.mjs";
import { Session } from "./lib/webdriver.mjs";

const home = testHome("account-session");
const ann = { email: "ann.net@example.com", password: "correct horse battery", name: "Ann Net" };
let env;
let fake;
let session;

before(async () => {
  ({ fake, env, session } = await startWithFake(home, [ann]));
});

after(() => endWithFake(session, home));

const { clickOn, shows } = driving(() => session);

const pageText = () => session.execute("return document.body.innerText");
const offlineBadge = () =>
  session.execute(`return [...document.querySelectorAll('header span')]
    .some((span) => span.textContent === 'Offline')`);
const signedOutSidebar = () =>
  session.execute(`return [...document.querySelectorAll('aside a')]
    .some((a) => a.textContent === 'Sign in')`);

// A new start of the program: the access token, held in memory only, is gone with the old one.
async function restart() {
  const url = session.base;
  await session.end();
  session = await Session.start(url, program);
  await until("the home page", () =>
    session.execute('return !!document.querySelector("input[type=search]")'),
  );
}

describe("the account on a failing network", () => {
  test("a session the service ends keeps the unsent words on the screen, read-only", async () => {
    await fake.clearScripts();
    await signIn(session, ann);
    const { id } = (await cloudApi(session, "POST", "documents", { title: "Field report" })).data;
    await openDocument(session, id);
    // One save fails; then the service ends the session: every call and the refresh refused.
    const sync = `/api/docs-hub/documents/${id}/sync`;
    await fake.script("POST", sync, { status: 500, times: 1 });
    await fake.script("POST", sync, { status: 401 });
    await fake.script("POST", "/auth/refresh", { status: 401 });
    await typeInEditor(session, END + "words the account never got");
    await until("the notice", async () =>
      (
        await session.execute('return document.querySelector("[data-held-edits]")?.innerText ?? ""')
      ).includes("words the account never got"),
    );
    assert.match(await pageText(), /You were signed out/);
    assert.equal(
      await session.execute(
        'return document.querySelector(".print-page ' +
          '[role=textbox]").getAttribute("aria-readonly")',
      ),
      "true",
    );
    assert.ok((await pageText()).includes("words the account never got"));
    await picturesAtBothSizes(session, env, artifacts, "session-ended-notice");
    await fake.clearScripts();
    await restart();
  });

  test(
    'an offline start stays offline through "Owned by me", and comes back when the service ' +
      "answers",
    async () => {
      await restart();
      await signIn(session, ann);
      await fake.script("POST", "/auth/refresh", { status: 503 });
      await restart();
      await until("the Offline badge", offlineBadge);
      await fake.clearRequests();
      await clickOn(button("Owned by me"));
      // The list cannot come; the session stays, and so does the badge.
      await until("the list tried", async () =>
        (await fake.requests()).some((r) => r.path === "/auth/refresh"),
      );
      await shows(
        "the account's view",
        `return document.querySelector('#home-list')?.textContent.startsWith('Owned by me')`,
      );
      // What the page makes of the failed call has come once the list's spinner is gone.
      await shows("the list settled", `return !document.querySelector('main [role=status]')`);
      assert.equal(await signedOutSidebar(), false);
      assert.equal(await offlineBadge(), true);

      // The service answers again: the page finds out by itself, without another account call.
      await fake.clearScripts();
      await until("the badge gone", async () => !(await offlineBadge()));
      assert.equal(await signedOutSidebar(), false);
    },
  );

  test("Sign out while the service's notice hangs: signed out at once, no token left", async () => {
    await fake.clearScripts();
    // A window of its own: the previous case ended with a new start.
    await restart();
    if (await signedOutSidebar()) await signIn(session, ann);
    await fake.script("POST", "/auth/logout", { delayMs: 120000 });
    await clickOn(button("Account"));
    await clickOn(button("Sign out"));
    await until("the signed-out sidebar", signedOutSidebar);
    assert.ok(!(await pageText()).includes("Offline"));
    // No token is left behind: a new start, with the notice still held, is signed out.
    await restart();
    assert.equal(await signedOutSidebar(), true);
  });
});
