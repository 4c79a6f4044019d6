import { act, createElement as h } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor, JSONContent } from "@tiptap/core";
import { Selection, type Transaction } from "@tiptap/pm/state";
import { EditorView } from "@tiptap/pm/view";
import { Awareness } from "y-protocols/awareness";
import * as Y from "yjs";
import { AssistantPanel, loadDeferredScreens } from "../../entry/deferredScreens";
import { ApiError } from "../../lib/api/apiError";
import { AssistantShell } from "../../providers/AssistantShell";
import { AuthProvider, useAuth, type AuthValue } from "../../providers/AuthProvider";
import { HashLocationProvider, useHashLocation } from "../../providers/HashLocationProvider";
import { UploadProvider } from "../../providers/UploadProvider";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { ToastProvider } from "../../providers/ToastProvider";
import { DocumentSyncProvider, SYNC_DEBOUNCE_MS } from "../../sync/DocumentSyncProvider";
import { navigateTo } from "../../lib/navigation/hashLocation";
import { holdTypedKeys } from "../../lib/typeAhead";
import { typeText } from "../../editor/typeText";
import { answer, callsOf, resetFakeNative } from "../../test/fakeNative";
import { cleanup, keyDown, render, setInputValue, settle } from "../../test/render";
import { ANONYMOUS_CARET_COLOR, caretColorFor } from "./caretColor";
import { DocumentRoute } from "./DocumentRoute";
import { CLOSE_REQUEST_EVENT, LEAVE_WAIT_MS } from "./leaveGuard";
import { SNAPSHOT_DELAY_MS, SNAPSHOT_RETRY_MS } from "./useSnapshots";
import { FakeDocumentApi } from "./testing/fakeDocumentApi";
import { fakeSharing, sharingState } from "../share/testing/sharingFixture";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));
// The page loads the assistant panel's script once it has painted; these cases start after that.
beforeAll(() => loadDeferredScreens());

const LOCAL = "loc_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const ACCOUNT = "doc-42";

let local: FakeDocumentApi;
let account: FakeDocumentApi;

// The session as the page's screens see it, for the cases that sign out.
let session: AuthValue;

// The document's route while the address is on a document, else a stand-in for the home page.
function Screen({ id }: { id: string }) {
  session = useAuth();
  const { status } = session;
  const { pathname } = useHashLocation();
  if (status === "loading") return null;
  return pathname.startsWith("/d/") ? h(DocumentRoute, { documentId: id }) : h("main", null, HOME);
}

const HOME = "The home page";

async function open(id: string, session: "anonymous" | "authenticated" = "anonymous", hash = "") {
  window.history.replaceState(null, "", `#/d/${id}${hash}`);
  answer("auth_restore", () =>
    session === "anonymous"
      ? { status: "anonymous", user: null }
      : { status: "authenticated", user: { id: "user-7", name: "Ana" } },
  );
  const rendered = await render(
    h(
      HashLocationProvider,
      null,
      h(
        LocaleProvider,
        null,
        h(
          AuthProvider,
          null,
          h(
            ToastProvider,
            null,
            h(
              UploadProvider,
              null,
              h(AssistantShell, { panel: AssistantPanel }, h(Screen, { id })),
            ),
          ),
        ),
      ),
    ),
  );
  await settle();
  await settle();
  const editor = () =>
    (rendered.container.querySelector(".ProseMirror") as (HTMLElement & { editor?: Editor }) | null)
      ?.editor ?? null;
  return { container: rendered.container, editor };
}

function buttonNamed(container: HTMLElement, name: string): HTMLButtonElement {
  const found = [...container.querySelectorAll("button")].find(
    (button) => (button.getAttribute("aria-label") ?? button.textContent) === name,
  );
  if (!found) throw new Error(`no button named ${name}`);
  return found;
}

async function wait(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

/** Stores a paragraph of `text` in the local document, as another page would have. */
async function storeParagraph(id: string, text: string) {
  const seed = new Y.Doc();
  const paragraph = new Y.XmlElement("paragraph");
  paragraph.insert(0, [new Y.XmlText(text)]);
  seed.getXmlFragment("default").insert(0, [paragraph]);
  await local.store.api(`documents/${id}/sync`, {
    method: "POST",
    body: {
      after: 0,
      clientId: "1",
      updates: [Buffer.from(Y.encodeStateAsUpdate(seed)).toString("base64")],
    },
  });
}

/** The text of the document as its edit log in the local store holds it, block after block. */
function storedText(id: string): string {
  const doc = new Y.Doc();
  const state = local.store.fullState(id);
  if (state.length > 0) Y.applyUpdate(doc, state);
  return doc
    .getXmlFragment("default")
    .toArray()
    .map((block) => (block instanceof Y.XmlElement ? block.toArray() : [block]))
    .map((parts) => parts.map((part) => part.toString()).join(""))
    .join("\n");
}

function plainTextOf(body: unknown): string {
  return (body as { plainText: string }).plainText;
}

// The editor holds the caret from the start, so a change moves the caret too and goes out with
// the new presence: the sync after a change comes twice the debounce later.
const CHANGE_SENT_MS = 2 * SYNC_DEBOUNCE_MS;

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
  resetFakeNative();
  localStorage.clear();
  localStorage.setItem("docs_lang", "en");
  local = new FakeDocumentApi();
  account = new FakeDocumentApi();
  local.add(LOCAL, "Plan");
  answer("local_api", local.handle);
  answer("cloud_api", (args) =>
    account.handle({ ...args, path: String(args.path).replace("/api/docs-hub/", "") }),
  );
  answer("window.set_title", () => null);
  answer("window.close", () => null);
});

afterEach(async () => {
  await cleanup();
  vi.useRealTimers();
  window.history.replaceState(null, "", "#/");
});

describe("loading a document", () => {
  it("shows the editor for a local document and marks it opened", async () => {
    const page = await open(LOCAL);
    expect(page.editor()).not.toBeNull();
    const body = page.container.querySelector("[role=textbox]")!;
    expect(body.getAttribute("aria-label")).toBe("Document body");
    expect(body.getAttribute("aria-readonly")).toBe("false");
    expect(body.classList.contains("doc-content")).toBe(true);
    expect(body.closest(".print-page")).not.toBeNull();
    expect(local.callsTo("GET", `documents/${LOCAL}`)).toHaveLength(1);
    expect(document.title).toBe("Plan - Quorvane Docs");
    // The editor's base style is in the page's sheet: no style element comes with each opening.
    expect(document.querySelector("style[data-tiptap-style]")).toBeNull();
  });

  it.each<[string, string, "anonymous" | "authenticated", () => void, string]>([
    [
      "a deleted local document, signed out",
      LOCAL,
      "anonymous",
      () => local.store.remove(LOCAL),
      "Can't open this document",
    ],
    [
      "an account document, signed out",
      ACCOUNT,
      "anonymous",
      () => {},
      "Sign in to view this document",
    ],
    [
      "an account document that is gone, signed in",
      ACCOUNT,
      "authenticated",
      () => {},
      "Can't open this document",
    ],
  ])("%s", async (_, id, session, arrange, heading) => {
    arrange();
    const page = await open(id, session);
    expect(page.container.querySelector("h1")?.textContent).toBe(heading);
    const links = [...page.container.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(links[0]).toBe("#/");
    if (heading.startsWith("Sign in")) {
      expect(links[1]).toBe(`#/signin?redirect=${encodeURIComponent(`/d/${id}`)}`);
    } else {
      expect(links).toHaveLength(1);
    }
  });

  it.each([
    [401, "UNAUTHORIZED", "Sign in to view this document"],
    [500, "INTERNAL_ERROR", "Something went wrong on our end. Please try again shortly."],
  ])("a %i load shows its page", async (status, code, text) => {
    local.fail("GET", `documents/${LOCAL}/load`, new ApiError("x", status, code));
    const page = await open(LOCAL);
    expect(page.container.textContent).toContain(text);
    expect(page.editor()).toBeNull();
  });

  it("draws the editor page with its document in the task that answers the load", async () => {
    await storeParagraph(LOCAL, "Written before");
    const answers = holdAnswers("local_api", () => local);
    answers.hold((path) => path.endsWith("/load"));
    const page = await open(LOCAL);
    expect(page.container.querySelector(".print-page")).toBeNull();
    let shown: string | undefined;
    await act(async () => {
      answers.release();
      // Every promise behind the answer has run by the next task; React's scheduled renders
      // wait for the end of act().
      await new Promise((resolve) => setImmediate(resolve));
      shown = page.container.querySelector(".print-page .ProseMirror")?.textContent;
    });
    expect(shown).toBe("Written before");
  });

  it("opens with the caret at the start and no transaction that changes nothing", async () => {
    await storeParagraph(LOCAL, "Written before");
    // Every transaction runs through every plugin, the collaboration binding's comparison of the
    // whole document included.
    const idle: string[] = [];
    const dispatch = EditorView.prototype.dispatch;
    const spy = vi.spyOn(EditorView.prototype, "dispatch");
    spy.mockImplementation(function (this: EditorView, tr: Transaction) {
      const changes =
        tr.docChanged ||
        !tr.selection.eq(this.state.selection) ||
        tr.getMeta("focus") !== undefined ||
        tr.getMeta("blur") !== undefined;
      if (!changes) idle.push(new Error().stack?.split("\n")[2] ?? "");
      dispatch.call(this, tr);
    });
    try {
      const page = await open(LOCAL);
      const { selection, doc } = page.editor()!.state;
      expect(selection.eq(Selection.atStart(doc))).toBe(true);
      expect(page.editor()!.isFocused).toBe(true);
      expect(idle).toEqual([]);
    } finally {
      spy.mockRestore();
    }
  });

  it("publishes the caret's user once as the editor is made, and again when the session changes it", async () => {
    const told = vi.spyOn(Awareness.prototype, "setLocalStateField");
    const users = () =>
      told.mock.calls.filter(([field]) => field === "user").map(([, user]) => user);
    try {
      await open(LOCAL);
      expect(users()).toEqual([{ name: "Anonymous", color: ANONYMOUS_CARET_COLOR }]);
      // The local document stays open as the user signs in.
      answer("auth_login", () => ({ status: 200, data: { user: { id: "user-7", name: "Ana" } } }));
      await settle(() => session.login("ana@example.com", "pw"));
      expect(users()).toEqual([
        { name: "Anonymous", color: ANONYMOUS_CARET_COLOR },
        { name: "Ana", color: caretColorFor("user-7") },
      ]);
    } finally {
      told.mockRestore();
    }
  });

  it("replaces the editor by the missing page when a sync says the document is gone", async () => {
    const page = await open(LOCAL);
    local.store.remove(LOCAL);
    await wait(1_500);
    expect(page.container.querySelector("h1")?.textContent).toBe("Can't open this document");
  });
});

describe("keys typed while a new document was on its way", () => {
  it("land in it before anything typed later, and are stored", async () => {
    const hold = holdTypedKeys();
    for (const key of ["L", "a", "u", "n", "c", "h", "Enter", "b"]) keyDown(document.body, key);
    hold.forDocument(LOCAL);
    const page = await open(LOCAL);
    expect(page.editor()!.getText({ blockSeparator: "|" })).toBe("Launch|b");
    await settle(() => page.editor()!.commands.insertContent(" more"));
    await wait(CHANGE_SENT_MS);
    expect(storedText(LOCAL)).toBe("Launch\nb more");
  });

  it("are let go when the document cannot open", async () => {
    const hold = holdTypedKeys();
    keyDown(document.body, "x");
    hold.forDocument(LOCAL);
    local.fail("GET", `documents/${LOCAL}/load`, new ApiError("x", 500, "INTERNAL_ERROR"));
    await open(LOCAL);
    expect(keyDown(document.body, "y").defaultPrevented).toBe(false);
  });
});

describe("snapshots", () => {
  it("saves one snapshot 2.5 s after local typing, with the JSON and the text", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("Hello"));
    await wait(SNAPSHOT_DELAY_MS - 100);
    await settle(() => page.editor()!.commands.insertContent(" world"));
    await wait(SNAPSHOT_DELAY_MS - 1);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(0);
    await wait(1);
    const snapshots = local.callsTo("POST", "/snapshot");
    expect(snapshots).toHaveLength(1);
    const body = snapshots[0]!.body as { contentJson: { content: unknown[] }; plainText: string };
    expect(body.plainText).toBe("Hello world");
    expect(JSON.stringify(body.contentJson)).toContain("Hello world");
  });

  it("never saves for edits that arrive from another page", async () => {
    const page = await open(LOCAL);
    const otherDoc = new Y.Doc();
    const other = new DocumentSyncProvider(otherDoc, {
      documentId: LOCAL,
      api: local.store.api,
      onStatus: () => {},
      onMeta: () => {},
      onGone: () => {},
    });
    await act(() => other.connect());
    otherDoc.transact(() => {
      const paragraph = new Y.XmlElement("paragraph");
      paragraph.insert(0, [new Y.XmlText("from elsewhere")]);
      otherDoc.getXmlFragment("default").insert(0, [paragraph]);
    });
    await wait(5_000);
    expect(page.editor()!.getText()).toContain("from elsewhere");
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(0);
    other.destroy();
  });

  it("counts an undo of a local edit as a local edit", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("typed"));
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
    await settle(() => page.editor()!.commands.undo());
    expect(page.editor()!.getText()).not.toContain("typed");
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(2);
  });

  it("Ctrl+S flushes at once and tells the user, saving only what is unsaved", async () => {
    const page = await open(LOCAL);
    await wait(0);
    const syncsBefore = local.callsTo("POST", "/sync").length;
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    await wait(0);
    expect(local.callsTo("POST", "/sync").length).toBe(syncsBefore + 1);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(0);
    expect(page.container.textContent).toContain("Changes are saved automatically.");
    await settle(() => page.editor()!.commands.insertContent("typed"));
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    // Once the flushed sync has stored the typing.
    await wait(0);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
  });

  it("a failed snapshot is tried again by the next trigger", async () => {
    const page = await open(LOCAL);
    local.fail("POST", `documents/${LOCAL}/snapshot`, new ApiError("x", 500, "INTERNAL_ERROR"));
    await settle(() => page.editor()!.commands.insertContent("typed"));
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(2);
  });

  it("a snapshot the store refuses shows in the save state, and is tried again on its own", async () => {
    const page = await open(LOCAL);
    const refused = new ApiError("too deep", 400, "VALIDATION_ERROR");
    local.fail("POST", `documents/${LOCAL}/snapshot`, refused);
    await settle(() => page.editor()!.commands.insertContent("typed"));
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
    expect(document.body.textContent).toContain("Couldn't save · retrying");
    local.heal("POST", `documents/${LOCAL}/snapshot`);
    await wait(SNAPSHOT_RETRY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(2);
    expect(document.body.textContent).not.toContain("Couldn't save");
  });

  it("never stores text that the edit log does not hold", async () => {
    const page = await open(LOCAL);
    await wait(0);
    local.fail("POST", `documents/${LOCAL}/sync`, new ApiError("x", 500, "INTERNAL_ERROR"));
    await settle(() => page.editor()!.commands.insertContent("typed"));
    await wait(SNAPSHOT_DELAY_MS);
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    await wait(0);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(0);
    local.heal("POST", `documents/${LOCAL}/sync`);
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    await wait(0);
    expect(storedText(LOCAL)).toBe("typed");
    const snapshots = local.callsTo("POST", "/snapshot").map((call) => plainTextOf(call.body));
    expect(snapshots).toEqual(["typed"]);
  });
});

describe("templates from the query", () => {
  it.each([
    ["a known template in an empty document", "meeting", "", "Meeting notes"],
    ["an unknown template", "nope", "", null],
    ["a document that is not empty", "meeting", "Existing", null],
  ])("%s", async (_, template, existing, heading) => {
    if (existing) await storeParagraph(LOCAL, existing);
    const page = await open(LOCAL, "anonymous", `?template=${template}`);
    await settle();
    const json = page.editor()!.getJSON() as JSONContent;
    expect(json.content?.[0]?.content?.[0]?.text ?? null).toBe(heading ?? (existing || null));
    expect(window.location.hash).toBe(`#/d/${LOCAL}`);
  });
});

describe("the page's actions", () => {
  it("renames blanks to the untitled title and stars with a toast", async () => {
    const page = await open(LOCAL);
    const title = page.container.querySelector("#doc-title") as HTMLInputElement;
    await settle(() => title.focus());
    await settle(() => setInputValue(title, "   "));
    await settle(() => title.blur());
    expect(local.callsTo("PATCH", `documents/${LOCAL}`).map((call) => call.body)).toEqual([
      { title: "Untitled document" },
    ]);
    expect(document.title).toBe("Untitled document - Quorvane Docs");

    const star = page.container.querySelector("[aria-pressed]") as HTMLButtonElement;
    await settle(() => star.click());
    expect(local.callsTo("POST", "/star").map((call) => call.body)).toEqual([{ starred: true }]);
    expect(star.getAttribute("aria-pressed")).toBe("true");
    expect(page.container.textContent).toContain("Starred.");
  });

  it("a failed star flips back and shows the error", async () => {
    local.fail("POST", `documents/${LOCAL}/star`, new ApiError("x", 0, "NETWORK_ERROR"));
    const page = await open(LOCAL);
    const star = page.container.querySelector("[aria-pressed]") as HTMLButtonElement;
    await settle(() => star.click());
    expect(star.getAttribute("aria-pressed")).toBe("false");
    expect(page.container.textContent).toContain("Can't connect to the server.");
  });

  it("copies after saving the snapshot and opens the copy", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("unsaved"));
    await settle(() => buttonNamed(page.container, "File").click());
    await settle(() => buttonNamed(page.container, "Make a copy").click());
    await wait(0);
    const order = local.calls
      .filter((call) => call.method === "POST" && !call.path.endsWith("/sync"))
      .map((call) => call.path.split("/").pop());
    expect(order).toEqual(["snapshot", "copy"]);
    expect(local.callsTo("POST", "/copy")[0]!.body).toEqual({ title: "Copy of Plan" });
    expect(window.location.hash).toMatch(/^#\/d\/loc_0+1$/);
    // The copy opens in this window: the program has no tabs.
    expect(page.container.textContent).toContain("Copy created and opened.");
    expect(page.container.textContent).not.toContain("tab");
  });

  it.each([
    [LOCAL, "anonymous", /^This document is kept only on this computer\. Every edit is saved here/],
    [ACCOUNT, "authenticated", /^Every edit is saved to the server as you type/],
  ] as const)("Document details of %s says where its edits are saved", async (id, who, text) => {
    if (id === ACCOUNT) account.add(ACCOUNT, "Shared");
    const page = await open(id, who);
    await settle(() => buttonNamed(page.container, "File").click());
    const details = [...page.container.querySelectorAll("button")].find((button) =>
      button.textContent?.startsWith("Document details"),
    );
    await settle(() => details!.click());
    const body = document.querySelector("[role=dialog] p")?.textContent ?? "";
    expect(body).toMatch(text);
    if (id === LOCAL) expect(body).not.toContain("server");
  });

  it("keeps the window title while the page is shown", async () => {
    await open(LOCAL);
    document.title = "Something else";
    await settle();
    expect(document.title).toBe("Plan - Quorvane Docs");
  });

  it("Ctrl+H opens replace only for an editable document; Ctrl+F always finds", async () => {
    account.add(ACCOUNT, "Shared");
    account.store.setRole(ACCOUNT, "viewer");
    const page = await open(ACCOUNT, "authenticated");
    expect(page.container.textContent).toContain("You're viewing this document in read-only mode.");
    expect(page.container.querySelector("[role=textbox]")?.getAttribute("aria-readonly")).toBe(
      "true",
    );
    expect(page.container.querySelector("[role=toolbar]")).toBeNull();
    const menus = page.container.querySelectorAll("nav[aria-label='Document menu'] > * > button");
    expect([...menus].map((menu) => menu.textContent)).toEqual(["File", "Edit", "View", "Tools"]);
    expect((page.container.querySelector("#doc-title") as HTMLInputElement).readOnly).toBe(true);
    await settle(() => keyDown(window, "h", { ctrlKey: true }));
    expect(page.container.querySelector("[role=search]")).toBeNull();
    await settle(() => keyDown(window, "f", { ctrlKey: true }));
    expect(page.container.querySelector("[role=search]")).not.toBeNull();
    expect(page.container.querySelector("input[aria-label='Replace with']")).toBeNull();
  });

  it("Ctrl+\\ clears the formatting the Format menu says it does", async () => {
    const page = await open(LOCAL);
    expect(page.container.querySelector("[role=toolbar]")).not.toBeNull();
    const editor = page.editor()!;
    await settle(() => editor.commands.insertContent("<h2><strong>Loud</strong></h2>"));
    await settle(() => editor.commands.selectAll());
    await settle(() => keyDown(editor.view.dom, "\\", { ctrlKey: true }));
    const json = JSON.stringify(editor.getJSON());
    expect(json).toContain('"text":"Loud"');
    expect(json).not.toMatch(/"heading"|"bold"/);
  });

  it("Ctrl+P, the toolbar and File ▸ Print all open the print dialog", async () => {
    // The test window has no print of its own; the page's is the web view's.
    const print = vi.fn();
    Object.defineProperty(window, "print", { value: print, configurable: true });
    const page = await open(LOCAL);
    await settle(() => keyDown(window, "p", { ctrlKey: true }));
    await settle(() => buttonNamed(page.container, "Print (Ctrl+P)").click());
    await settle(() => buttonNamed(page.container, "File").click());
    await settle(() => buttonNamed(page.container, "Print · Save as PDFCtrl+P").click());
    expect(print).toHaveBeenCalledTimes(3);
    Reflect.deleteProperty(window, "print");
  });

  it("focus mode comes and goes with Ctrl+. and Escape", async () => {
    const page = await open(LOCAL);
    await settle(() => keyDown(window, ".", { ctrlKey: true }));
    expect(page.container.querySelector("#main-content")?.classList.contains("focus-mode")).toBe(
      true,
    );
    expect(page.container.querySelector("#doc-title")).toBeNull();
    await settle(() => keyDown(window, "Escape"));
    expect(page.container.querySelector("#main-content")?.classList.contains("focus-mode")).toBe(
      false,
    );
  });

  it("Escape in the slash menu closes only the menu, not focus mode", async () => {
    const page = await open(LOCAL);
    const editor = page.editor()!;
    const focused = () => page.container.querySelector("#main-content.focus-mode") !== null;
    await settle(() => keyDown(window, ".", { ctrlKey: true }));
    await settle(() => editor.chain().focus().insertContent("/").run());
    expect(document.getElementById("docs-slash-menu")).not.toBeNull();
    await settle(() => keyDown(editor.view.dom, "Escape"));
    expect(document.getElementById("docs-slash-menu")).toBeNull();
    expect(focused()).toBe(true);
    await settle(() => keyDown(editor.view.dom, "Escape"));
    expect(focused()).toBe(false);
  });

  it("asks before leaving while edits have not reached the store", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("pending"));
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    expect(leaving.defaultPrevented).toBe(true);
    await wait(CHANGE_SENT_MS);
    const later = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });
});

describe("leaving with edits the store has not taken", () => {
  const SYNC = `documents/${LOCAL}/sync`;
  const refuse = () => local.fail("POST", SYNC, new ApiError("x", 500, "INTERNAL_ERROR"));
  // By replacing the entry, which the router hears at once: the test window tells of a changed
  // location.hash only on a timer of its own, outside the faked time the cases run on.
  const leaveForHome = () => navigateTo("/", { replace: true });
  const question = (page: { container: HTMLElement }) =>
    page.container.querySelector("[role=dialog]")?.textContent ?? null;
  // Sync calls wait for their answers until released; every later call is answered at once.
  function holdSyncAnswers() {
    const waiting: (() => void)[] = [];
    let held = true;
    answer("local_api", (args) =>
      held && String(args.path).endsWith("/sync")
        ? new Promise((resolve) => waiting.push(() => resolve(local.handle(args))))
        : local.handle(args),
    );
    return {
      release() {
        held = false;
        for (const answerNow of waiting.splice(0)) answerNow();
      },
    };
  }
  const requestClose = () => {
    const request = new CustomEvent(CLOSE_REQUEST_EVENT, { cancelable: true });
    window.dispatchEvent(request);
    return request.defaultPrevented;
  };

  it("goes home once the store has taken them, without a question", async () => {
    const page = await open(LOCAL);
    await wait(0);
    const held = holdSyncAnswers();
    await settle(() => page.editor()!.commands.insertContent("typed just now"));
    await settle(leaveForHome);
    await wait(10);
    // Held on the document while the sync it sent at once is not answered.
    expect(window.location.hash).toBe(`#/d/${LOCAL}`);
    expect(page.editor()).not.toBeNull();
    await settle(() => held.release());
    await wait(10);
    expect(window.location.hash).toBe("#/");
    expect(page.container.textContent).toContain(HOME);
    expect(storedText(LOCAL)).toBe("typed just now");
    expect(question(page)).toBeNull();
  });

  it("asks with the text that would be lost, stays when told, and goes once it is stored", async () => {
    const page = await open(LOCAL);
    await wait(0);
    refuse();
    await settle(() => page.editor()!.commands.insertContent("words not stored"));
    await settle(leaveForHome);
    await wait(10);
    expect(question(page)).toContain("Your latest edits aren't saved yet");
    expect(question(page)).toContain("words not stored");
    await settle(() => buttonNamed(page.container, "Keep editing").click());
    expect(question(page)).toBeNull();
    expect(window.location.hash).toBe(`#/d/${LOCAL}`);
    await settle(leaveForHome);
    await wait(10);
    expect(question(page)).toContain("words not stored");
    local.heal("POST", SYNC);
    await wait(30_000);
    expect(window.location.hash).toBe("#/");
    expect(storedText(LOCAL)).toBe("words not stored");
  });

  it("asks when the store has not answered within the wait", async () => {
    const page = await open(LOCAL);
    await wait(0);
    const held = holdSyncAnswers();
    await settle(() => page.editor()!.commands.insertContent("slow"));
    await settle(leaveForHome);
    await wait(LEAVE_WAIT_MS - 1);
    expect(question(page)).toBeNull();
    await wait(10);
    expect(question(page)).toContain("slow");
    await settle(() => held.release());
    await wait(10);
    expect(window.location.hash).toBe("#/");
  });

  it("leaves anyway when told, and says so when the last try fails too", async () => {
    const page = await open(LOCAL);
    await wait(0);
    refuse();
    await settle(() => page.editor()!.commands.insertContent("lost for good"));
    await settle(leaveForHome);
    await wait(10);
    await settle(() => buttonNamed(page.container, "Leave anyway").click());
    await wait(0);
    expect(window.location.hash).toBe("#/");
    expect(page.container.textContent).toContain("Your latest edits could not be saved.");
    // Nor does the stored text hold what the edit log does not.
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toEqual([]);
  });

  it("closing the window waits the same way, and closes it itself when it may", async () => {
    const page = await open(LOCAL);
    await wait(0);
    expect(requestClose()).toBe(false);
    await settle(() => page.editor()!.commands.insertContent("stored first"));
    let held = false;
    await settle(() => (held = requestClose()));
    expect(held).toBe(true);
    expect(callsOf("window.close")).toHaveLength(0);
    await wait(0);
    expect(callsOf("window.close")).toEqual([{ label: "main" }]);
    expect(storedText(LOCAL)).toBe("stored first");

    refuse();
    await settle(() => page.editor()!.commands.insertContent(" and then"));
    await settle(() => requestClose());
    await wait(0);
    expect(question(page)).toContain("and then");
    expect(callsOf("window.close")).toHaveLength(1);
    await settle(() => buttonNamed(page.container, "Leave anyway").click());
    expect(callsOf("window.close")).toHaveLength(2);
  });
});

describe("closing the window with the stored text behind the edits", () => {
  it("stores the text first, then closes itself; with nothing behind it lets the window close", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("typed before the close"));
    await wait(CHANGE_SENT_MS);
    expect(storedText(LOCAL)).toBe("typed before the close");
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(0);
    const request = new CustomEvent(CLOSE_REQUEST_EVENT, { cancelable: true });
    await settle(() => window.dispatchEvent(request));
    expect(request.defaultPrevented).toBe(true);
    await wait(0);
    const snapshots = local.callsTo("POST", "/snapshot").map((call) => plainTextOf(call.body));
    expect(snapshots).toEqual(["typed before the close"]);
    expect(callsOf("window.close")).toEqual([{ label: "main" }]);
    const again = new CustomEvent(CLOSE_REQUEST_EVENT, { cancelable: true });
    window.dispatchEvent(again);
    expect(again.defaultPrevented).toBe(false);
  });
});

describe("comments on the page", () => {
  const commentCalls = (api: FakeDocumentApi) => api.callsTo("GET", "/comments").length;
  const thread = (id: string, more: Record<string, unknown> = {}) => ({
    id,
    content: `about ${id}`,
    quote: `quote ${id}`,
    author: { name: "Bob" },
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
    resolvedAt: null,
    resolvedBy: null,
    isDeleted: false,
    isMine: false,
    replies: [],
    ...more,
  });

  it("are never fetched for a document of this computer", async () => {
    await open(LOCAL);
    await wait(40_000);
    expect(commentCalls(local)).toBe(0);
  });

  it("are fetched when an account document opens and every 15 s while the page is visible", async () => {
    account.add(ACCOUNT);
    await open(ACCOUNT, "authenticated");
    expect(commentCalls(account)).toBe(1);
    await wait(15_000);
    expect(commentCalls(account)).toBe(2);
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    await wait(30_000);
    expect(commentCalls(account)).toBe(2);
    visibility.mockRestore();
    await wait(15_000);
    expect(commentCalls(account)).toBe(3);
  });

  it("a link to a reply opens its thread on its tab, flashed, and drops the query", async () => {
    account.add(ACCOUNT);
    account.comments = [
      thread("t1"),
      thread("t2", {
        resolvedAt: "2026-01-03T00:00:00.000Z",
        replies: [{ ...thread("r9"), quote: undefined }],
      }),
    ];
    const page = await open(ACCOUNT, "authenticated", "?comment=r9");
    await wait(0);
    const panel = page.container.querySelector("aside[aria-label=Comments]")!;
    expect(panel.querySelector("button[aria-pressed=true]")?.textContent).toBe("Resolved 1");
    const card = panel.querySelector<HTMLElement>("[data-thread-id=t2]")!;
    expect(card.getAttribute("aria-current")).toBe("true");
    expect(card.classList.contains("ring-4")).toBe(true);
    expect(window.location.hash).toBe(`#/d/${ACCOUNT}`);
    // The top bar counts the open threads.
    expect(page.container.querySelector("button[aria-label='Comments (1 open)']")).not.toBeNull();
    await wait(1_500);
    expect(card.classList.contains("ring-4")).toBe(false);
  });

  it("a link to a deleted thread opens nothing", async () => {
    account.add(ACCOUNT);
    account.comments = [thread("t1", { isDeleted: true })];
    const page = await open(ACCOUNT, "authenticated", "?comment=t1");
    await wait(0);
    expect(page.container.querySelector("aside[aria-label=Comments]")).toBeNull();
  });
});

describe("refused edits", () => {
  it("turns the page read-only, tells why, and loads the document afresh once restored", async () => {
    const page = await open(LOCAL);
    await wait(0);
    local.store.trash(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("never stored"));
    await wait(CHANGE_SENT_MS);
    expect(page.container.textContent).toContain(
      "This document is in the trash. Restore it to edit.",
    );
    expect(page.container.querySelector("[role=textbox]")?.getAttribute("aria-readonly")).toBe(
      "true",
    );
    expect(page.editor()!.getText()).toContain("never stored");
    local.store.trash(LOCAL, false);
    await wait(1_000);
    await wait(1_500);
    await settle();
    expect(page.editor()!.getText()).not.toContain("never stored");
    // The fresh copy's editor took the place of the old one in the page.
    expect(page.container.querySelectorAll(".print-page .ProseMirror")).toHaveLength(1);
    expect(page.container.querySelector("[role=textbox]")?.getAttribute("aria-readonly")).toBe(
      "false",
    );
  });
});

describe("changes the store cannot take", () => {
  it("takes a paste too large for the store back out, says so once and stores what follows", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("Kept"));
    await wait(CHANGE_SENT_MS);
    await settle(() => page.editor()!.commands.insertContent("x".repeat(1_100_000)));
    await wait(CHANGE_SENT_MS);
    const message =
      "That pasted text is too large to save at once, so it was taken out again. Paste it in smaller parts.";
    expect(page.container.textContent!.split(message)).toHaveLength(2);
    expect(page.editor()!.getText()).toBe("Kept");
    await settle(() => page.editor()!.commands.insertContent(" later"));
    await wait(SNAPSHOT_DELAY_MS);
    expect(storedText(LOCAL)).toBe("Kept later");
    expect(page.container.textContent).not.toContain("Saving");
    expect(page.container.textContent).not.toContain("Couldn't save");
    const snapshots = local.callsTo("POST", "/snapshot").map((call) => plainTextOf(call.body));
    expect(snapshots).toEqual(["Kept later"]);
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    expect(leaving.defaultPrevented).toBe(false);
  });
});

describe("a paste too large for the store, typed right after", () => {
  it("keeps the words typed after it where they were typed, and says the text was too large", async () => {
    const page = await open(LOCAL);
    await settle(() => typeText(page.editor()!, "Kept before the paste.\n"));
    await wait(CHANGE_SENT_MS);
    const pasted = Array.from(
      { length: 1500 },
      (_, i) => `Line ${i} ${"pasted words ".repeat(77)}`,
    );
    // The words come at once: the first in the same turn as the paste, the rest a moment later.
    await settle(() => {
      page.editor()!.view.pasteText(pasted.join("\n"));
      typeText(page.editor()!, " typed");
    });
    await wait(50);
    await settle(() => typeText(page.editor()!, " right after the paste"));
    await wait(SNAPSHOT_DELAY_MS);
    const shown = page.editor()!.getText({ blockSeparator: "|" });
    expect(shown.replace(/\|+/g, "|")).toBe("Kept before the paste.| typed right after the paste");
    expect(storedText(LOCAL).replace(/\n+/g, "|")).toBe(
      "Kept before the paste.| typed right after the paste",
    );
    expect(page.container.textContent).toContain("That pasted text is too large to save at once");
    expect(page.container.textContent).not.toContain("Insert images by URL");
    expect(notice(page.container)).toBeNull();
    expect(page.container.textContent).not.toContain("Saving");
  });
});

// Calls whose path `held` picks wait for their answers until released.
function holdAnswers(cmd: "local_api" | "cloud_api", api: () => FakeDocumentApi) {
  const waiting: (() => void)[] = [];
  let held: (path: string) => boolean = () => false;
  const route = (args: Record<string, unknown>) =>
    api().handle(
      cmd === "cloud_api"
        ? { ...args, path: String(args.path).replace("/api/docs-hub/", "") }
        : args,
    );
  answer(cmd, (args) =>
    held(String(args.path))
      ? new Promise((resolve) => waiting.push(() => resolve(route(args))))
      : route(args),
  );
  return {
    hold(which: (path: string) => boolean) {
      held = which;
    },
    /** Answers the calls waiting so far; `hold` says which later ones wait. */
    release() {
      for (const answerNow of waiting.splice(0)) answerNow();
    },
  };
}

const readOnly = (container: HTMLElement) =>
  container.querySelector(".print-page [role=textbox]")?.getAttribute("aria-readonly");
const notice = (container: HTMLElement) =>
  container.querySelector("[data-held-edits]")?.textContent ?? null;

describe("a change too large for the store, over text it holds", () => {
  it("holds the editor read-only until the stored copy is back, and hands back what was typed after it", async () => {
    const page = await open(LOCAL);
    await settle(() => page.editor()!.commands.insertContent("Base before"));
    await wait(CHANGE_SENT_MS);
    const answers = holdAnswers("local_api", () => local);
    answers.hold((path) => path.endsWith("/sync"));
    await settle(() => {
      page.editor()!.commands.selectAll();
      page.editor()!.commands.insertContent("x".repeat(1_100_000));
    });
    await wait(CHANGE_SENT_MS);
    // Typed while the store is still weighing the paste.
    await settle(() => page.editor()!.commands.insertContent(" AFTER1"));
    answers.hold((path) => path.endsWith("/load"));
    await settle(() => answers.release());
    await wait(0);
    // Refused: read-only, and saying why, while the stored copy loads.
    expect(readOnly(page.container)).toBe("true");
    expect(notice(page.container)).toContain("too large to save");
    answers.hold(() => false);
    await settle(() => answers.release());
    await wait(0);
    expect(page.editor()!.getText()).toBe("Base before");
    expect(readOnly(page.container)).toBe("false");
    expect(notice(page.container)).toContain("What you typed after it wasn't saved:");
    expect(notice(page.container)).toContain("AFTER1");
    await settle(() => page.editor()!.commands.insertContent(" AFTER2"));
    await wait(CHANGE_SENT_MS);
    expect(storedText(LOCAL)).toContain("AFTER2");
    expect(storedText(LOCAL)).toContain("Base before");
    await settle(() => buttonNamed(page.container, "Dismiss").click());
    expect(notice(page.container)).toBeNull();
  });
});

describe("the session ending with edits of an account document unsent", () => {
  const SYNC = `documents/${ACCOUNT}/sync`;
  const question = (page: { container: HTMLElement }) =>
    page.container.querySelector("[role=dialog]")?.textContent ?? null;
  beforeEach(() => answer("auth_logout", () => null));

  it("Sign out asks first, naming the words; Keep editing stays signed in", async () => {
    account.add(ACCOUNT);
    const page = await open(ACCOUNT, "authenticated");
    await wait(0);
    account.fail("POST", SYNC, new ApiError("x", 500, "INTERNAL_ERROR"));
    await settle(() => page.editor()!.commands.insertContent("words for the account"));
    await settle(() => void session.signOut());
    await wait(LEAVE_WAIT_MS + 10);
    expect(question(page)).toContain("If you sign out now, this is lost:");
    expect(question(page)).toContain("words for the account");
    expect(session.status).toBe("authenticated");
    await settle(() => buttonNamed(page.container, "Keep editing").click());
    expect(question(page)).toBeNull();
    expect(session.status).toBe("authenticated");
    expect(callsOf("auth_logout")).toEqual([]);
    await settle(() => void session.signOut());
    await wait(LEAVE_WAIT_MS + 10);
    await settle(() => buttonNamed(page.container, "Sign out anyway").click());
    await wait(0);
    expect(session.status).toBe("anonymous");
    expect(callsOf("auth_logout")).toHaveLength(1);
  });

  it("a sign-out the store catches up with goes on by itself, and no false loss is told", async () => {
    account.add(ACCOUNT);
    const page = await open(ACCOUNT, "authenticated");
    await wait(0);
    const answers = holdAnswers("cloud_api", () => account);
    answers.hold((path) => path.endsWith("/sync"));
    await settle(() => page.editor()!.commands.insertContent("stored in flight"));
    await wait(CHANGE_SENT_MS);
    await settle(() => void session.signOut());
    await wait(LEAVE_WAIT_MS + 10);
    await settle(() => buttonNamed(page.container, "Sign out anyway").click());
    await wait(0);
    expect(session.status).toBe("anonymous");
    // The request already under way stores the words after all.
    answers.hold(() => false);
    await settle(() => answers.release());
    await wait(0);
    expect(account.store.fullState(ACCOUNT).length).toBeGreaterThan(2);
    expect(page.container.textContent).not.toContain("Your latest edits could not be saved.");
  });

  it("a session the service ends keeps the editor read-only, with the words and a notice", async () => {
    account.add(ACCOUNT);
    const page = await open(ACCOUNT, "authenticated");
    await wait(0);
    account.fail("POST", SYNC, new ApiError("x", 500, "INTERNAL_ERROR"));
    await settle(() => page.editor()!.commands.insertContent("kept for the user"));
    await wait(CHANGE_SENT_MS);
    account.fail("POST", SYNC, new ApiError("x", 401, "UNAUTHORIZED"));
    await wait(2_000);
    expect(session).toMatchObject({ status: "anonymous", refused: true });
    expect(page.editor()!.getText()).toBe("kept for the user");
    expect(readOnly(page.container)).toBe("true");
    expect(notice(page.container)).toContain("You were signed out");
    expect(notice(page.container)).toContain("kept for the user");
    expect(callsOf("auth_logout")).toEqual([]);
    // Nothing of the account document goes to this computer's store meanwhile.
    await wait(10_000);
    expect(local.calls.filter((call) => call.path.includes(ACCOUNT))).toEqual([]);
    // Leaving still asks.
    await settle(() => navigateTo("/", { replace: true }));
    await wait(LEAVE_WAIT_MS + 10);
    expect(question(page)).toContain("kept for the user");
  });
});

describe("sharing", () => {
  const shareButton = (container: HTMLElement) =>
    container.querySelector<HTMLButtonElement>("button[aria-label=Share]")!;

  it("offers a document of this computer the upload, not the share dialog", async () => {
    const page = await open(LOCAL);
    expect(shareButton(page.container).querySelector(".lucide-monitor")).not.toBeNull();
    await settle(() => shareButton(page.container).click());
    expect(document.querySelector("[role=dialog] h2")?.textContent).toBe("Share this document");
    expect(local.calls.filter((call) => call.path.endsWith("/shares"))).toEqual([]);
  });

  it("opens the share dialog for an account document and follows its changes", async () => {
    account.add(ACCOUNT, "Plan");
    const sharing = fakeSharing(sharingState(), ACCOUNT);
    answer("cloud_api", (args) =>
      /\/(shares|link)$/.test(String(args.path))
        ? sharing.handle(args)
        : account.handle({ ...args, path: String(args.path).replace("/api/docs-hub/", "") }),
    );
    const page = await open(ACCOUNT, "authenticated");
    expect(shareButton(page.container).querySelector(".lucide-lock")).not.toBeNull();
    await settle(() => shareButton(page.container).click());
    await settle();
    expect(document.querySelector("[role=dialog] h2")?.textContent).toBe('Share "Plan"');
    const access = document.querySelector<HTMLSelectElement>(
      "select[aria-label='General access']",
    )!;
    await settle(() => {
      access.value = "link";
      access.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    expect(shareButton(page.container).querySelector(".lucide-link-2")).not.toBeNull();
  });
});

describe("caretColorFor", () => {
  // Worked out by hand from the 31-multiplier hash, so that every page gives a person the same
  // colour: "user-7" hashes to -836,031,819 in 32 bits (836,031,819 mod 8 = 3).
  it.each([
    ["", "#2563eb"],
    ["user-7", "#b45309"],
    ["abcdefgh", "#7c3aed"],
    ["usr_1", "#dc2626"],
    ["a much longer identifier that overflows the hash many times over", "#2563eb"],
  ])("gives %j the colour %s", (id, colour) => {
    expect(caretColorFor(id)).toBe(colour);
  });
});

describe("the assistant beside the document", () => {
  async function askAssistant() {
    answer("cloud_stream", () => ({ status: 200, contentType: "application/json", body: "{}" }));
    const box = document.querySelector("#docs-assistant textarea") as HTMLTextAreaElement;
    await settle(() => setInputValue(box, "hello"));
    await settle(() => keyDown(box, "Enter"));
    await wait(0);
    const [call] = callsOf("cloud_stream");
    return call?.body as { context?: Record<string, unknown> };
  }

  const panelText = () => document.getElementById("docs-assistant")?.textContent ?? "";

  it.each([
    ["owner", true, false],
    ["viewer", false, true],
  ])("an account document (%s) is shown to the assistant", async (role, editable, note) => {
    localStorage.setItem("docs_assistant_open", "1");
    account.add(ACCOUNT, "Shared");
    account.store.setRole(ACCOUNT, role);
    await open(ACCOUNT, "authenticated");
    expect(panelText()).toContain("Assistant · Shared");
    expect(panelText().includes("You can only view this document")).toBe(note);
    const body = await askAssistant();
    expect(body.context).toMatchObject({
      resourceId: ACCOUNT,
      path: `/d/${ACCOUNT}`,
      client: { docsEditor: { documentId: ACCOUNT, editable, truncated: false, selection: "" } },
    });
  });

  it("a document of this computer is not", async () => {
    localStorage.setItem("docs_assistant_open", "1");
    await open(LOCAL, "authenticated");
    expect(panelText()).toContain("Docs assistant");
    expect(panelText()).toContain("This document is only on this computer");
    const body = await askAssistant();
    expect(body.context).toEqual({ path: `/d/${LOCAL}` });
  });
});
