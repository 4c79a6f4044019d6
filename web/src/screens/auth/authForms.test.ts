import { describe, expect, it } from "vitest";
import { ApiError } from "../../lib/api/apiError";
import { DICTIONARIES } from "../../lib/i18n/dictionaries";
import { makeTranslate } from "../../lib/i18n/translate";
import {
  EMAIL_PATTERN,
  canSubmitSignIn,
  canSubmitSignUp,
  confirmHintKey,
  crossLink,
  passwordHintKey,
  signInArguments,
  signInErrorText,
  signUpArguments,
  signUpErrorText,
  signUpProblem,
  type SignUpForm,
} from "./authForms";

const t = makeTranslate(DICTIONARIES.en, DICTIONARIES.en);
const good: SignUpForm = {
  name: "Ann",
  email: "ann@example.com",
  password: "12345678",
  confirm: "12345678",
};

describe("the sign-in form", () => {
  it.each<[string, string, string, boolean, boolean]>([
    ["both filled", "ann@example.com", "secret", false, true],
    ["blanks only as e-mail still count", "   ", "secret", false, true],
    ["no e-mail", "", "secret", false, false],
    ["no password", "ann@example.com", "", false, false],
    ["busy", "ann@example.com", "secret", true, false],
  ])("%s", (_name, email, password, busy, enabled) => {
    expect(canSubmitSignIn({ email, password }, busy)).toBe(enabled);
  });

  it("sends the e-mail trimmed and the password as typed", () => {
    expect(signInArguments({ email: " \tann@example.com\n", password: "  pass word " })).toEqual([
      "ann@example.com",
      "  pass word ",
    ]);
    expect(signInArguments({ email: "   ", password: "x" })).toEqual(["", "x"]);
  });
});

describe("the sign-up form", () => {
  it.each<[string, Partial<SignUpForm>, boolean, string | null]>([
    ["everything right", {}, true, null],
    ["a one-character name", { name: " A " }, false, null],
    ["a two-character name after trimming", { name: "  Al " }, true, null],
    ["no dot after the @", { email: "ann@example" }, false, "auth.invalidEmail"],
    ["two @", { email: "ann@@example.com" }, false, "auth.invalidEmail"],
    ["a blank inside the address", { email: "an n@example.com" }, false, "auth.invalidEmail"],
    ["blanks around the address", { email: "  ann@example.com " }, true, null],
    [
      "a seven-character password",
      { password: "1234567", confirm: "1234567" },
      false,
      "auth.passwordTooShort",
    ],
    ["a confirmation that differs", { confirm: "12345679" }, false, "auth.passwordMismatch"],
  ])("%s", (_name, change, enabled, problem) => {
    const form = { ...good, ...change };
    expect(canSubmitSignUp(form, false)).toBe(enabled);
    expect(signUpProblem(form)).toBe(problem);
  });

  it("is disabled while busy", () => {
    expect(canSubmitSignUp(good, true)).toBe(false);
  });

  it("trims the name and e-mail, never the password", () => {
    expect(
      signUpArguments({
        ...good,
        name: " Ann Lee ",
        email: " ann@example.com ",
        password: " 12345678 ",
      }),
    ).toEqual(["Ann Lee", "ann@example.com", " 12345678 "]);
  });

  it.each<[string, string, string | null, string | null]>([
    ["", "", null, null],
    ["1", "", "auth.passwordTooShort", null],
    ["1234567", "1", "auth.passwordTooShort", "auth.passwordMismatch"],
    ["12345678", "", null, null],
    ["12345678", "12345678", null, null],
    ["12345678", "1234", null, "auth.passwordMismatch"],
  ])("password %j and confirmation %j: hints %s and %s", (password, confirm, pw, cf) => {
    expect(passwordHintKey(password)).toBe(pw);
    expect(confirmHintKey({ ...good, password, confirm })).toBe(cf);
  });

  it("EMAIL_PATTERN takes the whole text", () => {
    expect(EMAIL_PATTERN.test("a@b.c")).toBe(true);
    expect(EMAIL_PATTERN.test("x a@b.c")).toBe(false);
    expect(EMAIL_PATTERN.test("a@b.c ")).toBe(false);
  });
});

describe("the forms' error messages", () => {
  const failure = (status: number, code?: string) => new ApiError("Request failed", status, code);

  it.each<[string, unknown, string]>([
    ["401 without a code", failure(401), "Incorrect email or password."],
    ["401 AUTH_FAILED", failure(401, "AUTH_FAILED"), "Incorrect email or password."],
    [
      "401 INVALID_CREDENTIALS",
      failure(401, "INVALID_CREDENTIALS"),
      "Incorrect email or password.",
    ],
    ["401 UNAUTHORIZED", failure(401, "UNAUTHORIZED"), "Please sign in."],
    [
      "unreachable",
      failure(0, "NETWORK_ERROR"),
      "Can't connect to the server. Check your network connection.",
    ],
    ["429", failure(429), "Too many requests. Please try again shortly."],
    ["a rejected command", "NOT_SIGNED_IN", "Sign-in failed."],
  ])("sign-in, %s", (_name, error, text) => {
    expect(signInErrorText(t, error)).toBe(text);
  });

  it.each<[string, unknown, string]>([
    ["409 without a code", failure(409), "This email is already registered. Please sign in."],
    ["409 with an unlisted code", failure(409, "EMAIL_TAKEN"), "This request was already handled."],
    [
      "409 EMAIL_EXISTS",
      failure(409, "EMAIL_EXISTS"),
      "This email is already registered. Please sign in.",
    ],
    [
      "400 DISPOSABLE_EMAIL_BLOCKED",
      failure(400, "DISPOSABLE_EMAIL_BLOCKED"),
      "Disposable email addresses can't be used to sign up.",
    ],
    ["401 without a code", failure(401), "Please sign in."],
    ["a rejected command", new Error("bridge"), "Sign-up failed."],
  ])("sign-up, %s", (_name, error, text) => {
    expect(signUpErrorText(t, error)).toBe(text);
  });
});

describe("crossLink", () => {
  it.each<[string, string]>([
    ["/", "/signup"],
    ["/d/a?comment=b", "/signup?redirect=%2Fd%2Fa%3Fcomment%3Db"],
  ])("return path %s", (returnPath, link) => {
    expect(crossLink("/signup", returnPath)).toBe(link);
  });
});
