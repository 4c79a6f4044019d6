// The localized message a screen shows for a failed call.
import type { Translate } from "../i18n/translate";
import { ApiError } from "./apiError";

const CODES_WITH_TEXT = new Set([
  "VALIDATION_ERROR",
  "UNAUTHORIZED",
  "FORBIDDEN",
  "DOCUMENT_NOT_FOUND",
  "DOCUMENT_BLOCKED",
  "DOCUMENT_NOT_TRASHED",
  "DOCUMENT_TRASHED",
  "USER_NOT_FOUND",
  "CANNOT_SHARE_WITH_OWNER",
  "COMMENT_NOT_FOUND",
  "VERSION_NOT_FOUND",
  "UPDATE_TOO_LARGE",
  "PLAN_REQUIRED",
  "LIMIT_REACHED",
  "NOT_PUBLISHED",
  "INVALID_SLUG",
  "SLUG_TAKEN",
  "INVALID_PASSWORD",
  "PASSWORD_REQUIRED",
  "INVALID_CREDENTIALS",
  "SOCIAL_ACCOUNT_EXISTS",
  "EMAIL_EXISTS",
  "EMAIL_ALREADY_REGISTERED",
  "BLOCKED_EMAIL_DOMAIN",
  "DISPOSABLE_EMAIL_BLOCKED",
  "DISPOSABLE_EMAIL_API_BLOCKED",
  "INVALID_GOOGLE_TOKEN",
  "GOOGLE_UNAVAILABLE",
  "GOOGLE_NOT_CONFIGURED",
  "APPLE_NOT_CONFIGURED",
  "SERVER_UNAVAILABLE",
  "NETWORK_ERROR",
  "LOCAL_ONLY",
]);

const STATUSES_WITH_TEXT = new Set([400, 401, 403, 404, 409, 413, 429, 502, 503]);

export function messageForStatus(t: Translate, status: number, code?: string): string {
  if (code !== undefined && CODES_WITH_TEXT.has(code)) return t(`errors.code.${code}`);
  if (STATUSES_WITH_TEXT.has(status)) return t(`errors.status.${status}`);
  if (status >= 500) return t("errors.server");
  return t("errors.unknownStatus", { status });
}

export function errorMessage(t: Translate, error: unknown, fallbackKey = "errors.generic"): string {
  if (error instanceof ApiError) return messageForStatus(t, error.status, error.code);
  return t(fallbackKey);
}
