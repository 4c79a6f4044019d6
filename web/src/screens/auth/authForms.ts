// What the two account forms decide on their own: when they may be sent, what they send, and
// which message a failure shows.
import { ApiError } from "../../lib/api/apiError";
import { errorMessage } from "../../lib/api/errorMessages";
import type { Translate } from "../../lib/i18n/translate";

/** Something without blanks or "@", an "@", then such text with a "." inside. */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const MIN_PASSWORD_LENGTH = 8;
export const MIN_NAME_LENGTH = 2;

export interface SignInForm {
  email: string;
  password: string;
}

export interface SignUpForm {
  name: string;
  email: string;
  password: string;
  confirm: string;
}

// The untrimmed texts are tested: an e-mail of blanks goes out (as empty) and the service answers.
export function canSubmitSignIn(form: SignInForm, busy: boolean): boolean {
  return !busy && form.email !== "" && form.password !== "";
}

/** The e-mail and password as `login` receives them: the password exactly as typed. */
export function signInArguments(form: SignInForm): [email: string, password: string] {
  return [form.email.trim(), form.password];
}

export function canSubmitSignUp(form: SignUpForm, busy: boolean): boolean {
  return (
    !busy &&
    form.name.trim().length >= MIN_NAME_LENGTH &&
    EMAIL_PATTERN.test(form.email.trim()) &&
    form.password.length >= MIN_PASSWORD_LENGTH &&
    form.confirm === form.password
  );
}

/** The key of the first thing wrong with the form before it is sent, or null. */
export function signUpProblem(form: SignUpForm): string | null {
  if (!EMAIL_PATTERN.test(form.email.trim())) return "auth.invalidEmail";
  if (form.password.length < MIN_PASSWORD_LENGTH) return "auth.passwordTooShort";
  if (form.confirm !== form.password) return "auth.passwordMismatch";
  return null;
}

export function signUpArguments(form: SignUpForm): [name: string, email: string, password: string] {
  return [form.name.trim(), form.email.trim(), form.password];
}

/** The password's hint: too short while it has 1 to 7 characters. */
export function passwordHintKey(password: string): string | null {
  return password.length > 0 && password.length < MIN_PASSWORD_LENGTH
    ? "auth.passwordTooShort"
    : null;
}

/** The confirmation's hint: a mismatch once something was typed. */
export function confirmHintKey(form: SignUpForm): string | null {
  return form.confirm !== "" && form.confirm !== form.password ? "auth.passwordMismatch" : null;
}

/** Where the focus goes after a failed submit: the id of the field to fix, or the submit button. */
export type FailureFocus = "name" | "email" | "password" | "confirmPassword" | "submit";

/** The field each of the sign-up form's own problems is in. */
export const SIGN_UP_PROBLEM_FIELDS: Readonly<Record<string, FailureFocus>> = {
  "auth.invalidEmail": "email",
  "auth.passwordTooShort": "password",
  "auth.passwordMismatch": "confirmPassword",
};

// The service answers a wrong password with 401 and no code, or "AUTH_FAILED"; either reads as
// wrong credentials, not as "please sign in".
function wrongCredentials(error: unknown): boolean {
  return (
    error instanceof ApiError &&
    error.status === 401 &&
    (error.code === undefined || error.code === "AUTH_FAILED")
  );
}

export function signInErrorText(t: Translate, error: unknown): string {
  if (wrongCredentials(error)) return t("errors.code.INVALID_CREDENTIALS");
  return errorMessage(t, error, "auth.signInFailed");
}

/** Wrong credentials send the user back to the password; anything else to the button. */
export function signInFailureFocus(error: unknown): FailureFocus {
  return wrongCredentials(error) ? "password" : "submit";
}

function addressTaken(error: unknown): boolean {
  return (
    error instanceof ApiError &&
    error.status === 409 &&
    (error.code === undefined || error.code === "EMAIL_EXISTS")
  );
}

export function signUpErrorText(t: Translate, error: unknown): string {
  if (error instanceof ApiError && error.status === 409 && error.code === undefined) {
    return t("auth.alreadyRegistered");
  }
  return errorMessage(t, error, "auth.signUpFailed");
}

/** A taken address sends the user back to the e-mail; anything else to the button. */
export function signUpFailureFocus(error: unknown): FailureFocus {
  return addressTaken(error) ? "email" : "submit";
}

/** The other account page's address, carrying the return path unless it is the home page. */
export function crossLink(page: "/signin" | "/signup", returnPath: string): string {
  return returnPath === "/" ? page : `${page}?redirect=${encodeURIComponent(returnPath)}`;
}
