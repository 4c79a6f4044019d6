import { describe, expect, it } from "vitest";
import en from "../../lang/en.json";
import { makeTranslate } from "../i18n/translate";
import { ApiError } from "./apiError";
import { errorMessage, messageForStatus } from "./errorMessages";

const t = makeTranslate(en, en);

describe("messageForStatus", () => {
  it.each<[number, string | undefined, string]>([
    [403, "PLAN_REQUIRED", "Your plan doesn't include this. Upgrade to use it."],
    [403, undefined, "You don't have permission to do this."],
    [404, "NOT_FOUND", "Not found."],
    [
      404,
      "DOCUMENT_NOT_FOUND",
      "Document not found. It may have been deleted, or you may not have access.",
    ],
    [0, "NETWORK_ERROR", "Can't connect to the server. Check your network connection."],
    [500, "INTERNAL_ERROR", "Something went wrong on our end. Please try again shortly."],
    [503, undefined, "The service is temporarily unavailable. Please try again shortly."],
    [504, undefined, "Something went wrong on our end. Please try again shortly."],
    [418, undefined, "We couldn't process the request (418). Please try again shortly."],
    [418, "constructor", "We couldn't process the request (418). Please try again shortly."],
    [400, "LOCAL_ONLY", "Upload this document to your account to use this."],
  ])("%i %s", (status, code, text) => {
    expect(messageForStatus(t, status, code)).toBe(text);
  });
});

describe("errorMessage", () => {
  it("reads an ApiError through its status and code", () => {
    expect(errorMessage(t, new ApiError("x", 409))).toBe("This request was already handled.");
  });

  it("uses the fallback for anything else", () => {
    expect(errorMessage(t, "CONFIRMATION_REQUIRED")).toBe(
      "Something went wrong. Please try again.",
    );
    expect(errorMessage(t, new Error("x"), "auth.signInFailed")).toBe("Sign-in failed.");
  });
});
