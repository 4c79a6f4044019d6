// The routed document call the sync provider is given (the session's `api`): a path relative to
// the document API and optional method and JSON body; it resolves to the answer's data or throws
// an ApiError with the answer's status and code.
import type { CallOptions } from "../lib/api/documentRouting";

export type ApiCall = (path: string, options?: CallOptions) => Promise<unknown>;
