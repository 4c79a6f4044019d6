// The account on a network that fails, in the real window against the account service fake: a
// start while the service does not answer is "Offline", stays so through an account list the
// service cannot serve, and ends as soon as the service answers again; signing out takes effect
// at once while the service's sign-out notice hangs, and leaves no token behind; a session the
// service ends while an account document's words are unsent keeps them on the screen; a refresh
// answered 200 without a token (a network's own sign-in page) is offline, not signed out, on the
// page and at the next start alike; and 130 calls waiting behind a refresh that hangs share that
// one refresh, while Sign out with them waiting happens and leaves no token behind.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { invoke } from "./lib/bridge.mjs";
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
// Answers once the start's session is settled (signed in, or out), so that what the case does
// to the service next does not meet the start's own refresh halfway.
async function restart() {
  const url = session.base;
  await session.end();
  session = await Session.start(url, program);
  await until("the home page with its session settled", () =>
    session.execute(`return !!document.querySelector("input[type=search]") &&
      (!!document.querySelector('header [aria-label="Account"]') ||
        [...document.querySelectorAll("header a")].some((a) => a.textContent === "Sign in"))`),
  );
}

describe("the account on a failing network", () => {
  test("a session the service ends keeps the unsent words on the screen, read-only", async () => {
    await fake.clearScripts();
    await signIn(session, ann);
    const { id } = (await cloudApi(session, "POST", "documents", { title: "Field report" })).data;
    await openDocument(session, id);
    // Saves fail while the words are typed (on a busy machine the typing can outlast a save or
    // two); then the service ends the session: every call and the refresh refused.
    const sync = `/api/docs-hub/documents/${id}/sync`;
    await fake.script("POST", sync, { status: 500 });
    await typeInEditor(session, END + "words the account never got");
    await until("the words typed", async () =>
      (await session.execute('return document.querySelector(".ProseMirror").innerText')).includes(
        "words the account never got",
      ),
    );
    // The refresh is refused, and the saves go from failing to refused in one step: a save that
    // went through in between would leave nothing unsent.
    await fake.script("POST", "/auth/refresh", { status: 401 });
    await fake.script("POST", sync, { status: 401 }, { replace: true });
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
      await fake.clearScripts();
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

  test("a refresh answered 200 with a network's own page is offline, now and at the next start", async () => {
    await fake.clearScripts();
    await restart();
    if (await signedOutSidebar()) await signIn(session, ann);
    // The network answers the refresh with its sign-in page, and then the access token expires:
    // in the other order, a call of the page's own could renew the token in between.
    await fake.script("POST", "/auth/refresh", {
      status: 200,
      body: "<html><body>Sign in to the hotel Wi-Fi</body></html>",
      contentType: "text/html",
    });
    await fake.clearRequests();
    await fake.revokeAccessTokens();
    await clickOn(button("Owned by me"));
    await until("the refresh tried", async () =>
      (await fake.requests()).some((r) => r.path === "/auth/refresh"),
    );
    await until("the Offline badge", offlineBadge);
    await shows("the list settled", `return !document.querySelector('main [role=status]')`);
    assert.equal(await signedOutSidebar(), false);
    assert.ok(!(await pageText()).includes("You were signed out"));
    // The next start, on the same network, agrees: still signed in, offline.
    await restart();
    await until("the Offline badge", offlineBadge);
    assert.equal(await signedOutSidebar(), false);
    assert.equal((await fake.requests()).filter((r) => r.path === "/auth/logout").length, 0);
    await fake.clearScripts();
    await until("the badge gone", async () => !(await offlineBadge()));
    assert.equal(await signedOutSidebar(), false);
  });

  test("130 calls behind a refresh that hangs share it, and Sign out with them waiting happens", async () => {
    await fake.clearScripts();
    await restart();
    if (await signedOutSidebar()) await signIn(session, ann);
    // The refresh's answer starts and never ends, until the test lets it; then the access token
    // expires (in the other order, a call of the page's own could renew it in between).
    await fake.script("POST", "/auth/refresh", {
      status: 503,
      pieces: [{ bytes: "{}" }],
      stayOpen: true,
      times: 1,
    });
    await fake.clearRequests();
    await fake.revokeAccessTokens();
    // The bridge's answer catcher, then 130 account calls posted at once, none awaited.
    await invoke(session, "local_info");
    const calls = 130;
    await session.execute(
      `window.__pile = [];
      for (let i = 0; i < arguments[0]; i++) {
        const id = 'pile-' + i;
        window.__qvTest.waiting.set(id, (answer) => window.__pile.push(answer));
        window.webkit.messageHandlers.qv.postMessage(JSON.stringify({id, cmd: 'cloud_api',
          args: {method: 'GET', path: '/api/docs-hub/documents?view=trash&from=e2e-pile'}, key: window.__qvKey}));
      }`,
      calls,
    );
    const listCalls = async () =>
      (await fake.requests()).filter(
        (r) => r.target === "/api/docs-hub/documents?view=trash&from=e2e-pile",
      );
    await until("every call met 401 and waits for the refresh", async () => {
      return (await listCalls()).length === calls;
    });
    assert.equal((await fake.requests()).filter((r) => r.path === "/auth/refresh").length, 1);

    await clickOn(button("Account"));
    await clickOn(button("Sign out"));
    await until("the signed-out sidebar", signedOutSidebar);
    await until("the notice sent", async () =>
      (await fake.requests()).some((r) => r.path === "/auth/logout"),
    );
    assert.ok(!(await pageText()).includes("signed in; try again"));

    // The refresh ends: every waiting call answers at once, from that one refresh, and none of
    // them went out again.
    await fake.releaseStreams();
    await until(
      "every answer",
      async () => (await session.execute("return window.__pile.length")) === calls,
    );
    const answers = await session.execute("return window.__pile");
    for (const { kind, payload } of answers) {
      assert.equal(kind, "resolve", JSON.stringify(payload));
      const answer = typeof payload === "string" ? JSON.parse(payload) : payload;
      assert.equal(answer.status, 401, JSON.stringify(answer));
    }
    assert.equal((await fake.requests()).filter((r) => r.path === "/auth/refresh").length, 1);
    assert.equal((await listCalls()).length, calls);
    // No token is left: a new start is signed out.
    await restart();
    assert.equal(await signedOutSidebar(), true);
  });
});
