// The session context: who is signed in, whether the account service answers, and the document
// API that sends each call to this computer's store or to the account.
import {
  createContext,
  useCallback,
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
  login(email: string, password: string): Promise<void>;
  register(name: string, email: string, password: string): Promise<void>;
  signOut(): Promise<void>;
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
}

const CLOUD_PREFIX = "/api/docs-hub/";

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

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session>({
    status: "loading",
    offline: false,
    me: null,
    signInCount: 0,
  });
  // Calls read the status as of the latest render, not as of when their callback was made.
  const statusRef = useRef<SessionStatus>(session.status);
  statusRef.current = session.status;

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
    setSession((s) => ({
      status: "authenticated",
      offline: false,
      me: user,
      signInCount: s.signInCount + 1,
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

  const signOut = useCallback(async () => {
    try {
      await authLogout();
    } catch {
      // The page signs out all the same; the native side drops its tokens on its own terms.
    }
    setSession((s) => ({ ...s, status: "anonymous", me: null, offline: false }));
  }, []);

  const localApi = useCallback(async <T,>(path: string, options?: CallOptions): Promise<T> => {
    const answer = await localApiCommand(apiCall(stripLeadingSlashes(path), options));
    return unwrapAnswer<T>(answer);
  }, []);

  const cloudApi = useCallback(async <T,>(path: string, options?: CallOptions): Promise<T> => {
    const answer = await cloudApiCommand(
      apiCall(CLOUD_PREFIX + stripLeadingSlashes(path), options),
    );
    if (answer.status === 401) setSession((s) => ({ ...s, status: "anonymous", me: null }));
    else if (answer.status === 0) setSession((s) => ({ ...s, offline: true }));
    else if (answer.status < 500) setSession((s) => ({ ...s, offline: false }));
    return unwrapAnswer<T>(answer);
  }, []);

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
      return streamAsResponse(servicePath, body, options?.signal);
    },
    [],
  );

  const value = useMemo<AuthValue>(
    () => ({ ...session, login, register, signOut, api, localApi, cloudApi, stream }),
    [session, login, register, signOut, api, localApi, cloudApi, stream],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  return useRequiredContext(AuthContext, "useAuth", "AuthProvider");
}
