// The error every failed document call throws, and how an answer becomes one.
import type { ApiResponse } from "../../bridge/types";

export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  readonly code: string | undefined;

  constructor(message: string, status: number, code?: string) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function envelopeCode(data: unknown): string | undefined {
  // An answer whose data is null, a list or a plain value still yields an error, just no code.
  if (!isObject(data)) return undefined;
  const error = data.error;
  if (isObject(error) && typeof error.code === "string") return error.code;
  return typeof data.code === "string" ? data.code : undefined;
}

export function apiErrorFromAnswer(status: number, data: unknown): ApiError {
  if (status === 0) return new ApiError("Network error", 0, "NETWORK_ERROR");
  const code = envelopeCode(data);
  const detail = code === undefined ? String(status) : `${status} ${code}`;
  return new ApiError(`Request failed (${detail})`, status, code);
}

/** The data of a successful answer; any other status throws its `ApiError`. */
export function unwrapAnswer<T = unknown>(answer: ApiResponse): T {
  if (answer.status >= 200 && answer.status <= 299) return answer.data as T;
  throw apiErrorFromAnswer(answer.status, answer.data);
}
