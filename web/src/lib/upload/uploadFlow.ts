// The upload-to-account flow as plain data: its six states, the actions that move between them,
// and what each move asks the page to do (a toast, the decline, the upload itself). The provider
// only runs the native calls and feeds their outcomes back in as actions.
import type { PlanAnswer, PlanDoc, SyncEvent, UploadResult } from "../../bridge/types";

export type ItemState = "pending" | "running" | "done" | "failed";

export interface UploadItem {
  state: ItemState;
  cloudId?: string;
  code?: string;
}

export type Items = Readonly<Record<string, UploadItem>>;

export interface OfferState {
  kind: "offer";
  plan: PlanAnswer;
  selected: ReadonlySet<string>;
  fromSignIn: boolean;
}

export interface LimitState extends Omit<OfferState, "kind"> {
  kind: "limit";
  checking: boolean;
  openedPlan: boolean;
}

export interface UploadingState {
  kind: "uploading";
  plan: PlanAnswer;
  order: readonly string[];
  items: Items;
  waiting: number | null;
}

export interface DoneState {
  kind: "done";
  plan: PlanAnswer;
  items: Items;
  uploaded: number;
  failed: number;
}

export type FlowState =
  { kind: "idle" } | { kind: "loading" } | OfferState | LimitState | UploadingState | DoneState;

export type FlowAction =
  | { type: "open" }
  | { type: "planned"; plan: PlanAnswer; ids?: readonly string[]; fromSignIn: boolean }
  | { type: "planFailed"; fromSignIn: boolean }
  | { type: "toggle"; id: string }
  | { type: "selectAll" }
  | { type: "selectNone" }
  | { type: "close" }
  | { type: "confirm" }
  | { type: "back" }
  | { type: "openedPlan" }
  | { type: "recheck" }
  | { type: "rechecked"; plan: PlanAnswer }
  | { type: "recheckFailed" }
  | { type: "uploadNewest" }
  | { type: "event"; event: SyncEvent }
  | { type: "uploaded"; result: UploadResult }
  | { type: "uploadRejected" };

export type FlowEffect =
  | { kind: "toast"; key: string; tone?: "error" }
  | { kind: "decline" }
  | { kind: "upload"; ids: string[]; keepAuto: number | null }
  | { kind: "announceLocalChange" };

export interface FlowStep {
  state: FlowState;
  effects: FlowEffect[];
}

export const IDLE: FlowState = { kind: "idle" };

/** A plan's `maxAutoVersions`, with null or absent read as 0. */
export function versionLimit(plan: PlanAnswer): number {
  return plan.maxAutoVersions ?? 0;
}

/** The account's tier; a missing `limits` or `tier` is "free". */
export function planTier(plan: PlanAnswer): string {
  const limits = plan.limits as { tier?: unknown } | null | undefined;
  return typeof limits === "object" && limits !== null && typeof limits.tier === "string"
    ? limits.tier
    : "free";
}

/** The selected documents over the plan's limit, in plan order. */
export function overLimitDocs(plan: PlanAnswer, selected: ReadonlySet<string>): PlanDoc[] {
  const over = new Set(plan.overLimit);
  return plan.docs.filter((doc) => selected.has(doc.id) && over.has(doc.id));
}

function stay(state: FlowState): FlowStep {
  return { state, effects: [] };
}

function toast(key: string, tone?: "error"): FlowEffect {
  return tone ? { kind: "toast", key, tone } : { kind: "toast", key };
}

function beginUpload(plan: PlanAnswer, selected: ReadonlySet<string>, limited: boolean): FlowStep {
  const order = plan.docs.filter((doc) => selected.has(doc.id)).map((doc) => doc.id);
  const items: Record<string, UploadItem> = {};
  for (const id of order) items[id] = { state: "pending" };
  return {
    state: { kind: "uploading", plan, order, items, waiting: null },
    effects: [{ kind: "upload", ids: order, keepAuto: limited ? plan.maxAutoVersions : null }],
  };
}

function planned(
  plan: PlanAnswer,
  ids: readonly string[] | undefined,
  fromSignIn: boolean,
): FlowStep {
  const listed = new Set(plan.docs.map((doc) => doc.id));
  const selected = new Set(ids === undefined ? listed : ids.filter((id) => listed.has(id)));
  if (selected.size === 0) {
    return { state: IDLE, effects: fromSignIn ? [] : [toast("desktop.sync.nothingToUpload")] };
  }
  return stay({ kind: "offer", plan, selected, fromSignIn });
}

function withItem(state: UploadingState, id: string, item: UploadItem): UploadingState {
  // An id the run does not hold changes nothing.
  if (!(id in state.items)) return state;
  return { ...state, items: { ...state.items, [id]: item }, waiting: null };
}

function applyEvent(state: UploadingState, event: SyncEvent): UploadingState {
  switch (event.type) {
    case "docStarted":
      return withItem(state, event.id, { state: "running" });
    case "docDone":
      return withItem(state, event.id, { state: "done", cloudId: event.cloudId });
    case "docFailed":
      return withItem(state, event.id, { state: "failed", code: event.code });
    case "waiting":
      return { ...state, waiting: event.seconds };
  }
}

function rejected(state: UploadingState): DoneState {
  const items: Record<string, UploadItem> = {};
  let uploaded = 0;
  for (const id of state.order) {
    const item = state.items[id] as UploadItem;
    if (item.state === "done") {
      items[id] = item;
      uploaded += 1;
    } else {
      items[id] = { state: "failed", code: "UPLOAD_FAILED" };
    }
  }
  return {
    kind: "done",
    plan: state.plan,
    items,
    uploaded,
    failed: state.order.length - uploaded,
  };
}

function toggled(selected: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selected);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** The next state for `action`, and what the page must do for it. */
export function flowStep(state: FlowState, action: FlowAction): FlowStep {
  switch (action.type) {
    case "open":
      // One flow at a time: an offer asked for while another step is shown is not started.
      return state.kind === "idle" ? stay({ kind: "loading" }) : stay(state);
    case "planned":
      if (state.kind !== "loading") return stay(state);
      return planned(action.plan, action.ids, action.fromSignIn);
    case "planFailed":
      if (state.kind !== "loading") return stay(state);
      return {
        state: IDLE,
        effects: action.fromSignIn ? [] : [toast("desktop.sync.planFailed", "error")],
      };
    case "toggle":
    case "selectAll":
    case "selectNone": {
      if (state.kind !== "offer") return stay(state);
      const selected =
        action.type === "toggle"
          ? toggled(state.selected, action.id)
          : new Set(action.type === "selectAll" ? state.plan.docs.map((doc) => doc.id) : []);
      return stay({ ...state, selected });
    }
    case "close":
      if ((state.kind === "offer" || state.kind === "limit") && state.fromSignIn) {
        return {
          state: IDLE,
          effects: [{ kind: "decline" }, toast("desktop.sync.declinedToast")],
        };
      }
      // The progress dialog cannot be closed while the upload runs.
      return state.kind === "uploading" ? stay(state) : stay(IDLE);
    case "confirm":
      if (state.kind !== "offer" || state.selected.size === 0) return stay(state);
      if (overLimitDocs(state.plan, state.selected).length > 0) {
        return stay({ ...state, kind: "limit", checking: false, openedPlan: false });
      }
      return beginUpload(state.plan, state.selected, false);
    case "back":
      if (state.kind !== "limit") return stay(state);
      return stay({
        kind: "offer",
        plan: state.plan,
        selected: state.selected,
        fromSignIn: state.fromSignIn,
      });
    case "openedPlan":
      return state.kind === "limit" ? stay({ ...state, openedPlan: true }) : stay(state);
    case "recheck":
      return state.kind === "limit" && !state.checking
        ? stay({ ...state, checking: true })
        : stay(state);
    case "rechecked": {
      if (state.kind !== "limit" || !state.checking) return stay(state);
      const listed = new Set(action.plan.docs.map((doc) => doc.id));
      const selected = new Set([...state.selected].filter((id) => listed.has(id)));
      if (overLimitDocs(action.plan, selected).length === 0) {
        return beginUpload(action.plan, selected, false);
      }
      return {
        state: { ...state, plan: action.plan, selected, checking: false },
        effects: [toast("desktop.limit.stillOver")],
      };
    }
    case "recheckFailed":
      if (state.kind !== "limit" || !state.checking) return stay(state);
      return {
        state: { ...state, checking: false },
        effects: [toast("desktop.sync.planFailed", "error")],
      };
    case "uploadNewest":
      return state.kind === "limit" ? beginUpload(state.plan, state.selected, true) : stay(state);
    case "event":
      // Events that come after the run ended are late: they change nothing.
      return state.kind === "uploading" ? stay(applyEvent(state, action.event)) : stay(state);
    case "uploaded":
      if (state.kind !== "uploading") return stay(state);
      return {
        state: {
          kind: "done",
          plan: state.plan,
          items: state.items,
          uploaded: action.result.uploaded,
          failed: action.result.failed,
        },
        effects: [{ kind: "announceLocalChange" }],
      };
    case "uploadRejected":
      if (state.kind !== "uploading") return stay(state);
      return { state: rejected(state), effects: [{ kind: "announceLocalChange" }] };
  }
}
