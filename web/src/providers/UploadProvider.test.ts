// The upload flow mounted in the whole page over the faked bridge: when it offers, what it sends
// to the native side, and what the dialogs show on the way.
import { act, createElement as h } from "react";
import { describe, expect, it, vi } from "vitest";
import type { PlanAnswer, PlanDoc, SyncEvent } from "../bridge/types";
import { LocalShareNotice } from "../components/upload/LocalShareNotice";
import { answer, callsOf } from "../test/fakeNative";
import { click, render, renderHook } from "../test/render";
import { fakeDocument, fakeDocumentStore } from "../screens/home/testing/fakeDocumentStore";
import {
  ann,
  deferred,
  freshPageForEachTest,
  mountHome,
  tick,
  typeInto,
} from "../test/homeHarness";
import { AuthProvider, useAuth } from "./AuthProvider";
import { HashLocationProvider } from "./HashLocationProvider";
import { LocaleProvider } from "./LocaleProvider";
import { UploadDialogs } from "../screens/upload/UploadDialogs";
import { UploadProvider, useUpload } from "./UploadProvider";
import { ToastProvider } from "./ToastProvider";

vi.mock("../bridge/native", () => import("../test/fakeNative"));
freshPageForEachTest();

function planDoc(id: string, title: string, autoVersions = 1, namedVersions = 0): PlanDoc {
  return {
    id,
    title,
    wordCount: 1,
    lastEditedAt: "2024-05-01T10:00:00Z",
    autoVersions,
    namedVersions,
    trashed: false,
  };
}

const budget = planDoc("loc_1", "Budget", 2, 1);
const notes = planDoc("loc_2", "Notes", 7);
const trip = planDoc("loc_3", "Trip");

function plan(docs: PlanDoc[], overLimit: string[] = [], maxAutoVersions: number | null = null) {
  const answer: PlanAnswer = { docs, limits: { tier: "free" }, overLimit, maxAutoVersions };
  return answer;
}

type Emit = (event: SyncEvent) => void;

/** Answers `sync_upload` by sending `events` on its channel, then `result` (or a rejection). */
function uploadAnswering(events: SyncEvent[], result: unknown, reject = false) {
  answer("sync_upload", (args) => {
    const channel = args.onEvent as { onmessage: Emit };
    for (const event of events) channel.onmessage(event);
    if (reject) throw result;
    return result;
  });
}

function dialog(): HTMLElement | null {
  return document.querySelector("[role=dialog]");
}

function dialogTitle(): string | null {
  return dialog()?.querySelector("h2")?.textContent ?? null;
}

function buttonNamed(name: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find(
    (b) => b.textContent?.trim() === name || b.getAttribute("aria-label") === name,
  );
  if (!found) throw new Error(`no button "${name}"`);
  return found;
}

async function press(name: string) {
  await act(async () => click(buttonNamed(name)));
  await tick();
}

function toasts(): string[] {
  return [...document.querySelectorAll("[aria-live=polite] > div")].map((t) => t.textContent ?? "");
}

/** The page at "/signin", signed out; signs in as a user would. */
async function signInPage() {
  window.history.replaceState(null, "", "#/signin");
  answer("auth_login", () => ({ status: 200, data: { user: ann } }));
  const page = await mountHome();
  const signIn = async () => {
    await typeInto(page.container.querySelector("#email") as HTMLInputElement, "ann@example.com");
    await typeInto(page.container.querySelector("#password") as HTMLInputElement, "secret");
    await act(async () => click(page.container.querySelector("button[type=submit]")!));
    await tick();
  };
  return { ...page, signIn };
}

describe("the offer after signing in", () => {
  it("comes once per sign-in, and quietly not at all when nothing is left", async () => {
    let pending = [budget, notes, trip];
    answer("sync_plan", () => plan(pending));
    answer("sync_decline", () => null);
    const page = await signInPage();
    await page.signIn();
    expect(dialogTitle()).toBe("Upload documents from this computer?");
    expect(dialog()?.textContent).toContain(
      "3 documents on this computer aren't in your account yet.",
    );
    expect(dialog()?.textContent).toContain("3 of 3 selected");
    expect(dialog()?.textContent).toContain("3 versions"); // Budget: two automatic, one named
    expect(document.activeElement?.textContent).toBe("Upload 3 documents");
    await press("Not now");
    expect(dialog()).toBeNull();
    expect(callsOf("sync_decline")).toHaveLength(1);
    expect(toasts()).toContain(
      "Your documents stay on this computer. You can upload them any time from the sidebar.",
    );
    // The sidebar still counts them; re-renders do not offer again.
    expect(buttonNamed("Upload 3 to account")).toBeTruthy();
    await tick(100);
    expect(dialog()).toBeNull();

    // Signed out and in again with nothing left: neither a dialog nor a toast.
    pending = [];
    await press("Account");
    await press("Sign out");
    await act(async () => {
      window.history.replaceState(null, "", "#/signin");
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    await tick();
    const toastsBefore = toasts().length;
    await page.signIn();
    expect(dialog()).toBeNull();
    expect(toasts()).toHaveLength(toastsBefore);
    expect(callsOf("sync_decline")).toHaveLength(1);
  });

  it("is not offered for a session restored at start", async () => {
    answer("sync_plan", () => plan([budget]));
    await mountHome({ user: ann });
    await tick(100);
    expect(dialog()).toBeNull();
    expect(buttonNamed("Upload 1 to account")).toBeTruthy();
  });
});

describe("counting and opening from the home page", () => {
  it("recounts on a local change and opens for all, or for one row", async () => {
    let pending = [budget];
    answer("sync_plan", () => plan(pending));
    const home = await mountHome({
      user: ann,
      local: fakeDocumentStore([fakeDocument("loc_2", { title: "Notes" })]),
    });
    expect(buttonNamed("Upload 1 to account")).toBeTruthy();
    pending = [budget, notes];
    await act(async () => window.dispatchEvent(new Event("docs-desktop:local-changed")));
    await tick();
    await press("Upload 2 to account");
    expect(dialog()?.textContent).toContain("2 of 2 selected");
    await press("Cancel");
    expect(callsOf("sync_decline")).toHaveLength(0);
    expect(toasts()).toEqual([]);
    await home.pick("Notes", "Upload to account");
    expect(dialog()?.textContent).toContain("1 of 2 selected");
    expect(
      [...dialog()!.querySelectorAll("input[type=checkbox]")].map(
        (box) => (box as HTMLInputElement).checked,
      ),
    ).toEqual([false, true]);
  });

  it("hides the count when the plan cannot be read", async () => {
    answer("sync_plan", () => {
      throw "NETWORK";
    });
    const home = await mountHome({ user: ann });
    expect(home.container.textContent).not.toContain("to account");
    expect(callsOf("sync_plan").length).toBeGreaterThan(0);
  });

  it("says so when the documents asked for are already in the account", async () => {
    answer("sync_plan", () => plan([budget]));
    answer("auth_restore", () => ({ status: "authenticated", user: ann }));
    const { current } = await renderHook(useUpload, (children) =>
      h(
        HashLocationProvider,
        null,
        h(
          LocaleProvider,
          null,
          h(
            AuthProvider,
            null,
            h(ToastProvider, null, h(UploadProvider, null, children, h(UploadDialogs))),
          ),
        ),
      ),
    );
    await tick();
    await act(async () => current().openUpload(["loc_9"]));
    await tick();
    expect(dialog()).toBeNull();
    expect(toasts()).toEqual(["Every document on this computer is already in your account."]);
  });

  it("tells a failing plan with an error toast when the user asked", async () => {
    answer("sync_plan", () => plan([budget]));
    await mountHome({ user: ann });
    const failing = deferred<PlanAnswer>();
    answer("sync_plan", () => failing.promise);
    await act(async () => click(buttonNamed("Upload 1 to account")));
    expect(document.querySelector("[role=status]")?.textContent).toContain(
      "Checking your documents...",
    );
    await act(async () => failing.reject("NETWORK"));
    await tick();
    expect(dialog()).toBeNull();
    expect(toasts()).toEqual(["Couldn't check your plan. Check your connection and try again."]);
  });
});

describe("uploading", () => {
  it("sends the ids in plan order with the label left for the native side, and shows progress", async () => {
    answer("sync_plan", () => plan([budget, notes, trip]));
    const finish = deferred<unknown>();
    let emit: Emit = () => {};
    answer("sync_upload", (args) => {
      emit = (args.onEvent as { onmessage: Emit }).onmessage;
      return finish.promise;
    });
    await mountHome({ user: ann });
    await press("Upload 3 to account");
    await act(async () => click(dialog()!.querySelectorAll("input[type=checkbox]")[1]!));
    await press("Upload 2 documents");
    expect(callsOf("sync_upload")[0]?.request).toEqual({
      ids: ["loc_1", "loc_3"],
      keepAuto: null,
      autoLabel: "Saved on this computer · {{when}}",
    });
    expect(dialogTitle()).toBe("Uploading documents");
    expect(dialog()?.querySelector("button")).toBeNull(); // no way out while it runs

    await act(async () => emit({ type: "docStarted", id: "loc_1", index: 0, total: 2 }));
    await act(async () => emit({ type: "waiting", seconds: 40 }));
    expect(dialog()?.textContent).toContain(
      "The server is limiting requests. Continuing in 40 seconds.",
    );
    await act(async () => emit({ type: "docDone", id: "loc_1", cloudId: "doc_1" }));
    expect(dialog()?.textContent).not.toContain("limiting requests");
    await act(async () => emit({ type: "docStarted", id: "loc_3", index: 1, total: 2 }));
    await act(async () => emit({ type: "docFailed", id: "loc_3", code: "TOO_LARGE" }));
    const states = () =>
      [...dialog()!.querySelectorAll("li")].map((li) => [li.dataset.state, li.textContent]);
    expect(states()).toEqual([
      ["done", "Budget"],
      ["failed", "TripToo large to upload"],
    ]);
    const changed = vi.fn();
    window.addEventListener("docs-desktop:local-changed", changed);
    await act(async () => finish.resolve({ uploaded: 1, failed: 1 }));
    await tick();
    window.removeEventListener("docs-desktop:local-changed", changed);
    expect(changed).toHaveBeenCalled();
    expect(dialogTitle()).toBe("Upload finished");
    expect(dialog()?.textContent).toContain(
      "1 document was uploaded to your account. 1 couldn't be uploaded.",
    );
    // Two documents in the run: the account's list, not one copy.
    expect(() => buttonNamed("Open uploaded copy")).toThrow();
    const shown = vi.fn();
    window.addEventListener("docs-desktop:show-cloud", shown);
    await press("Show account documents");
    window.removeEventListener("docs-desktop:show-cloud", shown);
    expect(shown).toHaveBeenCalled();
    expect(dialog()).toBeNull();
  });

  it("Show account documents over another screen opens the home page on the account's list", async () => {
    answer("sync_plan", () => plan([budget, trip]));
    const finish = deferred<unknown>();
    answer("sync_upload", () => finish.promise);
    const home = await mountHome({ user: ann });
    expect(home.heading()).toBe("Recent · This computer");
    await press("Upload 2 to account");
    await press("Upload 2 documents");
    // The upload runs on while the user opens a document (one that is gone: the screen is
    // simpler, and it is not the home page either).
    await act(async () => {
      window.location.hash = "#/d/loc_gone";
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    await tick();
    expect(home.heading()).toBeUndefined();
    await act(async () => finish.resolve({ uploaded: 2, failed: 0 }));
    await tick();
    await press("Show account documents");
    await tick();
    expect(window.location.hash).toBe("#/");
    // The route follows the fragment on its "hashchange", which the page's window sends later.
    await vi.waitFor(() => expect(home.heading()).toBe("Recent · Quorvane account"));
    expect(callsOf("cloud_api").at(-1)?.path).toBe("/api/docs-hub/documents?view=recent&limit=40");
  });

  it("opens the one uploaded copy", async () => {
    answer("sync_plan", () => plan([trip]));
    uploadAnswering(
      [
        { type: "docStarted", id: "loc_3", index: 0, total: 1 },
        { type: "docDone", id: "loc_3", cloudId: "doc 7" },
      ],
      { uploaded: 1, failed: 0 },
    );
    await mountHome({ user: ann });
    await press("Upload 1 to account");
    await press("Upload 1 document");
    expect(document.activeElement?.textContent).toBe("OK");
    await press("Open uploaded copy");
    expect(window.location.hash).toBe("#/d/doc%207");
  });

  it("counts every unfinished document as failed when the whole upload is refused", async () => {
    answer("sync_plan", () => plan([budget, notes, trip]));
    uploadAnswering(
      [
        { type: "docStarted", id: "loc_1", index: 0, total: 3 },
        { type: "docDone", id: "loc_1", cloudId: "doc_1" },
        { type: "docStarted", id: "loc_2", index: 1, total: 3 },
      ],
      "NOT_SIGNED_IN",
      true,
    );
    await mountHome({ user: ann });
    await press("Upload 3 to account");
    await press("Upload 3 documents");
    expect(dialogTitle()).toBe("Upload finished");
    expect(dialog()?.textContent).toContain(
      "1 document was uploaded to your account. 2 couldn't be uploaded.",
    );
    expect(
      [...dialog()!.querySelectorAll("li")].map((li) => li.dataset.state + " " + li.textContent),
    ).toEqual(["done Budget", "failed NotesCouldn't upload", "failed TripCouldn't upload"]);
    expect(() => buttonNamed("Open uploaded copy")).toThrow();
    await press("OK");
    expect(dialog()).toBeNull();
  });

  it("ends on OK alone when nothing went up", async () => {
    answer("sync_plan", () => plan([trip]));
    uploadAnswering([{ type: "docFailed", id: "loc_3", code: "FORBIDDEN" }], {
      uploaded: 0,
      failed: 1,
    });
    await mountHome({ user: ann });
    await press("Upload 1 to account");
    await press("Upload 1 document");
    const buttons = [...dialog()!.querySelectorAll("button")];
    expect(buttons.map((b) => b.textContent || b.getAttribute("aria-label"))).toEqual([
      "Close",
      "OK",
    ]);
  });
});

describe("the plan's version limit", () => {
  it("explains the limit, opens the plans page, re-checks, and uploads only the newest", async () => {
    answer("sync_plan", () => plan([budget, notes, trip], ["loc_2"], 3));
    answer("opener.open_address", () => null);
    uploadAnswering([], { uploaded: 3, failed: 0 });
    await mountHome({ user: ann });
    await press("Upload 3 to account");
    expect(dialog()?.textContent).toContain("Over plan limit");
    await press("Upload 3 documents");
    expect(dialogTitle()).toBe("Change your plan to keep every version");
    expect(dialog()?.textContent).toContain(
      "1 document has more saved versions than your Free plan keeps (3 per document).",
    );
    expect(dialog()?.querySelector("li")?.textContent).toBe("Notes · 7 saved versions");
    expect(document.activeElement?.textContent).toBe("Change plan");
    expect(() => buttonNamed("I changed my plan, check again")).toThrow();
    await press("Change plan");
    expect(callsOf("opener.open_address")).toEqual([{ address: "https://quorvane.ai/plan" }]);
    await press("I changed my plan, check again");
    expect(toasts()).toContain("Your plan still keeps fewer versions than these documents have.");
    await press("Back");
    expect(dialogTitle()).toBe("Upload documents from this computer?");
    await press("Upload 3 documents");
    await press("Upload only the newest 3 versions");
    expect(callsOf("sync_upload")[0]?.request).toEqual({
      ids: ["loc_1", "loc_2", "loc_3"],
      keepAuto: 3,
      autoLabel: "Saved on this computer · {{when}}",
    });
    expect(dialogTitle()).toBe("Upload finished");
  });

  it("lists five and says how many more", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const many = [1, 2, 3, 4, 5, 6, 7].map((n) => planDoc(`loc_${n}`, `Doc ${n}`, 5));
    answer("sync_plan", () => ({
      ...plan(
        many,
        many.map((d) => d.id),
        1,
      ),
      limits: { tier: "mystery" },
    }));
    await mountHome({ user: ann });
    await press("Upload 7 to account");
    await press("Upload 7 documents");
    const items = [...dialog()!.querySelectorAll("li")].map((li) => li.textContent);
    expect(items).toHaveLength(6);
    expect(items[5]).toBe("and 2 more");
    // A tier without a name shows its key.
    expect(dialog()?.textContent).toContain("your desktop.limit.tiers.mystery plan keeps (1 per");
    expect(warn).toHaveBeenCalledWith("[docs] missing translation: desktop.limit.tiers.mystery");
    warn.mockRestore();
    expect(buttonNamed("Upload only the newest 1 version")).toBeTruthy();
  });
});

describe("local titles in the dialogs", () => {
  it("are cleaned, each in an isolate, with Untitled for one of invisible characters only", async () => {
    const dirty = planDoc("loc_1", "\u202eReport\u0007 Q3\u009b", 5);
    const blank = planDoc("loc_2", "\u200b\u200e\ufeff\u00ad\u3164", 5);
    answer("sync_plan", () => plan([dirty, blank], ["loc_1", "loc_2"], 2));
    const finish = deferred<unknown>();
    answer("sync_upload", () => finish.promise);
    await mountHome({ user: ann });
    const titles = () => [...dialog()!.querySelectorAll("bdi")].map((title) => title.textContent);
    const shown = ["Report Q3", "Untitled document"];
    await press("Upload 2 to account");
    expect(dialogTitle()).toBe("Upload documents from this computer?");
    expect(titles()).toEqual(shown);
    await press("Upload 2 documents");
    expect(dialogTitle()).toBe("Change your plan to keep every version");
    expect(titles()).toEqual(shown);
    await press("Upload only the newest 2 versions");
    expect(dialogTitle()).toBe("Uploading documents");
    expect(titles()).toEqual(shown);
    await act(async () => finish.resolve({ uploaded: 2, failed: 0 }));
    await tick();
    expect(dialogTitle()).toBe("Upload finished");
    expect(titles()).toEqual(shown);
    expect(dialog()!.textContent).not.toMatch(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e]/);
  });
});

describe("LocalShareNotice", () => {
  async function notice(user: typeof ann | null, prepare: () => Promise<unknown>) {
    answer("auth_restore", () =>
      user ? { status: "authenticated", user } : { status: "anonymous", user: null },
    );
    answer("sync_plan", () => plan([budget, notes]));
    const closed = vi.fn();
    // The editor opens the notice once the session is known.
    function OnceKnown() {
      return useAuth().status === "loading"
        ? null
        : h(LocalShareNotice, { documentId: "loc_2", prepare, onClose: closed });
    }
    await render(
      h(
        HashLocationProvider,
        null,
        h(
          LocaleProvider,
          null,
          h(
            AuthProvider,
            null,
            h(ToastProvider, null, h(UploadProvider, null, h(OnceKnown), h(UploadDialogs))),
          ),
        ),
      ),
    );
    await tick();
    return closed;
  }

  it("signed in: saves first, then offers the one document", async () => {
    const saving = deferred<void>();
    const closed = await notice(ann, () => saving.promise);
    expect(dialogTitle()).toBe("Share this document");
    const upload = buttonNamed("Upload to share");
    expect(document.activeElement).toBe(upload);
    await act(async () => click(upload));
    expect(upload.disabled).toBe(true);
    expect(closed).not.toHaveBeenCalled();
    await act(async () => saving.reject(new Error("disk")));
    await tick();
    expect(closed).toHaveBeenCalled();
    const offers = [...document.querySelectorAll("[role=dialog]")].filter(
      (d) => d.querySelector("h2")?.textContent === "Upload documents from this computer?",
    );
    expect(offers).toHaveLength(1);
    expect(offers[0]?.textContent).toContain("1 of 2 selected");
  });

  it("signed out: a sign-in link back to the document", async () => {
    const closed = await notice(null, async () => {});
    expect(dialog()?.textContent).toContain("Sign in and upload it to your account");
    const link = [...dialog()!.querySelectorAll("a")].find((a) => a.textContent === "Sign in");
    expect(link?.getAttribute("href")).toBe("#/signin?redirect=%2Fd%2Floc_2");
    await act(async () => click(link!));
    expect(closed).toHaveBeenCalled();
    expect(window.location.hash).toBe("#/signin?redirect=%2Fd%2Floc_2");
  });
});

it("useUpload outside its provider says so", async () => {
  await expect(renderHook(useUpload)).rejects.toThrow(
    "useUpload must be used inside <UploadProvider>",
  );
});
