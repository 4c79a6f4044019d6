// Sharing states for the share dialog's tests, and an in-memory account answering its seven
// calls the way the account service does: every change with the whole state.
import type { ApiResponse } from "../../../bridge/types";
import type { OwnerPlan, ShareMember, SharingState } from "../shareState";

export const owner = { id: "u_owen", name: "Owen", email: "owen@example.com" };
export const ann = { id: "u_ann", name: "Ann", email: "ann@example.com" };
export const bo: ShareMember = { id: "u_bo", name: "Bo", email: "bo@example.com", role: "viewer" };

export const PRO: OwnerPlan = {
  maxCollaborators: 10,
  tier: "pro",
  customSlug: true,
  removeBadge: true,
  passwordPublish: true,
};
export const FREE: OwnerPlan = {
  maxCollaborators: 3,
  tier: "free",
  customSlug: false,
  removeBadge: false,
  passwordPublish: false,
};

export function sharingState(fields: Partial<SharingState> = {}): SharingState {
  return {
    members: [],
    owner,
    linkAccess: "restricted",
    linkRole: "viewer",
    publishedId: null,
    canManage: true,
    ownerPlan: PRO,
    publishSettings: { hideBadge: false, hasPassword: false },
    blocked: null,
    ...fields,
  };
}

export interface ScriptedError {
  status: number;
  code: string;
}

export interface FakeSharing {
  state: SharingState;
  /** The next change answers this error instead. */
  failNext(error: ScriptedError): void;
  /** The load answers this error. */
  failLoad(error: ScriptedError): void;
  /** The load waits until the answer it gives back is called. */
  holdLoad(): () => void;
  handle(args: Record<string, unknown>): Promise<ApiResponse>;
}

/** Answers `cloud_api` calls for the sharing of the account document `documentId`. */
export function fakeSharing(initial: SharingState, documentId = "doc_1"): FakeSharing {
  const prefix = `/api/docs-hub/documents/${documentId}/`;
  let failure: ScriptedError | null = null;
  let loadFailure: ScriptedError | null = null;
  let held: Promise<void> | null = null;
  const errorAnswer = ({ status, code }: ScriptedError): ApiResponse => ({
    status,
    data: { error: { code, message: code } },
  });
  const fake: FakeSharing = {
    state: initial,
    failNext(error) {
      failure = error;
    },
    failLoad(error) {
      loadFailure = error;
    },
    holdLoad() {
      let release = () => {};
      held = new Promise((resolve) => (release = resolve));
      return release;
    },
    async handle({ method, path, body }) {
      const route = String(path).startsWith(prefix) ? String(path).slice(prefix.length) : "";
      const fields = (body ?? {}) as Record<string, unknown>;
      if (method === "GET" && route === "shares") {
        if (held) await held;
        return loadFailure ? errorAnswer(loadFailure) : { status: 200, data: fake.state };
      }
      if (failure) {
        const answer = errorAnswer(failure);
        failure = null;
        return answer;
      }
      const s = { ...fake.state };
      if (method === "POST" && route === "shares") {
        const email = String(fields.email);
        const member = { id: `u_${email}`, email, role: fields.role as ShareMember["role"] };
        s.members = [...s.members, member];
      } else if (method === "PATCH" && route.startsWith("shares/")) {
        const id = decodeURIComponent(route.slice("shares/".length));
        s.members = s.members.map((m) =>
          m.id === id ? { ...m, role: fields.role as ShareMember["role"] } : m,
        );
      } else if (method === "DELETE" && route.startsWith("shares/")) {
        const id = decodeURIComponent(route.slice("shares/".length));
        s.members = s.members.filter((m) => m.id !== id);
      } else if (method === "PATCH" && route === "link") {
        s.linkAccess = fields.linkAccess as SharingState["linkAccess"];
        s.linkRole = fields.linkRole as SharingState["linkRole"];
      } else if (method === "POST" && route === "publish") {
        s.publishedId = fields.published ? "Xy7Qp2" : null;
      } else if (method === "PATCH" && route === "publish-settings") {
        if ("slug" in fields) s.publishedId = (fields.slug as string | null) ?? "Rn4Kd9";
        if ("hideBadge" in fields) {
          s.publishSettings = { ...s.publishSettings, hideBadge: Boolean(fields.hideBadge) };
        }
        if ("password" in fields) {
          s.publishSettings = { ...s.publishSettings, hasPassword: fields.password !== null };
        }
      } else {
        return { status: 404, data: { error: { code: "NOT_FOUND", message: "No such route" } } };
      }
      fake.state = s;
      return { status: 200, data: s };
    },
  };
  return fake;
}
