import { act, createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor, JSONContent } from "@tiptap/core";
import * as Y from "yjs";
import { ApiError } from "../../lib/api/apiError";
import { AuthProvider, useAuth } from "../../providers/AuthProvider";
import { HashLocationProvider } from "../../providers/HashLocationProvider";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { ToastProvider } from "../../providers/ToastProvider";
import { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";
import { answer, resetFakeNative } from "../../test/fakeNative";
import { cleanup, keyDown, render, settle } from "../../test/render";
import { caretColorFor, CARET_PALETTE } from "./caretColor";
import { DocumentRoute } from "./DocumentRoute";
import { SNAPSHOT_DELAY_MS } from "./useSnapshots";
import { FakeDocumentApi } from "./testing/fakeDocumentApi";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

const LOCAL = "loc_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const ACCOUNT = "doc-42";

let local: FakeDocumentApi;
let account: FakeDocumentApi;

function Screen({ id }: { id: string }) {
  const { status } = useAuth();
  return status === "loading" ? null : h(DocumentRoute, { documentId: id });
}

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
      h(LocaleProvider, null, h(AuthProvider, null, h(ToastProvider, null, h(Screen, { id })))),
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

  it("replaces the editor by the missing page when a sync says the document is gone", async () => {
    const page = await open(LOCAL);
    local.store.remove(LOCAL);
    await wait(1_500);
    expect(page.container.querySelector("h1")?.textContent).toBe("Can't open this document");
  });
});

describe("snapshots", () => {
  it("saves one snapshot 2.5 s after local typing, with the JSON and the text", async () => {
    const page = await open(LOCAL);
    page.editor()!.commands.insertContent("Hello");
    await wait(SNAPSHOT_DELAY_MS - 100);
    page.editor()!.commands.insertContent(" world");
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
    page.editor()!.commands.insertContent("typed");
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
    page.editor()!.commands.undo();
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
    page.editor()!.commands.insertContent("typed");
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
  });

  it("a failed snapshot is tried again by the next trigger", async () => {
    const page = await open(LOCAL);
    local.fail("POST", `documents/${LOCAL}/snapshot`, new ApiError("x", 500, "INTERNAL_ERROR"));
    page.editor()!.commands.insertContent("typed");
    await wait(SNAPSHOT_DELAY_MS);
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(1);
    await settle(() => keyDown(window, "s", { ctrlKey: true }));
    expect(local.callsTo("POST", "/snapshot")).toHaveLength(2);
  });
});

describe("templates from the query", () => {
  it.each([
    ["a known template in an empty document", "meeting", "", "Meeting notes"],
    ["an unknown template", "nope", "", null],
    ["a document that is not empty", "meeting", "Existing", null],
  ])("%s", async (_, template, existing, heading) => {
    if (existing) {
      const seed = new Y.Doc();
      const paragraph = new Y.XmlElement("paragraph");
      paragraph.insert(0, [new Y.XmlText(existing)]);
      seed.getXmlFragment("default").insert(0, [paragraph]);
      await local.store.api(`documents/${LOCAL}/sync`, {
        method: "POST",
        body: {
          after: 0,
          clientId: "1",
          updates: [Buffer.from(Y.encodeStateAsUpdate(seed)).toString("base64")],
        },
      });
    }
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
    await settle(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(title, "   ");
      title.dispatchEvent(new Event("input", { bubbles: true }));
    });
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
    page.editor()!.commands.insertContent("unsaved");
    await settle(() => buttonNamed(page.container, "File").click());
    await settle(() => buttonNamed(page.container, "Make a copy").click());
    await settle();
    const order = local.calls
      .filter((call) => call.method === "POST" && !call.path.endsWith("/sync"))
      .map((call) => call.path.split("/").pop());
    expect(order).toEqual(["snapshot", "copy"]);
    expect(local.callsTo("POST", "/copy")[0]!.body).toEqual({ title: "Copy of Plan" });
    expect(window.location.hash).toMatch(/^#\/d\/loc_0+1$/);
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
    await settle(() => keyDown(window, "h", { ctrlKey: true }));
    expect(page.container.querySelector("[role=search]")).toBeNull();
    await settle(() => keyDown(window, "f", { ctrlKey: true }));
    expect(page.container.querySelector("[role=search]")).not.toBeNull();
    expect(page.container.querySelector("input[aria-label='Replace with']")).toBeNull();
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

  it("asks before leaving while edits have not reached the store", async () => {
    const page = await open(LOCAL);
    page.editor()!.commands.insertContent("pending");
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    expect(leaving.defaultPrevented).toBe(true);
    await wait(200);
    const later = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });
});

describe("refused edits", () => {
  it("turns the page read-only, tells why, and loads the document afresh once restored", async () => {
    const page = await open(LOCAL);
    await wait(0);
    local.store.trash(LOCAL);
    page.editor()!.commands.insertContent("never stored");
    await wait(200);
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
  it("says so once, keeps the change pending and never shows it as saved", async () => {
    const page = await open(LOCAL);
    await wait(0);
    local.fail("POST", `documents/${LOCAL}/sync`, new ApiError("x", 413, "PAYLOAD_TOO_LARGE"));
    page.editor()!.commands.insertContent("too much");
    await wait(200);
    const message = "That change is too large to send at once. Insert images by URL.";
    expect(page.container.textContent).toContain(message);
    expect(page.container.textContent).toContain("Couldn't save · retrying");
    await wait(1_000 + 2_000);
    expect(page.container.textContent).toContain("Couldn't save · retrying");
    expect(page.container.textContent!.split(message)).toHaveLength(2);
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    expect(leaving.defaultPrevented).toBe(true);
  });
});

describe("caretColorFor", () => {
  it.each(["", "user-7", "a much longer identifier that overflows the hash many times over"])(
    "picks a palette colour for %j",
    (id) => {
      expect(CARET_PALETTE).toContain(caretColorFor(id));
    },
  );

  it("uses the absolute value of a negative hash", () => {
    // "user-7" hashes to -836,031,819 in 32 bits; 836,031,819 mod 8 is 3.
    expect(caretColorFor("user-7")).toBe("#b45309");
    expect(caretColorFor("abcdefgh")).toBe(CARET_PALETTE[1_259_673_732 % 8]);
  });
});
