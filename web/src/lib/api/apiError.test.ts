import { describe, expect, it } from "vitest";
import { ApiError, apiErrorFromAnswer, unwrapAnswer } from "./apiError";

describe("apiErrorFromAnswer", () => {
  it.each<[number, unknown, string, string | undefined]>([
    [
      404,
      { error: { code: "NOT_FOUND", message: "x" } },
      "Request failed (404 NOT_FOUND)",
      "NOT_FOUND",
    ],
    [403, { code: "PLAN_REQUIRED" }, "Request failed (403 PLAN_REQUIRED)", "PLAN_REQUIRED"],
    [400, { error: { code: 7 }, code: "FALLBACK" }, "Request failed (400 FALLBACK)", "FALLBACK"],
    [400, { error: "VALIDATION_ERROR" }, "Request failed (400)", undefined],
    [500, {}, "Request failed (500)", undefined],
    [500, undefined, "Request failed (500)", undefined],
    [502, null, "Request failed (502)", undefined],
    [502, "Bad gateway", "Request failed (502)", undefined],
    [502, ["NOT_FOUND"], "Request failed (502)", undefined],
    [200, { ok: true }, "Request failed (200)", undefined],
    [0, { error: { code: "SOMETHING_ELSE" } }, "Network error", "NETWORK_ERROR"],
    [0, null, "Network error", "NETWORK_ERROR"],
  ])("%i %j", (status, data, message, code) => {
    const error = apiErrorFromAnswer(status, data);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(Error);
    expect({
      name: error.name,
      message: error.message,
      status: error.status,
      code: error.code,
    }).toEqual({
      name: "ApiError",
      message,
      status,
      code,
    });
  });
});

describe("unwrapAnswer", () => {
  it.each([200, 201, 204, 299])("answers the data of status %i", (status) => {
    expect(unwrapAnswer({ status, data: { id: "loc_1" } })).toEqual({ id: "loc_1" });
  });

  it.each([0, 199, 300, 401, 500])("throws for status %i", (status) => {
    expect(() => unwrapAnswer({ status, data: null })).toThrow(ApiError);
  });
});
