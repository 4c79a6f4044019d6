// The two account pages mounted in the whole page over the faked bridge: what they send, what
// they show when it fails, and where they leave for.
import { act, createElement as h } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { PageRoot } from "../../PageRoot";
import { loadDeferredScreens } from "../../entry/deferredScreens";
import { answer, callsOf, resetFakeNative } from "../../test/fakeNative";
import { cleanup, click, render, settle } from "../../test/render";
import { ann, deferred, typeInto } from "../../test/homeHarness";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

// The page loads its deferred script after its first paint: loaded before the cases, no load is
// still on its way when the file's environment is torn down.
beforeAll(() => loadDeferredScreens());
beforeEach(() => {
  resetFakeNative();
  localStorage.clear();
  localStorage.setItem("docs_lang", "en");
  answer("auth_restore", () => ({ status: "anonymous", user: null }));
  answer("window.set_title", () => null);
  answer("local_api", () => ({ status: 200, data: { documents: [], nextCursor: null } }));
  answer("sync_plan", () => ({ docs: [], limits: null, overLimit: [], maxAutoVersions: null }));
});
afterEach(async () => {
  await cleanup();
  window.history.replaceState(null, "", "#/");
});

const signedIn = { status: 200, data: { accessToken: "a", refreshToken: "r", user: ann } };

async function open(hash: string) {
  window.history.replaceState(null, "", hash);
  const { container } = await render(h(PageRoot));
  await settle();
  const input = (id: string) => container.querySelector(`#${id}`) as HTMLInputElement;
  const submit = () => container.querySelector("button[type=submit]") as HTMLButtonElement;
  return {
    container,
    input,
    submit,
    alert: () => container.querySelector("[role=alert]")?.textContent ?? null,
    heading: () => container.querySelector("h1")?.textContent,
    async fill(values: Record<string, string>) {
      for (const [id, value] of Object.entries(values)) await typeInto(input(id), value);
    },
    async send() {
      await act(async () => click(submit()));
      await settle();
    },
  };
}

describe("SignInPage", () => {
  it("shows a wrong password in the alert, keeps the fields, then signs in and leaves", async () => {
    let reply: unknown = { status: 401, data: { error: { code: "AUTH_FAILED", message: "x" } } };
    answer("auth_login", () => reply);
    const page = await open("#/signin?redirect=%2Fd%2Fa%3Fcomment%3Db");
    expect(page.heading()).toBe("Welcome back");
    expect(page.submit().disabled).toBe(true);
    await page.fill({ email: "  ann@example.com ", password: " wrong " });
    expect(page.submit().disabled).toBe(false);
    await page.send();
    expect(page.alert()).toBe("Incorrect email or password.");
    // An e-mail field drops surrounding blanks of its own; the password keeps them.
    expect([page.input("email").value, page.input("password").value]).toEqual([
      "ann@example.com",
      " wrong ",
    ]);
    expect(page.submit().disabled).toBe(false);
    expect(callsOf("auth_login")).toEqual([{ email: "ann@example.com", password: " wrong " }]);

    reply = signedIn;
    const before = window.history.length;
    await page.send();
    expect(window.location.hash).toBe("#/d/a?comment=b");
    expect(window.history.length).toBe(before); // replaced, not pushed
  });

  it("sends the focus back to the password after wrong credentials", async () => {
    answer("auth_login", () => ({ status: 401, data: null }));
    const page = await open("#/signin");
    await page.fill({ email: "ann@example.com", password: "wrong" });
    page.submit().focus();
    await page.send();
    expect(page.alert()).toBe("Incorrect email or password.");
    expect(document.activeElement).toBe(page.input("password"));
  });

  it("says Working… and stays disabled while the answer is slow", async () => {
    const slow = deferred<unknown>();
    answer("auth_login", () => slow.promise);
    const page = await open("#/signin");
    await page.fill({ email: "ann@example.com", password: "secret" });
    await page.send();
    expect(page.submit().textContent).toBe("Working…");
    expect(page.submit().disabled).toBe(true);
    await settle(() => slow.resolve({ status: 503, data: null }));
    expect(page.alert()).toBe("The service is temporarily unavailable. Please try again shortly.");
    expect(page.submit().textContent).toBe("Sign in");
  });

  it.each<[string, string]>([
    ["sign-in", "#/signin?redirect=%2Fd%2Fa"],
    ["sign-up", "#/signup?redirect=%2Fd%2Fa"],
  ])("a %s that ends after the user walked away leaves them where they are", async (kind, hash) => {
    const slow = deferred<unknown>();
    answer(kind === "sign-in" ? "auth_login" : "auth_register", () => slow.promise);
    const page = await open(hash);
    await page.fill(
      kind === "sign-in"
        ? { email: "ann@example.com", password: "secret12" }
        : {
            name: "Ann",
            email: "ann@example.com",
            password: "secret12",
            confirmPassword: "secret12",
          },
    );
    await page.send();
    // "Back to Docs" while the answer is still on its way.
    const back = [...page.container.querySelectorAll("a")].find(
      (a) => a.textContent === "Back to Docs",
    )!;
    await act(async () => click(back));
    // The hash's own event comes a turn later.
    await settle(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(page.heading()).not.toBe("Welcome back");
    await settle(() => slow.resolve(signedIn));
    expect(window.location.hash).toBe("#/");
  });

  it.each<[string, string]>([
    ["#/signin?redirect=%2F%2Fx", "#/"],
    ["#/signin?redirect=%2Fd%2Fa%3Fcomment%3Db", "#/d/a?comment=b"],
    ["#/signin?redirect=https%3A%2F%2Fexample.com", "#/"],
    ["#/signin", "#/"],
  ])("arriving at %s while signed in goes to %s", async (hash, target) => {
    answer("auth_restore", () => ({ status: "authenticated", user: ann }));
    await open(hash);
    expect(window.location.hash).toBe(target);
  });

  it("links to sign-up with the return path only when it is not the home page", async () => {
    const page = await open("#/signin?redirect=%2Fd%2Fa%3Fcomment%3Db");
    const link = [...page.container.querySelectorAll("a")].find((a) => a.textContent === "Sign up");
    expect(link?.getAttribute("href")).toBe("#/signup?redirect=%2Fd%2Fa%3Fcomment%3Db");
    await cleanup();
    const plain = await open("#/signin?redirect=%2F%2Fx");
    const home = [...plain.container.querySelectorAll("a")].find(
      (a) => a.textContent === "Sign up",
    );
    expect(home?.getAttribute("href")).toBe("#/signup");
  });

  it("shows and hides the password", async () => {
    const page = await open("#/signin");
    const toggle = page.container.querySelector("button[aria-label='Show password']")!;
    expect(page.input("password").type).toBe("password");
    await act(async () => click(toggle));
    expect(page.input("password").type).toBe("text");
    expect(toggle.getAttribute("aria-label")).toBe("Hide password");
  });

  it("draws the mark inline: no image the page would have to load", async () => {
    const page = await open("#/signin");
    expect(page.container.querySelector("img")).toBeNull();
    expect(
      page.container.querySelector("main a[aria-label='Quorvane Docs home'] svg"),
    ).not.toBeNull();
  });
});

describe("SignUpPage", () => {
  it("explains a taken address, then registers with trimmed texts and leaves", async () => {
    let reply: unknown = { status: 409, data: { message: "taken" } };
    answer("auth_register", () => reply);
    const page = await open("#/signup?redirect=%2Fd%2Fx");
    await page.fill({ name: " Ann ", email: " ann@example.com ", password: "1234567" });
    expect(page.container.textContent).toContain("Password must be at least 8 characters.");
    expect(page.input("password").getAttribute("aria-invalid")).toBe("true");
    await page.fill({ password: "12345678", confirmPassword: "1234567" });
    expect(page.container.textContent).toContain("Passwords don't match.");
    expect(page.submit().disabled).toBe(true);
    await page.fill({ confirmPassword: "12345678" });
    expect(page.submit().disabled).toBe(false);
    await page.send();
    expect(page.alert()).toBe("This email is already registered. Please sign in.");
    expect(page.input("name").value).toBe(" Ann ");
    expect(document.activeElement).toBe(page.input("email"));

    reply = { ...signedIn, status: 200 };
    await page.send();
    expect(callsOf("auth_register").at(-1)).toEqual({
      name: "Ann",
      email: "ann@example.com",
      password: "12345678",
    });
    expect(window.location.hash).toBe("#/d/x");
  });
});
