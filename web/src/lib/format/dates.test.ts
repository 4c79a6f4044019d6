import { beforeAll, describe, expect, it } from "vitest";
import { formatDateTime, formatNumber, formatRelativeTime, formatShortDate } from "./dates";

// Day boundaries are local: the reference time is early morning in Seoul, still the day before in UTC.
beforeAll(() => {
  process.env.TZ = "Asia/Seoul";
});

const now = new Date("2026-03-09T23:30:00.000Z"); // 08:30 on 10 March in Seoul
const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
const MIN = 60_000;

describe("formatShortDate", () => {
  it.each<[string | null | undefined, string, string]>([
    ["2026-03-09T15:05:00.000Z", "en-US", "12:05 AM"],
    ["2026-03-09T14:50:00.000Z", "en-US", "March 9"],
    ["2026-03-10T14:30:00.000Z", "en-US", "11:30 PM"],
    ["2025-12-31T10:00:00.000Z", "en-US", "December 31, 2025"],
    ["2025-12-31T10:00:00.000Z", "ko-KR", "2025년 12월 31일"],
    ["not a date", "en-US", ""],
    [null, "en-US", ""],
    [undefined, "en-US", ""],
  ])("%j in %s", (time, locale, expected) => {
    expect(formatShortDate(time, locale, now)).toBe(expected);
  });
});

describe("formatDateTime", () => {
  it("writes the full date and time, or nothing", () => {
    expect(formatDateTime("2026-03-10T00:05:00.000Z", "en-US")).toBe("March 10, 2026 at 9:05 AM");
    expect(formatDateTime("garbage", "en-US")).toBe("");
    expect(formatDateTime(undefined, "en-US")).toBe("");
  });
});

describe("formatRelativeTime", () => {
  it.each<[string | null, string]>([
    [ago(59_000), "now"],
    [ago(-5 * MIN), "now"],
    [ago(MIN), "1 minute ago"],
    [ago(59 * MIN + 59_000), "59 minutes ago"],
    [ago(61 * MIN), "1 hour ago"],
    [ago(23 * 60 * MIN + 59 * MIN), "23 hours ago"],
    [ago(24 * 60 * MIN), "1 day ago"],
    [ago(6 * 24 * 60 * MIN), "6 days ago"],
    [ago(7 * 24 * 60 * MIN), "March 3"],
    [null, ""],
    ["nope", ""],
  ])("%j → %j", (time, expected) => {
    expect(formatRelativeTime(time, "en-US", now)).toBe(expected);
  });

  it("speaks the interface language", () => {
    expect(formatRelativeTime(ago(2 * 60 * MIN), "ko-KR", now)).toBe("2시간 전");
  });
});

describe("formatNumber", () => {
  it.each<[number, string, string]>([
    [1234567, "en-US", "1,234,567"],
    [1234567, "fr-FR", "1\u202f234\u202f567"],
    [1234567, "hi-IN", "12,34,567"],
  ])("%d in %s", (value, locale, expected) => {
    expect(formatNumber(value, locale)).toBe(expected);
  });
});
