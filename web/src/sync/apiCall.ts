// The routed document call the sync provider is given: a path relative to the document API and
// an optional method and JSON body; it resolves to the answer's data or throws an ApiError.

export interface ApiOptions {
  method?: string;
  body?: unknown;
}

export type ApiCall = (path: string, options?: ApiOptions) => Promise<unknown>;

/** A failed document call: the answer's HTTP-like status (0: unreachable) and its error code. */
export class ApiError extends Error {
  readonly status: number;
  readonly code: string | undefined;

  constructor(message: string, status: number, code?: string) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.code = code;
  }
}
