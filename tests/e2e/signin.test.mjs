// Signing in from the page and taking this computer's documents into the account, in the real
// window against the account service fake: the sign-in page, the offer after signing in, the
// plan's version limit, the upload with a rate-limited request, and what the fake was asked.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";

import { endWithFake, startWithFake } from "./lib/account.mjs";
import { localApi } from "./lib/bridge.mjs";
import { button, driving } from "./lib/driving.mjs";
import { sql } from "./lib/closing.mjs";
import { openDocument, seedLocalDocument } from "./lib/editor.mjs";
import { screenshot as takeScreenshot, until } from "./lib/page.mjs";
import { WAIT_LIMIT_MS } from "./lib/waiting.mjs";
import { artifacts, testHome } from "./lib/run.mjs";

const home = testHome("signin");
const database = path.join(home, "data", "ai.quorvane.docs", "docs.sqlite3");
const ann = { email: "ann@example.com", password: "correct horse battery", name: "Ann Lee" };
// The plan keeps two automatic versions per document.
const LIMITS = { tier: "free", effectiveMaxVersions: 2, maxVersions: 2 };
let env;
let fake;
let session;

before(async () => {
  ({ fake, env, session } = await startWithFake(home, [ann]));
});

after(() => endWithFake(session, home));

const { shows, element, clickOn, typeInto } = driving(() => session);
const inDialog = (xpath) => `//*[@role="dialog"]${xpath}`;

// The window's content on the screen may lag the page by up to a second after a resize or a new
// dialog (seen under Xvfb); the pause keeps the picture from showing the page before.
async function screenshot(name, options) {
  await plainDelay(1500);
  return takeScreenshot(session, env, path.join(artifacts, name), options);
}

// The window as wide as it may be made (the program keeps a minimum size), once the page is too.
async function resize(rect, width) {
  await session.setRect({ ...rect, width, height: 860 });
  const made = (await session.rect()).width;
  await shows(`a page ${made} px wide`, `return innerWidth === arguments[0]`, made);
  return made;
}

const dialogTitle = () =>
  session.execute(`return document.querySelector('[role=dialog] h2')?.textContent ?? null`);
const dialogText = () =>
  session.execute(`return document.querySelector('[role=dialog]')?.textContent ?? ''`);

function dialogShows(title) {
  return shows(
    `the dialog "${title}"`,
    `return document.querySelector('[role=dialog] h2')
      ?.textContent === arguments[0]`,
    title,
  );
}

function toastShows(text) {
  return shows(
    `the toast "${text}"`,
    `return [...document.querySelectorAll('[aria-live=polite] > div')]
      .some((toast) => toast.textContent === arguments[0])`,
    text,
  );
}

// More automatic versions of a document, older than its first, written straight into the store.
async function addAutoVersions(id, count) {
  for (let n = 1; n <= count; n++) {
    const when = `2026-01-0${n}T09:00:00.000Z`;
    await sql(
      database,
      `INSERT INTO versions (id, doc_id, name, is_auto, content_json, plain_text,
        word_count, created_at) VALUES ('ver_e2e_${id}_${n}', '${id}', NULL, 1,
        '{"type":"doc","content":[]}', 'Older text ${n}', 2, '${when}')`,
      env,
    );
  }
}

async function signIn(password) {
  await typeInto('//input[@id="email"]', ann.email);
  await typeInto('//input[@id="password"]', password);
  await clickOn('//button[@type="submit"]');
}

async function signOut() {
  await clickOn(button("Account"));
  await clickOn(button("Sign out"));
  await shows(
    "the signed-out sidebar",
    `return [...document.querySelectorAll('aside a')]
      .some((a) => a.textContent === 'Sign in')`,
  );
}

async function openSignIn() {
  await clickOn(`//aside//a[normalize-space()="Sign in"]`);
  await shows(
    "the sign-in page",
    `return document.querySelector('h1')?.textContent === 'Welcome back'`,
  );
}

const plainDelay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const focusedId = () => session.execute("return document.activeElement?.id ?? null");

describe("signing in and uploading this computer's documents", () => {
  const ids = {};

  test("the sign-in page in the light and dark themes and in a narrow window", async () => {
    ids.budget = await seedLocalDocument(
      session,
      "Quarterly budget",
      "Travel went down, licences went up.",
    );
    ids.notes = await seedLocalDocument(
      session,
      "Reading notes",
      "Stocks, flows and feedback loops.",
    );
    ids.trip = await seedLocalDocument(session, "Lake trip", "Two days by the lake in June.");
    await addAutoVersions(ids.notes, 4);
    await openSignIn();
    const rect = await session.rect();
    await resize(rect, 1280);
    await screenshot("signin-light.png");
    assert.equal(await session.execute(`return document.querySelector('main img')`), null);

    await session.execute(`localStorage.setItem('docs_theme', 'dark')`);
    await session.command("POST", "/refresh", {});
    await shows(
      "the dark sign-in page",
      `return document.documentElement.classList.contains('dark')
        && document.querySelector('h1')?.textContent === 'Welcome back'`,
    );
    await screenshot("signin-dark.png");
    await session.execute(`localStorage.setItem('docs_theme', 'light')`);
    await session.command("POST", "/refresh", {});
    await shows(
      "the light sign-in page",
      `return !document.documentElement.classList.contains('dark')
        && document.querySelector('h1')?.textContent === 'Welcome back'`,
    );

    assert.ok((await resize(rect, 720)) < 1024);
    await shows(
      "the narrow layout",
      `return document.querySelector('main a[aria-label]')
        ?.getBoundingClientRect().width > 0`,
    );
    await screenshot("signin-narrow.png");
    await resize(rect, 1280);
  });

  test("the service's refusals: a taken address without a code, a slow wrong password", async () => {
    await clickOn('//main//a[normalize-space()="Sign up"]');
    await shows(
      "the sign-up page",
      `return document.querySelector('h1')?.textContent === 'Create your account'`,
    );
    await fake.script("POST", "/auth/register", {
      status: 409,
      times: 1,
      body: JSON.stringify({ message: "Taken" }),
    });
    await typeInto('//input[@id="name"]', "Ann Lee");
    await typeInto('//input[@id="email"]', ann.email);
    await typeInto('//input[@id="password"]', ann.password);
    await typeInto('//input[@id="confirmPassword"]', ann.password);
    await clickOn('//button[@type="submit"]');
    await shows(
      "the alert",
      `return document.querySelector('[role=alert]')?.textContent
        === 'This email is already registered. Please sign in.'`,
    );
    // The pressed button was disabled while the form went out; the focus comes back into the
    // form, on the field to fix, once the button is enabled again (a render after the alert).
    await until("the focus on the email field", async () => (await focusedId()) === "email");
    await screenshot("signup-taken.png");

    await clickOn('//main//a[normalize-space()="Sign in"]');
    await shows(
      "the sign-in page",
      `return document.querySelector('h1')?.textContent === 'Welcome back'`,
    );
    await fake.script("POST", "/auth/login", {
      status: 401,
      times: 1,
      delayMs: 1500,
      body: JSON.stringify({ message: "No" }),
    });
    await signIn(ann.password);
    await shows(
      "the busy button",
      `const b = document.querySelector('button[type=submit]');
        return b.disabled && b.textContent === 'Working…'`,
    );
    await shows(
      "the alert",
      `return document.querySelector('[role=alert]')?.textContent
        === 'Incorrect email or password.'`,
    );
    assert.equal(
      await session.execute(`return document.querySelector('button[type=submit]').disabled`),
      false,
    );
    await until("the focus on the password field", async () => (await focusedId()) === "password");

    // A failure that no field can mend leaves the focus on the button, to try again.
    await fake.script("POST", "/auth/login", { status: 503, times: 1, body: "{}" });
    await clickOn('//button[@type="submit"]');
    await shows(
      "the alert",
      `return document.querySelector('[role=alert]')?.textContent
        .startsWith('The service is temporarily unavailable.')`,
    );
    assert.equal(
      await session.execute(
        `return document.activeElement === document.querySelector('button[type=submit]')`,
      ),
      true,
    );
  });

  test("a wrong password is told with the fields kept; the right one brings the offer once", async () => {
    await fake.script("GET", "/api/docs-hub/me/limits", {
      status: 200,
      body: JSON.stringify(LIMITS),
    });
    await signIn("not my password");
    await shows(
      "the alert",
      `return document.querySelector('[role=alert]')?.textContent
            === 'Incorrect email or password.'`,
    );
    assert.deepEqual(
      await session.execute(`return ['email', 'password']
            .map((id) => document.getElementById(id).value)`),
      [ann.email, "not my password"],
    );

    await signIn(ann.password);
    await dialogShows("Upload documents from this computer?");
    assert.equal(await session.execute("return location.hash"), "#/");
    const text = await dialogText();
    assert.match(text, /3 documents on this computer aren't in your account yet\./);
    assert.match(text, /3 of 3 selected/);
    assert.match(text, /Reading notes.*5 versions.*Over plan limit/);
    await screenshot("upload-offer.png", { dark: true });

    // Closing the offer the sign-in opened declines it, on the native side too.
    await clickOn(inDialog(button("Not now")));
    await toastShows(
      "Your documents stay on this computer. You can upload them any time from the sidebar.",
    );
    assert.match(
      await sql(database, `SELECT key FROM kv WHERE key LIKE 'sync_declined:%'`, env),
      /^sync_declined:usr_\d+$/,
    );
    await plainDelay(1000);
    assert.equal(await dialogTitle(), null, "the offer came only once");
  });

  test("over the plan's limit, only the newest versions go up, through a rate-limited request", async () => {
    await clickOn(button("Upload 3 to account"));
    await dialogShows("Upload documents from this computer?");
    await clickOn(inDialog(button("Upload 3 documents")));
    await dialogShows("Change your plan to keep every version");
    assert.match(
      await dialogText(),
      new RegExp(
        "1 document has more saved versions than your Free plan keeps \\(2 per document\\)\\." +
          "Reading notes · 5 saved versions",
      ),
    );
    await screenshot("upload-limit.png", { dark: true });

    // The first create is refused with 429 once: the upload waits, says so, and goes on.
    await fake.script("POST", "/api/docs-hub/documents", {
      status: 429,
      times: 1,
      body: JSON.stringify({ error: { code: "RATE_LIMITED", message: "Slow down" } }),
    });
    await fake.clearRequests();
    await clickOn(inDialog(button("Upload only the newest 2 versions")));
    await shows(
      "the waiting line",
      `return document.querySelector('[role=dialog]')?.textContent
            .includes('The server is limiting requests. Continuing in 20 seconds.')`,
    );
    assert.equal(await dialogTitle(), "Uploading documents");
    await screenshot("upload-progress.png", { dark: true });
    await until(
      "the end of the upload",
      async () => (await dialogTitle()) === "Upload finished",
      2 * WAIT_LIMIT_MS,
    );
    assert.match(await dialogText(), /3 documents were uploaded to your account\./);
    assert.ok(await element(inDialog(button("Show account documents"))));
    await screenshot("upload-done.png", { dark: true });

    const asked = (await fake.requests()).filter((r) => r.path !== "/api/docs-hub/me/limits");
    const base = "/api/docs-hub/documents";
    const made = asked.filter((r) => r.method === "POST" && r.path === base).map((r) => r.body);
    const cloudIds = [];
    for (const r of asked) {
      const id = r.path.match(/^\/api\/docs-hub\/documents\/([^/]+)\//)?.[1];
      if (id && !cloudIds.includes(id)) cloudIds.push(id);
    }
    assert.equal(cloudIds.length, 3);
    const [newest, middle, oldest] = cloudIds;
    const steps = (id, versions) => [
      ...Array.from({ length: versions }, () => [
        `POST ${base}/${id}/snapshot`,
        `POST ${base}/${id}/versions`,
      ]).flat(),
      `POST ${base}/${id}/snapshot`,
    ];
    // Newest edited first; the first create twice (429, then 201); no state was ever synced
    // (the documents have no edit history), Reading notes only its two newest versions.
    assert.deepEqual(
      asked.map((r) => `${r.method} ${r.path}`),
      [
        `POST ${base}`,
        `POST ${base}`,
        ...steps(newest, 1),
        `POST ${base}`,
        ...steps(middle, 2),
        `POST ${base}`,
        ...steps(oldest, 1),
      ],
    );
    assert.deepEqual(made, [
      '{"title":"Lake trip"}',
      '{"title":"Lake trip"}',
      '{"title":"Reading notes"}',
      '{"title":"Quarterly budget"}',
    ]);
    const names = asked
      .filter((r) => r.path.endsWith("/versions"))
      .map((r) => JSON.parse(r.body).name);
    assert.equal(names.length, 4);
    for (const name of names) {
      assert.match(name, /^Saved on this computer · \d{4}-\d\d-\d\d \d\d:\d\d$/);
    }
    // The two replayed versions of Reading notes are its newest: the seeded ones are older.
    const notesContents = asked
      .filter((r) => r.path === `${base}/${middle}/snapshot`)
      .map((r) => JSON.parse(r.body).plainText);
    assert.deepEqual(notesContents, [
      "Older text 4",
      "Stocks, flows and feedback loops.",
      "Stocks, flows and feedback loops.",
    ]);

    await clickOn(inDialog(button("OK")));
    await shows("the dialog gone", `return !document.querySelector('[role=dialog]')`);
    await shows(
      "the upload button gone",
      `return ![...document.querySelectorAll('aside button')]
            .some((b) => b.textContent.includes('to account'))`,
    );
    assert.equal(
      await sql(database, `SELECT COUNT(*) FROM documents WHERE cloud_id IS NOT NULL`, env),
      "3",
    );
  });

  test("signing out and in again offers nothing when nothing is left", async () => {
    await signOut();
    await openSignIn();
    await fake.clearRequests();
    await signIn(ann.password);
    await shows(
      "the home page",
      `return location.hash === '#/' &&
        !!document.querySelector('input[type=search]')`,
    );
    await plainDelay(1500);
    assert.equal(await dialogTitle(), null);
    assert.equal(
      await session.execute(`return document.querySelectorAll('[aria-live=polite] > div').length`),
      0,
    );
    const asked = (await fake.requests()).map((r) => `${r.method} ${r.path}`);
    // The sign-in (with the user it answers) and the plan's checks; no document was sent.
    const allowed = ["POST /auth/login", "GET /api/docs-hub/me", "GET /api/docs-hub/me/limits"];
    assert.ok(asked.includes("POST /auth/login"));
    assert.ok(
      asked.every((r) => allowed.includes(r)),
      `only sign-in and plan checks: ${asked}`,
    );
  });

  test("signed in from a document's share notice, the upload ends on the account's list", async () => {
    await signOut();
    const trip = await seedLocalDocument(
      session,
      "Trip notes",
      "Ferry at nine, then the coast path.",
    );
    await seedLocalDocument(session, "Garden plan", "Tulips along the fence in October.");
    await openDocument(session, trip);
    await clickOn(button("Share"));
    await dialogShows("Share this document");
    await clickOn(inDialog('//a[normalize-space()="Sign in"]'));
    await shows(
      "the sign-in page",
      `return document.querySelector('h1')?.textContent === 'Welcome back'`,
    );
    await signIn(ann.password);
    // Back on the document, the offer after the sign-in comes over the editor.
    await dialogShows("Upload documents from this computer?");
    assert.equal(await session.execute("return location.hash"), `#/d/${trip}`);
    await clickOn(inDialog(button("Upload 2 documents")));
    await until(
      "the end of the upload",
      async () => (await dialogTitle()) === "Upload finished",
      60000,
    );
    await clickOn(inDialog(button("Show account documents")));
    await shows(
      "the account's list",
      `return location.hash === '#/' &&
            document.querySelector('#home-list')?.textContent === 'Recent · Quorvane account'`,
    );
    await shows(
      "the uploaded documents",
      `const titles = [...document.querySelectorAll(
            'section[aria-labelledby=home-list] li')].map((li) => li.textContent);
            return ['Trip notes', 'Garden plan'].every((t) => titles.some((s) => s.includes(t)))`,
    );
  });
});
