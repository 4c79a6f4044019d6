import { describe, expect, it } from "vitest";
import type { PlanAnswer, PlanDoc } from "../../bridge/types";
import {
  IDLE,
  flowStep,
  planTier,
  type FlowAction,
  type FlowEffect,
  type FlowState,
} from "./uploadFlow";

function doc(id: string, autoVersions = 1): PlanDoc {
  return {
    id,
    title: `Title ${id}`,
    wordCount: 3,
    lastEditedAt: "2026-01-02T10:00:00.000Z",
    autoVersions,
    namedVersions: 0,
    trashed: false,
  };
}

function plan(ids: string[], overLimit: string[] = [], maxAutoVersions: number | null = 3) {
  const answer: PlanAnswer = {
    docs: ids.map((id) => doc(id, overLimit.includes(id) ? 9 : 1)),
    limits: { tier: "pro" },
    overLimit,
    maxAutoVersions,
  };
  return answer;
}

const three = plan(["a", "b", "c"]);
const overB = plan(["a", "b", "c"], ["b"]);

function offer(p: PlanAnswer, selected: string[], fromSignIn = false): FlowState {
  return { kind: "offer", plan: p, selected: new Set(selected), fromSignIn };
}

function limit(p: PlanAnswer, selected: string[], fromSignIn = false, checking = false): FlowState {
  return {
    kind: "limit",
    plan: p,
    selected: new Set(selected),
    fromSignIn,
    checking,
    openedPlan: true,
  };
}

function uploading(p: PlanAnswer, items: Record<string, string>, waiting: number | null = null) {
  const state: FlowState = {
    kind: "uploading",
    plan: p,
    order: Object.keys(items),
    items: Object.fromEntries(
      Object.entries(items).map(([id, s]) => [id, { state: s as "pending" }]),
    ),
    waiting,
  };
  return state;
}

// A state written short so the table reads: its kind and the fields that tell states apart.
function summary(state: FlowState): unknown {
  switch (state.kind) {
    case "offer":
      return { kind: state.kind, selected: [...state.selected], fromSignIn: state.fromSignIn };
    case "limit":
      return {
        kind: state.kind,
        selected: [...state.selected],
        checking: state.checking,
        docs: state.plan.docs.map((d) => d.id),
      };
    case "uploading":
      return { kind: state.kind, order: state.order, items: state.items, waiting: state.waiting };
    case "done":
      return {
        kind: state.kind,
        items: state.items,
        uploaded: state.uploaded,
        failed: state.failed,
      };
    default:
      return { kind: state.kind };
  }
}

const nothingToUpload: FlowEffect = { kind: "toast", key: "desktop.sync.nothingToUpload" };
const announce: FlowEffect = { kind: "announceLocalChange" };

describe("the upload flow's transitions", () => {
  it.each<[string, FlowState, FlowAction, unknown, FlowEffect[]]>([
    ["idle opens to loading", IDLE, { type: "open" }, { kind: "loading" }, []],
    [
      "an open while an offer shows is not started",
      offer(three, ["a"]),
      { type: "open" },
      { kind: "offer", selected: ["a"], fromSignIn: false },
      [],
    ],
    [
      "the plan opens the offer with every document",
      { kind: "loading" },
      { type: "planned", plan: three, fromSignIn: true },
      { kind: "offer", selected: ["a", "b", "c"], fromSignIn: true },
      [],
    ],
    [
      "given ids keep their order and only those the plan lists",
      { kind: "loading" },
      { type: "planned", plan: three, ids: ["c", "gone", "a"], fromSignIn: false },
      { kind: "offer", selected: ["c", "a"], fromSignIn: false },
      [],
    ],
    [
      "an id the plan does not list: nothing to upload, said",
      { kind: "loading" },
      { type: "planned", plan: three, ids: ["gone"], fromSignIn: false },
      { kind: "idle" },
      [nothingToUpload],
    ],
    [
      "an empty plan after a sign-in: quietly idle",
      { kind: "loading" },
      { type: "planned", plan: plan([]), fromSignIn: true },
      { kind: "idle" },
      [],
    ],
    [
      "a failed plan opened by the user: an error toast",
      { kind: "loading" },
      { type: "planFailed", fromSignIn: false },
      { kind: "idle" },
      [{ kind: "toast", key: "desktop.sync.planFailed", tone: "error" }],
    ],
    [
      "a failed plan after a sign-in: quietly idle",
      { kind: "loading" },
      { type: "planFailed", fromSignIn: true },
      { kind: "idle" },
      [],
    ],
    [
      "toggling a document off",
      offer(three, ["a", "b"]),
      { type: "toggle", id: "a" },
      { kind: "offer", selected: ["b"], fromSignIn: false },
      [],
    ],
    [
      "select none",
      offer(three, ["a", "b", "c"]),
      { type: "selectNone" },
      { kind: "offer", selected: [], fromSignIn: false },
      [],
    ],
    [
      "select all, in plan order",
      offer(three, ["c"]),
      { type: "selectAll" },
      { kind: "offer", selected: ["a", "b", "c"], fromSignIn: false },
      [],
    ],
    [
      "confirming nothing selected does nothing",
      offer(three, []),
      { type: "confirm" },
      { kind: "offer", selected: [], fromSignIn: false },
      [],
    ],
    [
      "confirming without documents over the limit uploads them all, no version limit",
      offer(three, ["c", "a"]),
      { type: "confirm" },
      {
        kind: "uploading",
        order: ["a", "c"],
        items: { a: { state: "pending" }, c: { state: "pending" } },
        waiting: null,
      },
      [{ kind: "upload", ids: ["a", "c"], keepAuto: null }],
    ],
    [
      "confirming with one over the limit opens the limit dialog",
      offer(overB, ["a", "b"]),
      { type: "confirm" },
      { kind: "limit", selected: ["a", "b"], checking: false, docs: ["a", "b", "c"] },
      [],
    ],
    [
      "an over-limit document left out does not stop the upload",
      offer(overB, ["a"]),
      { type: "confirm" },
      { kind: "uploading", order: ["a"], items: { a: { state: "pending" } }, waiting: null },
      [{ kind: "upload", ids: ["a"], keepAuto: null }],
    ],
    [
      "back from the limit to the same offer",
      limit(overB, ["a", "b"], true),
      { type: "back" },
      { kind: "offer", selected: ["a", "b"], fromSignIn: true },
      [],
    ],
    [
      "upload only the newest: with the plan's version limit",
      limit(overB, ["b", "a"]),
      { type: "uploadNewest" },
      {
        kind: "uploading",
        order: ["a", "b"],
        items: { a: { state: "pending" }, b: { state: "pending" } },
        waiting: null,
      },
      [{ kind: "upload", ids: ["a", "b"], keepAuto: 3 }],
    ],
    [
      "a re-check starts checking",
      limit(overB, ["b"]),
      { type: "recheck" },
      { kind: "limit", selected: ["b"], checking: true, docs: ["a", "b", "c"] },
      [],
    ],
    [
      "a re-check still over: the dialog stays with the new plan, said",
      limit(overB, ["a", "b"], false, true),
      { type: "rechecked", plan: plan(["a", "b"], ["b"]) },
      { kind: "limit", selected: ["a", "b"], checking: false, docs: ["a", "b"] },
      [{ kind: "toast", key: "desktop.limit.stillOver" }],
    ],
    [
      "a re-check now fine: uploads what is still listed, no version limit",
      limit(overB, ["a", "b"], false, true),
      { type: "rechecked", plan: plan(["b", "c"], [], 100) },
      { kind: "uploading", order: ["b"], items: { b: { state: "pending" } }, waiting: null },
      [{ kind: "upload", ids: ["b"], keepAuto: null }],
    ],
    [
      "a re-check listing none of them: an upload of nothing",
      limit(overB, ["b"], false, true),
      { type: "rechecked", plan: plan([]) },
      { kind: "uploading", order: [], items: {}, waiting: null },
      [{ kind: "upload", ids: [], keepAuto: null }],
    ],
    [
      "a failed re-check: checking cleared, an error toast",
      limit(overB, ["b"], false, true),
      { type: "recheckFailed" },
      { kind: "limit", selected: ["b"], checking: false, docs: ["a", "b", "c"] },
      [{ kind: "toast", key: "desktop.sync.planFailed", tone: "error" }],
    ],
    [
      "closing an offer the sign-in opened declines it",
      offer(three, ["a"], true),
      { type: "close" },
      { kind: "idle" },
      [{ kind: "decline" }, { kind: "toast", key: "desktop.sync.declinedToast" }],
    ],
    [
      "closing the limit dialog the sign-in led to declines it",
      limit(overB, ["b"], true),
      { type: "close" },
      { kind: "idle" },
      [{ kind: "decline" }, { kind: "toast", key: "desktop.sync.declinedToast" }],
    ],
    [
      "closing an offer the user opened: no decline, no toast",
      offer(three, ["a"], false),
      { type: "close" },
      { kind: "idle" },
      [],
    ],
    [
      "the running upload cannot be closed",
      uploading(three, { a: "running" }),
      { type: "close" },
      { kind: "uploading", order: ["a"], items: { a: { state: "running" } }, waiting: null },
      [],
    ],
    [
      "a started document runs",
      uploading(three, { a: "pending", b: "pending" }, 20),
      { type: "event", event: { type: "docStarted", id: "a", index: 0, total: 2 } },
      {
        kind: "uploading",
        order: ["a", "b"],
        items: { a: { state: "running" }, b: { state: "pending" } },
        waiting: null,
      },
      [],
    ],
    [
      "a wait shows its seconds",
      uploading(three, { a: "running" }),
      { type: "event", event: { type: "waiting", seconds: 40 } },
      { kind: "uploading", order: ["a"], items: { a: { state: "running" } }, waiting: 40 },
      [],
    ],
    [
      "a done document keeps its account id and clears the wait",
      uploading(three, { a: "running" }, 40),
      { type: "event", event: { type: "docDone", id: "a", cloudId: "doc_9" } },
      {
        kind: "uploading",
        order: ["a"],
        items: { a: { state: "done", cloudId: "doc_9" } },
        waiting: null,
      },
      [],
    ],
    [
      "a failed document keeps its code",
      uploading(three, { a: "running" }),
      { type: "event", event: { type: "docFailed", id: "a", code: "TOO_LARGE" } },
      {
        kind: "uploading",
        order: ["a"],
        items: { a: { state: "failed", code: "TOO_LARGE" } },
        waiting: null,
      },
      [],
    ],
    [
      "the answer ends the run with its counts",
      uploading(three, { a: "done", b: "failed" }),
      { type: "uploaded", result: { uploaded: 1, failed: 1 } },
      {
        kind: "done",
        items: { a: { state: "done" }, b: { state: "failed" } },
        uploaded: 1,
        failed: 1,
      },
      [announce],
    ],
    [
      "a rejection fails every unfinished document, the done ones stay",
      {
        kind: "uploading",
        plan: three,
        order: ["a", "b", "c"],
        items: {
          a: { state: "done", cloudId: "doc_1" },
          b: { state: "running" },
          c: { state: "failed", code: "FORBIDDEN" },
        },
        waiting: null,
      },
      { type: "uploadRejected" },
      {
        kind: "done",
        items: {
          a: { state: "done", cloudId: "doc_1" },
          b: { state: "failed", code: "UPLOAD_FAILED" },
          c: { state: "failed", code: "UPLOAD_FAILED" },
        },
        uploaded: 1,
        failed: 2,
      },
      [announce],
    ],
    [
      "an event after the run ended changes nothing",
      { kind: "done", plan: three, items: { a: { state: "done" } }, uploaded: 1, failed: 0 },
      { type: "event", event: { type: "docFailed", id: "a", code: "LATE" } },
      { kind: "done", items: { a: { state: "done" } }, uploaded: 1, failed: 0 },
      [],
    ],
    [
      "closing the finished dialog",
      { kind: "done", plan: three, items: {}, uploaded: 0, failed: 0 },
      { type: "close" },
      { kind: "idle" },
      [],
    ],
  ])("%s", (_name, state, action, next, effects) => {
    const step = flowStep(state, action);
    expect(summary(step.state)).toEqual(next);
    expect(step.effects).toEqual(effects);
  });

  it("an offer, the limit, back and the offer again keep the plan and the selection", () => {
    let state = flowStep(
      { kind: "loading" },
      { type: "planned", plan: overB, fromSignIn: true },
    ).state;
    state = flowStep(state, { type: "confirm" }).state;
    expect(state.kind).toBe("limit");
    state = flowStep(state, { type: "back" }).state;
    expect(summary(state)).toEqual({ kind: "offer", selected: ["a", "b", "c"], fromSignIn: true });
    expect(flowStep(state, { type: "confirm" }).state.kind).toBe("limit");
  });
});

describe("planTier", () => {
  it.each<[unknown, string]>([
    [{ tier: "ultra" }, "ultra"],
    [{ tier: 3 }, "free"],
    [{}, "free"],
    [null, "free"],
  ])("limits %j give %s", (limits, tier) => {
    expect(planTier({ ...three, limits })).toBe(tier);
  });
});
