// The upload of this computer's documents into the signed-in account: the number still to upload,
// the offer after every sign-in, and the flow's state for its dialogs (screens/upload, shown above
// whatever screen is). The flow itself is lib/upload/uploadFlow.ts; this runs its native calls and
// feeds the outcomes back.
import {
  createContext,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { syncDecline, syncPlan, syncUpload } from "../bridge/commands";
import { announceLocalChange, LOCAL_CHANGED_EVENT, useWindowEvent } from "../hooks/windowEvents";
import { useRequiredContext } from "../lib/contextHook";
import {
  IDLE,
  flowStep,
  type FlowAction,
  type FlowEffect,
  type FlowState,
} from "../lib/upload/uploadFlow";
import { useAuth } from "./AuthProvider";
import { useI18n } from "./LocaleProvider";
import { useToast } from "./ToastProvider";

export interface UploadValue {
  /** Offers the given local documents (those the plan lists), or every pending one. */
  openUpload(ids?: readonly string[]): void;
  /** How many documents of this computer are not in the account; null signed out or unknown. */
  pendingCount: number | null;
  refreshPending(): void;
}

export interface UploadFlowValue {
  flow: FlowState;
  dispatch(action: FlowAction): void;
  /** Asks the plan again after the account's plan was changed elsewhere. */
  recheck(): void;
  close(): void;
}

const UploadContext = createContext<UploadValue | null>(null);
const UploadFlowContext = createContext<UploadFlowValue | null>(null);

export function UploadProvider({ children }: { children: ReactNode }) {
  const { status, signInCount } = useAuth();
  const { t } = useI18n();
  const toast = useToast();
  const [flow, setFlow] = useState<FlowState>(IDLE);
  const [pendingCount, setPendingCount] = useState<number | null>(null);
  // The flow's current state for callbacks that run between renders (answers, channel events).
  const flowRef = useRef<FlowState>(IDLE);
  const countGeneration = useRef(0);
  const answeredSignIn = useRef(0);
  const statusRef = useRef(status);
  statusRef.current = status;
  const effectRunner = useRef<(effect: FlowEffect) => void>(() => {});

  const dispatch = useCallback((action: FlowAction) => {
    const { state, effects } = flowStep(flowRef.current, action);
    flowRef.current = state;
    setFlow(state);
    for (const effect of effects) effectRunner.current(effect);
  }, []);

  const setCount = useCallback((count: number | null) => {
    countGeneration.current += 1;
    setPendingCount(count);
  }, []);

  const refreshPending = useCallback(() => {
    const generation = ++countGeneration.current;
    if (statusRef.current !== "authenticated") {
      setPendingCount(null);
      return;
    }
    syncPlan().then(
      (plan) => {
        if (generation === countGeneration.current) setPendingCount(plan.docs.length);
      },
      () => {
        if (generation === countGeneration.current) setPendingCount(null);
      },
    );
  }, []);

  const open = useCallback(
    async (ids: readonly string[] | undefined, fromSignIn: boolean) => {
      if (flowRef.current.kind !== "idle") return;
      dispatch({ type: "open" });
      try {
        const plan = await syncPlan();
        setCount(plan.docs.length);
        dispatch({ type: "planned", plan, ids, fromSignIn });
      } catch {
        dispatch({ type: "planFailed", fromSignIn });
      }
    },
    [dispatch, setCount],
  );

  effectRunner.current = (effect) => {
    switch (effect.kind) {
      case "toast":
        toast(t(effect.key), effect.tone);
        return;
      case "decline":
        syncDecline().catch(() => {
          // The offer is closed either way; the next sign-in offers again.
        });
        return;
      case "announceLocalChange":
        announceLocalChange();
        return;
      case "upload": {
        // "{{when}}" stays in the label: the native side writes each version's own time there.
        const request = {
          ids: effect.ids,
          keepAuto: effect.keepAuto,
          autoLabel: t("desktop.sync.autoVersionName"),
        };
        syncUpload(request, (event) => dispatch({ type: "event", event })).then(
          (result) => dispatch({ type: "uploaded", result }),
          () => dispatch({ type: "uploadRejected" }),
        );
        return;
      }
    }
  };

  useEffect(() => {
    const timer = setTimeout(refreshPending, 0);
    return () => clearTimeout(timer);
  }, [status, refreshPending]);
  useWindowEvent(LOCAL_CHANGED_EVENT, refreshPending);

  // Once per sign-in (never for a session restored at start). The timer is not cancelled: the
  // count is answered when it is recorded, and a re-run of this effect must not lose the offer.
  useEffect(() => {
    if (status !== "authenticated" || signInCount === 0) return;
    if (signInCount === answeredSignIn.current) return;
    answeredSignIn.current = signInCount;
    setTimeout(() => void open(undefined, true), 0);
  }, [status, signInCount, open]);

  const recheck = useCallback(() => {
    const current = flowRef.current;
    if (current.kind !== "limit" || current.checking) return;
    dispatch({ type: "recheck" });
    syncPlan().then(
      (plan) => dispatch({ type: "rechecked", plan }),
      () => dispatch({ type: "recheckFailed" }),
    );
  }, [dispatch]);

  const close = useCallback(() => dispatch({ type: "close" }), [dispatch]);

  const value = useMemo<UploadValue>(
    () => ({ openUpload: (ids) => void open(ids, false), pendingCount, refreshPending }),
    [open, pendingCount, refreshPending],
  );

  const flowValue = useMemo<UploadFlowValue>(
    () => ({ flow, dispatch, recheck, close }),
    [flow, dispatch, recheck, close],
  );

  return (
    <UploadContext.Provider value={value}>
      <UploadFlowContext.Provider value={flowValue}>{children}</UploadFlowContext.Provider>
    </UploadContext.Provider>
  );
}

export function useUpload(): UploadValue {
  return useRequiredContext(UploadContext, "useUpload", "UploadProvider");
}

/** The flow's state and its steps, for the dialogs that show it (screens/upload). */
export function useUploadFlow(): UploadFlowValue {
  return useRequiredContext(UploadFlowContext, "useUploadFlow", "UploadProvider");
}
