// The session context: who is signed in, whether the account service answers, and the document
// API that sends each call to this computer's store or to the account.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import {
  authLogin,
  authLogout,
  authRegister,
  authRestore,
  cloudApiCommand,
  localApiCommand,
} from "../bridge/commands";
import { streamAsResponse } from "../bridge/streamResponse";
import type { ApiResponse, CachedUser } from "../bridge/types";
import { apiErrorFromAnswer, unwrapAnswer } from "../lib/api/apiError";
import {
  isLocalDocumentPath,
  requestMethod,
  stripLeadingSlashes,
  type CallOptions,
} from "../lib/api/documentRouting";
import { useRequiredContext } from "../lib/contextHook";

export type SessionStatus = "loading" | "authenticated" | "anonymous";

export interface StreamOptions {
  signal?: AbortSignal;
}

export interface AuthValue {
  status: SessionStatus;
  offline: boolean;
  me: CachedUser | null;
  signInCount: number;
  /** The service refused the session (a 401) and nobody has signed in since: not the user's doing. */
  refused: boolean;
  /** How many sign-outs this computer could not carry out (the session then stays as it was). */
  signOutFailures: number;
  login(email: string, password: string): Promise<void>;
  register(name: string, email: string, password: string): Promise<void>;
  signOut(): Promise<void>;
  /** The one reaction to a 401, whoever met it: signs the page out without telling the service. */
  sessionRefused(): void;
  api<T = unknown>(path: string, options?: CallOptions): Promise<T>;
  localApi<T = unknown>(path: string, options?: CallOptions): Promise<T>;
  cloudApi<T = unknown>(path: string, options?: CallOptions): Promise<T>;
  stream(path: string, body: unknown, options?: StreamOptions): Promise<Response>;
}

interface Session {
  status: SessionStatus;
  offline: boolean;
  me: CachedUser | null;
  signInCount: number;
  refused: boolean;
  signOutFailures: number;
}

/**
 * Asked before the user's sign-out takes effect: resolves true to go on, false to stay signed in
 * (an open document whose edits are not stored asks the user first).
 */
export type SignOutHold = () => boolean | Promise<boolean>;

const CLOUD_PREFIX = "/api/docs-hub/";

/** How often the page asks whether the account service answers again while it is offline. */
export const OFFLINE_CHECK_MS = 20_000;

// The assistant's endpoint, as the widget names it, and where the account service serves it.
const STREAM_PATHS: ReadonlyMap<string, string> = new Map([
  ["/api/chat/turn", "/api/service-chat/docs/turn"],
]);

function notSignedInResponse(): Response {
  const body = JSON.stringify({ error: { code: "UNAUTHORIZED", message: "Not signed in" } });
  return new Response(body, { status: 401, headers: { "Content-Type": "application/json" } });
}

function userOf(answer: ApiResponse): CachedUser | null {
  const data = answer.data as { user?: unknown } | null;
  const user = typeof data === "object" && data !== null ? data.user : undefined;
  return user === undefined || user === null ? null : (user as CachedUser);
}

function apiCall(path: string, options?: CallOptions) {
  return { method: requestMethod(options), path, body: options?.body ?? null };
}

const AuthContext = createContext<AuthValue | null>(null);
const SignOutHoldContext = createContext<((hold: SignOutHold) => () => void) | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session>({
    status: "loading",
    offline: false,
    me: null,
    signInCount: 0,
    refused: false,
    signOutFailures: 0,
  });
  // Counts the sessions the page has had: a sign-in, a sign-out and a refusal each begin a new
  // one. An answer to a call made in an earlier session says nothing about the present one.
  const epoch = useRef(0);
  const holds = useRef(new Set<SignOutHold>());
  // Calls read the status as of the latest render, not as of when their callback was made.
  const statusRef = useRef<SessionStatus>(session.status);
  statusRef.current = session.status;
  const latest = useRef(session);
  latest.current = session;

  useEffect(() => {
    let mounted = true;
    authRestore().then(
      (answer) => {
        if (!mounted) return;
        if (answer?.user && answer.status !== "anonymous") {
          const offline = answer.status === "offline";
          setSession((s) => ({ ...s, status: "authenticated", me: answer.user, offline }));
        } else {
          setSession((s) => ({ ...s, status: "anonymous" }));
        }
      },
      () => {
        if (mounted) setSession((s) => ({ ...s, status: "anonymous" }));
      },
    );
    return () => {
      mounted = false;
    };
  }, []);

  const finishSignIn = useCallback((answer: ApiResponse) => {
    const user = userOf(answer);
    if (answer.status !== 200 || user === null)
      throw apiErrorFromAnswer(answer.status, answer.data);
    epoch.current += 1;
    setSession((s) => ({
      ...s,
      status: "authenticated",
      offline: false,
      me: user,
      signInCount: s.signInCount + 1,
      refused: false,
    }));
  }, []);

  const login = useCallback(
    async (email: string, password: string) => finishSignIn(await authLogin(email, password)),
    [finishSignIn],
  );

  const register = useCallback(
    async (name: string, email: string, password: string) =>
      finishSignIn(await authRegister(name, email, password)),
    [finishSignIn],
  );

  // Signing out takes effect here at once; the native side is told afterwards, and a service that
  // never answers changes nothing of what the page shows. Only a sign-out this computer could
  // not carry out (its key store kept the session) puts the session back, and says so.
  const signOut = useCallback(async () => {
    for (const hold of [...holds.current]) {
      if (!(await hold())) return;
    }
    const before = latest.current;
    setSession((s) => ({ ...s, status: "anonymous", me: null, offline: false, refused: false }));
    epoch.current += 1;
    const signedOut = epoch.current;
    authLogout().catch(() => {
      if (epoch.current !== signedOut || before.status !== "authenticated") return;
      epoch.current += 1;
      setSession((s) => ({
        ...before,
        signInCount: s.signInCount,
        signOutFailures: s.signOutFailures + 1,
      }));
    });
  }, []);

  // The one reaction to a refused session, whoever's call met it: the page is signed out. The
  // native side has already dropped what the service refused; nothing more is sent.
  const refuseSession = useCallback(() => {
    if (statusRef.current === "authenticated") epoch.current += 1;
    setSession((s) =>
      s.status === "authenticated" ? { ...s, status: "anonymous", me: null, refused: true } : s,
    );
  }, []);

  const holdSignOut = useCallback((hold: SignOutHold) => {
    holds.current.add(hold);
    return () => {
      holds.current.delete(hold);
    };
  }, []);

  const localApi = useCallback(async <T,>(path: string, options?: CallOptions): Promise<T> => {
    const answer = await localApiCommand(apiCall(stripLeadingSlashes(path), options));
    return unwrapAnswer<T>(answer);
  }, []);

  const cloudApi = useCallback(
    async <T,>(path: string, options?: CallOptions): Promise<T> => {
      const madeIn = epoch.current;
      const answer = await cloudApiCommand(
        apiCall(CLOUD_PREFIX + stripLeadingSlashes(path), options),
      );
      // A call of an earlier session (one waiting for a refresh while the user signed out and in
      // again) answers as signed out: that is about the session it was made in.
      if (madeIn !== epoch.current) return unwrapAnswer<T>(answer);
      if (answer.status === 401) refuseSession();
      else if (answer.status === 0) setSession((s) => ({ ...s, offline: true }));
      else if (answer.status < 500) setSession((s) => ({ ...s, offline: false }));
      return unwrapAnswer<T>(answer);
    },
    [refuseSession],
  );

  // While the account service cannot be reached, a light call now and then (and one as soon as
  // the window is back online) tells when it answers again, so "Offline" does not wait for an
  // account call the user happens to make.
  const offlineRef = useRef(session.offline);
  offlineRef.current = session.offline;
  const checking = session.status === "authenticated" && session.offline;
  useEffect(() => {
    if (!checking) return;
    const check = () => {
      if (statusRef.current === "authenticated" && offlineRef.current) {
        cloudApi("me").catch(() => {});
      }
    };
    const timer = setInterval(check, OFFLINE_CHECK_MS);
    window.addEventListener("online", check);
    return () => {
      clearInterval(timer);
      window.removeEventListener("online", check);
    };
  }, [checking, cloudApi]);

  const api = useCallback(
    <T,>(path: string, options?: CallOptions): Promise<T> =>
      isLocalDocumentPath(path) || statusRef.current !== "authenticated"
        ? localApi<T>(path, options)
        : cloudApi<T>(path, options),
    [localApi, cloudApi],
  );

  const stream = useCallback(
    async (path: string, body: unknown, options?: StreamOptions): Promise<Response> => {
      const servicePath = STREAM_PATHS.get(path);
      if (servicePath === undefined || statusRef.current !== "authenticated") {
        return notSignedInResponse();
      }
      // A 401 is left to the caller, which hands it to `sessionRefused` once it has done with
      // the answer (the assistant stores the refused turn first).
      const response = await streamAsResponse(servicePath, body, options?.signal);
      // Only a session shown offline changes: an answer while online sets nothing, so it renders
      // nothing either.
      if (response.status < 500 && offlineRef.current) {
        setSession((s) => (s.offline ? { ...s, offline: false } : s));
      }
      return response;
    },
    [],
  );

  const value = useMemo<AuthValue>(
    () => ({
      ...session,
      login,
      register,
      signOut,
      sessionRefused: refuseSession,
      api,
      localApi,
      cloudApi,
      stream,
    }),
    [session, login, register, signOut, refuseSession, api, localApi, cloudApi, stream],
  );
  return (
    <SignOutHoldContext.Provider value={holdSignOut}>
      <AuthContext.Provider value={value}>{children}</AuthContext.Provider>
    </SignOutHoldContext.Provider>
  );
}

/**
 * Registers `hold` to be asked before each sign-out of the user's, while the calling component
 * is shown. Outside the provider there is no sign-out to hold, and nothing is registered.
 */
export function useSignOutHold(hold: SignOutHold): void {
  const register = useContext(SignOutHoldContext);
  useEffect(() => register?.(hold), [register, hold]);
}

export function useAuth(): AuthValue {
  return useRequiredContext(AuthContext, "useAuth", "AuthProvider");
}
