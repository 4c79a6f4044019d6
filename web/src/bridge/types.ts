// The shapes of what native commands answer and send on their channels.

/** A local or account API answer: an HTTP-like status (0 = unreachable) and its JSON body. */
export interface ApiResponse {
  status: number;
  data: unknown;
}

/** The signed-in user as the account service describes them. */
export type CachedUser = Record<string, unknown> & {
  id?: unknown;
  name?: string;
  email?: string;
  profileImage?: string;
};

export interface RestoreAnswer {
  status: "authenticated" | "offline" | "anonymous";
  user: CachedUser | null;
}

export interface LocalInfo {
  documentCount: number;
  dataDir: string;
  apiBaseUrl: string;
  version: string;
}

export interface PlanDoc {
  id: string;
  title: string;
  wordCount: number;
  lastEditedAt: string;
  autoVersions: number;
  namedVersions: number;
  trashed: boolean;
}

export interface PlanAnswer {
  docs: PlanDoc[];
  limits: unknown;
  overLimit: string[];
  maxAutoVersions: number | null;
}

export interface UploadRequest {
  ids: string[];
  keepAuto: number | null;
  autoLabel: string;
}

export type SyncEvent =
  | { type: "docStarted"; id: string; index: number; total: number }
  | { type: "waiting"; seconds: number }
  | { type: "docDone"; id: string; cloudId: string }
  | { type: "docFailed"; id: string; code: string };

export interface UploadResult {
  uploaded: number;
  failed: number;
}

export interface StreamAnswer {
  status: number;
  contentType: string;
  body: string | null;
}

export type StreamEvent =
  { type: "chunk"; data: string } | { type: "end" } | { type: "error"; message: string };
