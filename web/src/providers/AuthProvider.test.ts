import { createElement, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../lib/api/apiError";
import { answer, callsOf, resetFakeNative } from "../test/fakeNative";
import { cleanup, renderHook, settle } from "../test/render";
import {
  AuthProvider,
  OFFLINE_CHECK_MS,
  useAuth,
  useSignOutHold,
  type AuthValue,
} from "./AuthProvider";

vi.mock("../bridge/native", () => import("../test/fakeNative"));

const user = { id: "u1", name: "Ann", email: "ann@example.com" };
const wrap = (children: ReactNode) => createElement(AuthProvider, null, children);

async function mountSession(restore: unknown = { status: "authenticated", user }) {
  answer("auth_restore", () => restore);
  const hook = await renderHook(useAuth, wrap);
  await settle();
  return hook.current;
}

beforeEach(() => {
  resetFakeNative();
  answer("local_api", () => ({ status: 200, data: { side: "local" } }));
  answer("cloud_api", () => ({ status: 200, data: { side: "cloud" } }));
});
afterEach(cleanup);

describe("restore at start", () => {
  it.each<[string, unknown, Partial<AuthValue>]>([
    [
      "online",
      { status: "authenticated", user },
      { status: "authenticated", offline: false, me: user },
    ],
    ["offline", { status: "offline", user }, { status: "authenticated", offline: true, me: user }],
    ["anonymous with a user", { status: "anonymous", user }, { status: "anonymous", me: null }],
    ["no user", { status: "authenticated", user: null }, { status: "anonymous", me: null }],
    ["a null answer", null, { status: "anonymous", me: null }],
  ])("%s", async (_name, restore, expected) => {
    const session = await mountSession(restore);
    expect(session()).toMatchObject({ ...expected, signInCount: 0 });
  });

  it("a rejected restore leaves the page signed out", async () => {
    answer("auth_restore", () => {
      throw "KEYRING";
    });
    const hook = await renderHook(useAuth, wrap);
    await settle();
    expect(hook.current().status).toBe("anonymous");
  });

  it("is loading until the answer comes, and calls made meanwhile stay local", async () => {
    let finish: (value: unknown) => void = () => {};
    answer("auth_restore", () => new Promise((resolve) => (finish = resolve)));
    const hook = await renderHook(useAuth, wrap);
    expect(hook.current().status).toBe("loading");
    await settle(() => hook.current().api("documents/abc/load"));
    expect(callsOf("local_api")).toEqual([
      { method: "GET", path: "documents/abc/load", body: null },
    ]);
    await settle(() => finish({ status: "authenticated", user }));
    expect(hook.current().status).toBe("authenticated");
  });
});

describe("api routes each call by path and session", () => {
  it.each<[string, string, unknown, "local_api" | "cloud_api", string]>([
    ["signed out, other id", "anonymous", "documents/abc/load", "local_api", "documents/abc/load"],
    [
      "signed out, list",
      "anonymous",
      "/documents?view=recent",
      "local_api",
      "documents?view=recent",
    ],
    [
      "signed in, other id",
      "authenticated",
      "documents/abc/load",
      "cloud_api",
      "/api/docs-hub/documents/abc/load",
    ],
    ["signed in, list", "authenticated", "//documents", "cloud_api", "/api/docs-hub/documents"],
    [
      "signed in, local id",
      "authenticated",
      "documents/loc_ab12/sync",
      "local_api",
      "documents/loc_ab12/sync",
    ],
    [
      "signed in, local id with slash",
      "authenticated",
      "/documents/loc_ab12?x=1",
      "local_api",
      "documents/loc_ab12?x=1",
    ],
    [
      "signed in, bare prefix",
      "authenticated",
      "documents/loc_/load",
      "cloud_api",
      "/api/docs-hub/documents/loc_/load",
    ],
  ])("%s", async (_name, restoreStatus, path, command, sentPath) => {
    const restore =
      restoreStatus === "anonymous"
        ? { status: "anonymous", user: null }
        : { status: "authenticated", user };
    const session = await mountSession(restore);
    await settle(() => session().api(path as string, { body: { a: 1 } }));
    expect(callsOf(command)).toEqual([{ method: "POST", path: sentPath, body: { a: 1 } }]);
    expect(callsOf(command === "local_api" ? "cloud_api" : "local_api")).toEqual([]);
  });

  it("answers the data and throws ApiError for a failed answer", async () => {
    const session = await mountSession({ status: "anonymous", user: null });
    await expect(session().api("documents")).resolves.toEqual({ side: "local" });
    answer("local_api", () => ({ status: 404, data: { error: { code: "NOT_FOUND" } } }));
    const error = await session()
      .localApi("documents/loc_1")
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({
      status: 404,
      code: "NOT_FOUND",
      message: "Request failed (404 NOT_FOUND)",
    });
  });

  it("passes a command rejection through unchanged", async () => {
    const session = await mountSession({ status: "anonymous", user: null });
    answer("local_api", () => {
      throw "store is gone";
    });
    await expect(session().localApi("documents")).rejects.toBe("store is gone");
  });
});

describe("account answers move the session", () => {
  it("status 0 sets offline, 404 clears it, 503 leaves it", async () => {
    const session = await mountSession();
    const call = async (status: number) => {
      answer("cloud_api", () => ({ status, data: null }));
      let error: unknown;
      await settle(() =>
        session()
          .cloudApi("documents")
          .catch((e: unknown) => (error = e)),
      );
      return error;
    };
    expect(await call(0)).toMatchObject({ status: 0, code: "NETWORK_ERROR" });
    expect(session().offline).toBe(true);
    await call(503);
    expect(session().offline).toBe(true);
    await call(404);
    expect(session().offline).toBe(false);
    expect(session().status).toBe("authenticated");
  });

  it("401 signs the page out and still reaches the caller", async () => {
    const session = await mountSession({ status: "offline", user });
    answer("cloud_api", () => ({ status: 401, data: { error: { code: "UNAUTHORIZED" } } }));
    let error: unknown;
    await settle(() =>
      session()
        .api("documents/abc")
        .catch((e: unknown) => (error = e)),
    );
    expect(error).toMatchObject({ status: 401, code: "UNAUTHORIZED" });
    expect(session()).toMatchObject({ status: "anonymous", me: null, offline: true });
    await settle(() => session().api("documents/abc"));
    expect(callsOf("local_api")).toHaveLength(1);
  });
});

describe("a refused session", () => {
  // Every caller that meets a 401 leads to the same one reaction: the page is signed out, marked
  // as refused (the user did not choose it), and no logout is sent of the page's own accord.
  it.each<[string, (session: AuthValue) => Promise<unknown>]>([
    ["a document call", (session) => session.api("documents/abc")],
    ["an account call", (session) => session.cloudApi("documents?view=owned")],
    [
      "a stream, whose caller hands the refusal on",
      async (session) => {
        const response = await session.stream("/api/chat/turn", { text: "hi" });
        if (response.status === 401) session.sessionRefused();
      },
    ],
  ])("met by %s signs the page out the same way", async (_name, call) => {
    const session = await mountSession();
    answer("cloud_api", () => ({ status: 401, data: { error: { code: "UNAUTHORIZED" } } }));
    answer("cloud_stream", () => ({ status: 401, contentType: "application/json", body: "{}" }));
    await settle(() => call(session()).catch(() => {}));
    expect(session()).toMatchObject({ status: "anonymous", me: null, refused: true });
    expect(callsOf("auth_logout")).toEqual([]);
  });

  it("a sign-in afterwards clears the mark", async () => {
    const session = await mountSession();
    answer("cloud_api", () => ({ status: 401, data: null }));
    await settle(() =>
      session()
        .cloudApi("documents")
        .catch(() => {}),
    );
    answer("auth_login", () => ({ status: 200, data: { user } }));
    await settle(() => session().login("ann@example.com", "pw"));
    expect(session()).toMatchObject({ status: "authenticated", refused: false });
  });
});

describe("offline", () => {
  it("coming back online checks the service once, and its answer clears the mark", async () => {
    const session = await mountSession({ status: "offline", user });
    answer("cloud_api", () => ({ status: 200, data: { user } }));
    await settle(() => {
      window.dispatchEvent(new Event("online"));
    });
    expect(callsOf("cloud_api")).toEqual([{ method: "GET", path: "/api/docs-hub/me", body: null }]);
    expect(session()).toMatchObject({ status: "authenticated", offline: false });
    // Online and answering: nothing more to check.
    await settle(() => {
      window.dispatchEvent(new Event("online"));
    });
    expect(callsOf("cloud_api")).toHaveLength(1);
  });

  it("asks again now and then while offline, and stops once the service answers", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    try {
      let reply: { status: number; data: unknown } = { status: 0, data: null };
      answer("cloud_api", () => reply);
      const session = await mountSession({ status: "offline", user });
      await settle(() => vi.advanceTimersByTimeAsync(OFFLINE_CHECK_MS));
      expect(callsOf("cloud_api")).toHaveLength(1);
      expect(session().offline).toBe(true);
      reply = { status: 200, data: { user } };
      await settle(() => vi.advanceTimersByTimeAsync(OFFLINE_CHECK_MS));
      expect(session()).toMatchObject({ status: "authenticated", offline: false });
      await settle(() => vi.advanceTimersByTimeAsync(5 * OFFLINE_CHECK_MS));
      expect(callsOf("cloud_api")).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a stream the service answers clears the mark", async () => {
    const session = await mountSession({ status: "offline", user });
    answer("cloud_stream", () => ({ status: 200, contentType: "text/plain", body: "whole" }));
    await settle(() => session().stream("/api/chat/turn", { text: "hi" }));
    expect(session().offline).toBe(false);
  });
});

describe("sign-in, sign-up and sign-out", () => {
  it("login sends the values unchanged and counts the sign-in", async () => {
    const session = await mountSession({ status: "offline", user: null });
    answer("auth_login", () => ({ status: 200, data: { user } }));
    await settle(() => session().login(" ann@example.com", "pw "));
    expect(callsOf("auth_login")).toEqual([{ email: " ann@example.com", password: "pw " }]);
    expect(session()).toMatchObject({
      status: "authenticated",
      me: user,
      offline: false,
      signInCount: 1,
    });
    answer("auth_register", () => ({ status: 200, data: { user: { ...user, name: "B" } } }));
    await settle(() => session().register("B", "b@example.com", "secret12"));
    expect(session().signInCount).toBe(2);
  });

  it.each<[string, unknown, number]>([
    ["200 without a user", { status: 200, data: {} }, 200],
    ["201 with a user", { status: 201, data: { user } }, 201],
    ["401", { status: 401, data: { error: { code: "INVALID_CREDENTIALS" } } }, 401],
    ["a null body", { status: 200, data: null }, 200],
  ])("a login answer of %s fails and changes nothing", async (_name, reply, status) => {
    const session = await mountSession({ status: "anonymous", user: null });
    answer("auth_login", () => reply);
    let error: unknown;
    await settle(() =>
      session()
        .login("a@b.c", "x")
        .catch((e: unknown) => (error = e)),
    );
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).status).toBe(status);
    expect(session()).toMatchObject({ status: "anonymous", signInCount: 0 });
  });

  it("signOut takes effect at once, while the logout notice is still on its way", async () => {
    const session = await mountSession();
    answer("auth_logout", () => new Promise(() => {}));
    await settle(() => session().signOut());
    expect(callsOf("auth_logout")).toHaveLength(1);
    expect(session()).toMatchObject({ status: "anonymous", me: null, refused: false });
  });

  it("a hold that says stay keeps the session and sends no logout", async () => {
    const answers = [false, true];
    let asked = 0;
    const hold = () => {
      asked += 1;
      return Promise.resolve(answers.shift() ?? true);
    };
    answer("auth_restore", () => ({ status: "authenticated", user }));
    const hook = await renderHook(() => {
      useSignOutHold(hold);
      return useAuth();
    }, wrap);
    await settle();
    answer("auth_logout", () => null);
    await settle(() => hook.current().signOut());
    expect(hook.current().status).toBe("authenticated");
    expect(callsOf("auth_logout")).toEqual([]);
    await settle(() => hook.current().signOut());
    expect(asked).toBe(2);
    expect(hook.current().status).toBe("anonymous");
    expect(callsOf("auth_logout")).toHaveLength(1);
  });

  it("signOut stays signed out whatever the service does: the native side answers for it", async () => {
    const session = await mountSession({ status: "offline", user });
    answer("auth_logout", () => null);
    await settle(() => session().signOut());
    expect(session()).toMatchObject({ status: "anonymous", me: null, offline: false });
    expect(session().signOutFailures).toBe(0);
  });

  it("a sign-out this computer could not carry out puts the session back and counts it", async () => {
    const session = await mountSession({ status: "offline", user });
    let refuse: (reason: unknown) => void = () => {};
    answer("auth_logout", () => new Promise((_resolve, reject) => (refuse = reject)));
    await settle(() => session().signOut());
    expect(session()).toMatchObject({ status: "anonymous", me: null });
    await settle(() => refuse("SIGN_OUT_FAILED"));
    expect(session()).toMatchObject({
      status: "authenticated",
      me: user,
      offline: true,
      signOutFailures: 1,
    });
  });

  it("an answer to a call of an earlier session changes nothing of the present one", async () => {
    const session = await mountSession();
    // A call of the first session waits (behind a refresh) while the user signs out and in.
    let late: (value: unknown) => void = () => {};
    answer("cloud_api", () => new Promise((resolve) => (late = resolve)));
    let error: unknown = null;
    const waiting = session()
      .cloudApi("documents")
      .catch((e: unknown) => (error = e));
    answer("auth_logout", () => null);
    await settle(() => session().signOut());
    answer("auth_login", () => ({ status: 200, data: { user } }));
    await settle(() => session().login("ann@example.com", "pw"));
    await settle(async () => {
      late({ status: 401, data: { error: { code: "UNAUTHORIZED", message: "Session ended" } } });
      await waiting;
    });
    expect(error).toBeInstanceOf(ApiError);
    expect(session()).toMatchObject({ status: "authenticated", me: user, refused: false });
  });
});

describe("stream", () => {
  it.each<[string, string, unknown]>([
    ["an unmapped path while signed in", "/api/other", { status: "authenticated", user }],
    ["the mapped path while signed out", "/api/chat/turn", { status: "anonymous", user: null }],
  ])("answers a made-up 401 for %s", async (_name, path, restore) => {
    const session = await mountSession(restore);
    const response = await session().stream(path, { text: "hi" });
    expect(response.status).toBe(401);
    expect(response.headers.get("Content-Type")).toBe("application/json");
    expect(await response.json()).toEqual({
      error: { code: "UNAUTHORIZED", message: "Not signed in" },
    });
    expect(callsOf("cloud_stream")).toEqual([]);
  });

  it("sends the mapped path to cloud_stream when signed in", async () => {
    const session = await mountSession();
    answer("cloud_stream", () => ({ status: 200, contentType: "text/plain", body: "whole" }));
    const response = await session().stream("/api/chat/turn", { text: "hi" });
    expect(callsOf("cloud_stream")[0]).toMatchObject({
      path: "/api/service-chat/docs/turn",
      body: { text: "hi" },
    });
    expect(await response.text()).toBe("whole");
  });
});

it("useAuth outside its provider names both", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  await expect(renderHook(useAuth)).rejects.toThrow("useAuth must be used inside <AuthProvider>");
  vi.restoreAllMocks();
});
