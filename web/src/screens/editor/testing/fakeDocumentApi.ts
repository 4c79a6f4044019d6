// The document calls an open document makes, answered in memory the way the native command
// answers them (an ApiResponse with the error envelope), over the sync fixture's edit log. Tests
// hand `handle` to the fake bridge as the `local_api` (or `cloud_api`) command.
import { ApiError } from "../../../lib/api/apiError";
import type { ApiResponse } from "../../../bridge/types";
import { FakeSyncStore } from "../../../sync/testing/fakeSyncStore";

export interface DocumentCall {
  method: string;
  path: string;
  body: unknown;
}

interface Fields {
  title: string;
  starred: boolean;
  lastEditedAt: string;
}

export class FakeDocumentApi {
  readonly store = new FakeSyncStore();
  readonly calls: DocumentCall[] = [];
  /** What GET documents/{id}/comments answers, for every document. */
  comments: unknown[] = [];
  private readonly fields = new Map<string, Fields>();
  private readonly failures = new Map<string, ApiError>();
  private created = 0;

  add(id: string, title = "Plan"): void {
    this.store.create(id, title);
    this.fields.set(id, { title, starred: false, lastEditedAt: "2025-01-01T00:00:00.000Z" });
  }

  /** Every later call of this method and path (without its document prefix) fails so. */
  fail(method: string, path: string, error: ApiError): void {
    this.failures.set(`${method} ${path}`, error);
  }

  /** The calls of this method and path are answered again. */
  heal(method: string, path: string): void {
    this.failures.delete(`${method} ${path}`);
  }

  callsTo(method: string, suffix: string): DocumentCall[] {
    return this.calls.filter((call) => call.method === method && call.path.endsWith(suffix));
  }

  readonly handle = async (args: Record<string, unknown>): Promise<ApiResponse> => {
    const call = { method: String(args.method), path: String(args.path), body: args.body };
    this.calls.push(call);
    try {
      const failure = this.failures.get(`${call.method} ${call.path}`);
      if (failure) throw failure;
      return { status: 200, data: await this.route(call) };
    } catch (error) {
      if (!(error instanceof ApiError)) throw error;
      return {
        status: error.status,
        data: { error: { code: error.code, message: error.message } },
      };
    }
  };

  documentJson(id: string): Record<string, unknown> {
    const fields = this.fields.get(id);
    if (!fields) throw new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
    return {
      id,
      ...fields,
      role: "owner",
      trashedAt: this.store.isTrashed(id) ? "2025-01-02T00:00:00.000Z" : null,
    };
  }

  private async route({ method, path, body }: DocumentCall): Promise<unknown> {
    const data = (body ?? {}) as Record<string, unknown>;
    if (method === "POST" && path === "documents") return this.newDocument(String(data.title));
    const match = /^documents\/([^/]+)(?:\/(.+))?$/.exec(path);
    if (!match) throw new ApiError("Request failed (403 LOCAL_ONLY)", 403, "LOCAL_ONLY");
    const id = decodeURIComponent(match[1]!);
    const action = match[2];
    if (action === "load" || action === "sync") {
      const answer = (await this.store.api(path, { method, body })) as Record<string, unknown>;
      if (action === "load")
        answer.document = { ...this.documentJson(id), ...(answer.document as object) };
      return answer;
    }
    const fields = this.fields.get(id);
    if (!fields) throw new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
    switch (`${method} ${action ?? ""}`) {
      case "GET ":
        return this.documentJson(id);
      case "PATCH ":
        fields.title = String(data.title);
        this.store.rename(id, fields.title);
        return this.documentJson(id);
      case "POST star":
        fields.starred = data.starred === true;
        return {};
      case "POST snapshot":
        fields.lastEditedAt = `2025-02-01T00:00:0${this.calls.length % 10}.000Z`;
        return { savedAt: fields.lastEditedAt };
      case "POST copy":
        return this.newDocument(String(data.title));
      case "POST trash":
        this.store.trash(id);
        return {};
      case "POST restore":
        this.store.trash(id, false);
        return this.documentJson(id);
      case "POST versions":
        return { id: "ver_1" };
      case "GET comments":
        return { comments: this.comments };
      default:
        throw new ApiError("Request failed (404 NOT_FOUND)", 404, "NOT_FOUND");
    }
  }

  private newDocument(title: string): { id: string } {
    this.created += 1;
    const id = `loc_${String(this.created).padStart(32, "0")}`;
    this.add(id, title);
    return { id };
  }
}
