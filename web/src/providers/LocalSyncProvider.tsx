// The upload of this computer's documents into the signed-in account: the number still to upload,
// the offer after every sign-in, and the flow's dialogs above whatever screen is shown. The flow
// itself is lib/upload/uploadFlow.ts; this runs its native calls and feeds the outcomes back.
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
import { LoaderCircle } from "lucide-react";
import { syncDecline, syncPlan, syncUpload } from "../bridge/commands";
import { PlanLimitDialog } from "../components/upload/PlanLimitDialog";
import { UploadOfferDialog } from "../components/upload/UploadOfferDialog";
import { UploadProgressDialog } from "../components/upload/UploadProgressDialog";
import { openExternal } from "../lib/navigation/openExternal";
import { mainSiteUrl } from "../lib/sites";
import {
  IDLE,
  flowStep,
  type FlowAction,
  type FlowEffect,
  type FlowState,
} from "../lib/upload/uploadFlow";
import {
  announceLocalChange,
  LOCAL_CHANGED_EVENT,
  showAccountDocuments,
  useWindowEvent,
} from "../hooks/windowEvents";
import { documentRoute } from "../lib/api/documentPaths";
import { useAuth } from "./AuthProvider";
import { useNavigator } from "./HashLocationProvider";
import { useI18n } from "./LocaleProvider";
import { useToast } from "./ToastProvider";

export interface LocalSyncValue {
  /** Offers the given local documents (those the plan lists), or every pending one. */
  openUpload(ids?: readonly string[]): void;
  /** How many documents of this computer are not in the account; null signed out or unknown. */
  pendingCount: number | null;
  refreshPending(): void;
}

const LocalSyncContext = createContext<LocalSyncValue | null>(null);

export function LocalSyncProvider({ children }: { children: ReactNode }) {
  const { status, signInCount } = useAuth();
  const { t } = useI18n();
  const toast = useToast();
  const navigator = useNavigator();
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

  const value = useMemo<LocalSyncValue>(
    () => ({ openUpload: (ids) => void open(ids, false), pendingCount, refreshPending }),
    [open, pendingCount, refreshPending],
  );

  return (
    <LocalSyncContext.Provider value={value}>
      {children}
      {flow.kind === "loading" ? (
        <div
          role="status"
          className="no-print fixed right-5 bottom-5 z-50 flex items-center gap-2.5 rounded-xl bg-surface px-4 py-3 text-[13px] text-mid shadow-lg ring-1 ring-line"
        >
          <LoaderCircle size={16} aria-hidden="true" className="animate-spin text-brand-fg" />
          {t("desktop.sync.checking")}
        </div>
      ) : null}
      {flow.kind === "offer" ? (
        <UploadOfferDialog
          offer={flow}
          onToggle={(id) => dispatch({ type: "toggle", id })}
          onSelectAll={() => dispatch({ type: "selectAll" })}
          onSelectNone={() => dispatch({ type: "selectNone" })}
          onConfirm={() => dispatch({ type: "confirm" })}
          onClose={close}
        />
      ) : null}
      {flow.kind === "limit" ? (
        <PlanLimitDialog
          limit={flow}
          onChangePlan={() => {
            void openExternal(`${mainSiteUrl}/plan`);
            dispatch({ type: "openedPlan" });
          }}
          onRecheck={recheck}
          onUploadNewest={() => dispatch({ type: "uploadNewest" })}
          onBack={() => dispatch({ type: "back" })}
          onClose={close}
        />
      ) : null}
      {flow.kind === "uploading" || flow.kind === "done" ? (
        <UploadProgressDialog
          // A new dialog once finished, so that its first control takes the focus.
          key={flow.kind}
          run={flow}
          onOpenCopy={(cloudId) => {
            close();
            navigator.push(documentRoute(cloudId));
          }}
          onShowAccount={() => {
            close();
            showAccountDocuments();
            navigator.push("/");
          }}
          onClose={close}
        />
      ) : null}
    </LocalSyncContext.Provider>
  );
}

export function useLocalSync(): LocalSyncValue {
  const value = useContext(LocalSyncContext);
  if (value === null) throw new Error("useLocalSync must be used inside LocalSyncProvider");
  return value;
}
