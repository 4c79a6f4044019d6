import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { answer, callsOf } from "../../test/fakeNative";
import { click, keyDown } from "../../test/render";
import type { DocumentSummary, Source, View } from "./homeModel";
import { fakeDocument, fakeDocumentStore } from "./testing/fakeDocumentStore";
import {
  ann,
  deferred,
  freshPageForEachTest,
  mountHome,
  tick,
  typeInto,
} from "../../test/homeHarness";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

const listPaths = (cmd = "local_api") =>
  callsOf(cmd)
    .filter((args) => args.method === "GET")
    .map((args) => args.path);

const docs = (count: number, fields: Partial<DocumentSummary> = {}) =>
  Array.from({ length: count }, (_, i) => fakeDocument(`loc_${i + 1}`, fields));

freshPageForEachTest();

describe("the list", () => {
  it.each([
    ["an answer", () => ({ status: 200, data: { documents: [fakeDocument("loc_old")] } })],
    ["a failure", () => ({ status: 500, data: { error: { code: "INTERNAL" } } })],
  ])("%s to a request that is no longer the newest is dropped", async (_name, stale) => {
    const home = await mountHome({ local: fakeDocumentStore(docs(2)) });
    const held: Array<ReturnType<typeof deferred<unknown>>> = [];
    answer("local_api", () => {
      held.push(deferred());
      return held[held.length - 1]?.promise;
    });
    await act(async () => click(home.sidebarEntry("local", "Starred")));
    await tick();
    await act(async () => click(home.sidebarEntry("local", "Trash")));
    await tick();
    expect(listPaths().slice(-2)).toEqual([
      "documents?view=starred&limit=40",
      "documents?view=trash&limit=40",
    ]);
    const trashed = fakeDocument("loc_t", { title: "In the trash", trashedAt: "2024-05-03" });
    await act(async () => held[1]?.resolve({ status: 200, data: { documents: [trashed] } }));
    await act(async () => held[0]?.resolve(stale()));
    expect(home.heading()).toBe("Trash · This computer");
    expect(home.titles()).toEqual(["In the trash"]);
    expect(home.container.querySelector("[role=alert]")).toBeNull();
  });

  it("lists titles cleaned, one of invisible characters only as Untitled document", async () => {
    const local = fakeDocumentStore([
      fakeDocument("loc_1", { title: "\u202eBudget\u0007\u200b" }),
      fakeDocument("loc_2", { title: "\u200b\u2060\ufeff\u00ad\u3164" }),
    ]);
    const home = await mountHome({ local });
    expect(home.titles()).toEqual(["Budget", "Untitled document"]);
  });

  it("sends the trimmed query form-encoded, then the cursor for Load more", async () => {
    const home = await mountHome({ local: fakeDocumentStore(docs(45, { title: "Budget 100%" })) });
    await typeInto(home.searchField(), "  budget 100%  ");
    await tick(250);
    await act(async () => click(home.byText("button", "Load more")));
    await tick();
    expect(listPaths()).toEqual([
      "documents?view=recent&limit=40",
      "documents?view=recent&limit=40&q=budget+100%25",
      "documents?view=recent&limit=40&q=budget+100%25&cursor=40",
    ]);
    expect(home.heading()).toBe("Search documents · This computer");
  });

  it("waits 250 ms after the last keystroke, and text that trims to the query reloads nothing", async () => {
    const home = await mountHome();
    await typeInto(home.searchField(), "abc");
    await tick(200);
    await typeInto(home.searchField(), "");
    await tick(300);
    expect(listPaths()).toHaveLength(1);
    await typeInto(home.searchField(), "ab");
    await tick(200);
    await typeInto(home.searchField(), "abc ");
    await tick(249);
    expect(listPaths()).toHaveLength(1);
    await tick(1);
    expect(listPaths()).toEqual([
      "documents?view=recent&limit=40",
      "documents?view=recent&limit=40&q=abc",
    ]);
  });

  it("pages 45 documents by Load more without showing one twice after a copy", async () => {
    const home = await mountHome({ local: fakeDocumentStore(docs(45)) });
    expect(home.titles()).toHaveLength(40);
    await home.pick("Document loc_1", "Make a copy");
    expect(home.titles()[0]).toBe("Copy of Document loc_1");
    await act(async () => click(home.byText("button", "Load more")));
    await tick();
    const titles = home.titles();
    expect(titles).toHaveLength(46);
    expect(new Set(titles).size).toBe(46);
    expect(home.listText()).not.toContain("Load more");
  });

  // Each removal moves the rows after it up by one; the next page still starts right after the
  // last row shown, and no row is skipped. (Deleting forever on this computer reloads the whole
  // list, so that case runs on the account.)
  it.each<[string, Source, View, Partial<DocumentSummary>, string]>([
    ["trashed", "local", "recent", {}, "Move to trash"],
    ["restored", "local", "trash", { trashedAt: "2024-05-02" }, "Restore"],
    ["unstarred in Starred", "local", "starred", { starred: true }, "Remove star"],
    ["deleted forever", "cloud", "trash", { trashedAt: "2024-05-02" }, "Delete forever"],
  ])("Load more after three rows were %s shows every other row once", async (...row) => {
    const [, source, view, fields, entry] = row;
    localStorage.setItem("docs_desktop_source", source);
    // The list's rows draw faster than the grid's cards, and 45 of them are drawn here.
    localStorage.setItem("docs_home_layout", "list");
    const store = fakeDocumentStore(docs(45, fields));
    const home = await mountHome({ user: ann, [source]: store });
    const viewName = { recent: "Recent", trash: "Trash", starred: "Starred" }[view as string];
    await act(async () => click(home.sidebarEntry(source, viewName ?? "")));
    await tick();
    expect(home.titles()).toHaveLength(40);
    const removed = ["Document loc_2", "Document loc_5", "Document loc_9"];
    for (const title of removed) {
      await home.pick(title, entry);
      const confirm = [...document.querySelectorAll("[role=dialog] button")].find(
        (button) => button.textContent === entry,
      );
      if (confirm) {
        await act(async () => click(confirm));
        await tick();
      }
    }
    expect(home.titles()).toHaveLength(37);
    await act(async () => click(home.byText("button", "Load more")));
    await tick();
    const cmd = source === "local" ? "local_api" : "cloud_api";
    expect(listPaths(cmd).at(-1)).toMatch(/&cursor=37$/);
    const rest = docs(45).filter((doc) => !removed.includes(doc.title));
    expect(home.titles()).toEqual(rest.map((doc) => doc.title));
  });

  it("shows a failed load with Try again, which loads afresh", async () => {
    const home = await mountHome({ local: fakeDocumentStore(docs(1)) });
    answer("local_api", () => ({ status: 503, data: null }));
    await act(async () => window.dispatchEvent(new Event("docs-desktop:local-changed")));
    expect(home.container.querySelector("[role=alert]")?.textContent).toContain(
      "The service is temporarily unavailable.",
    );
    expect(home.titles()).toEqual([]);
    answer("local_api", (args) => home.local.handle(args));
    await act(async () => click(home.byText("button", "Try again")));
    await tick();
    expect(home.titles()).toEqual(["Document loc_1"]);
  });
});

describe("sources and views", () => {
  it.each<[string, string | null, boolean, string, string]>([
    ["signed out, account stored", "cloud", false, "local_api", "Recent · This computer"],
    ["signed in, account stored", "cloud", true, "cloud_api", "Recent · Quorvane account"],
    ["signed in, nothing stored", null, true, "local_api", "Recent · This computer"],
    ["signed in, another spelling stored", "Cloud", true, "local_api", "Recent · This computer"],
  ])("%s", async (_name, stored, signedIn, cmd, heading) => {
    if (stored !== null) localStorage.setItem("docs_desktop_source", stored);
    const home = await mountHome({ user: signedIn ? ann : null });
    expect(home.heading()).toBe(heading);
    expect(callsOf(cmd)).toHaveLength(1);
    expect(home.container.textContent?.includes("Sign in to sync your documents")).toBe(!signedIn);
    expect(localStorage.getItem("docs_desktop_source")).toBe(stored);
  });

  it("shows Recent of this computer after signing out from the account's Owned view", async () => {
    const home = await mountHome({ user: ann });
    await act(async () => click(home.sidebarEntry("cloud", "Owned by me")));
    await tick();
    expect(listPaths("cloud_api")).toContain("/api/docs-hub/documents?view=owned&limit=40");
    const account = home.container.querySelector("button[aria-label=Account]") as HTMLElement;
    await act(async () => click(account, { detail: 1 }));
    await act(async () => click(home.byText("[role=dialog] button", "Sign out")));
    await tick();
    expect(listPaths().at(-1)).toBe("documents?view=recent&limit=40");
    expect(home.heading()).toBe("Recent · This computer");
    expect(home.sidebarEntry("local", "Recent").getAttribute("aria-current")).toBe("page");
    expect(localStorage.getItem("docs_desktop_source")).toBe("cloud");
  });

  it.each([
    [true, "Recent · Quorvane account", "cloud"],
    [false, "Recent · This computer", "cloud"],
  ])("docs-desktop:show-cloud (signed in: %s)", async (signedIn, heading, stored) => {
    const home = await mountHome({
      user: signedIn ? ann : null,
      local: fakeDocumentStore(docs(1)),
    });
    await act(async () => click(home.sidebarEntry("local", "Starred")));
    await tick();
    await act(async () => click(home.sidebarEntry("local", "Recent")));
    await tick();
    await act(async () => window.dispatchEvent(new Event("docs-desktop:show-cloud")));
    await tick();
    expect(home.heading()).toBe(heading);
    expect(localStorage.getItem("docs_desktop_source")).toBe(stored);
    // Signed out nothing new is listed, so the list must not wait for an answer.
    expect(home.listText()).not.toContain("Loading…");
  });

  it("reloads on docs-desktop:local-changed", async () => {
    const home = await mountHome();
    home.local.docs.push(fakeDocument("loc_9", { title: "Made elsewhere" }));
    await act(async () => window.dispatchEvent(new Event("docs-desktop:local-changed")));
    expect(home.titles()).toEqual(["Made elsewhere"]);
  });

  it("remembers the layout", async () => {
    localStorage.setItem("docs_home_layout", "list");
    const home = await mountHome({ local: fakeDocumentStore(docs(1)) });
    expect(home.listText()).toContain("Last modified");
    await act(async () => click(home.container.querySelector("[aria-label='Grid view']")!));
    expect(home.listText()).not.toContain("Last modified");
    expect(localStorage.getItem("docs_home_layout")).toBe("grid");
  });
});

describe("row actions", () => {
  it.each<[string, View, boolean, string, boolean[] | "removed"]>([
    ["star in Recent", "recent", false, "ok", [true]],
    ["unstar in Starred", "starred", true, "ok", "removed"],
    ["failing unstar in Starred", "starred", true, "fail", [true]],
    ["failing star in Recent", "recent", false, "fail", [false]],
  ])("%s", async (_name, view, starred, outcome, expected) => {
    localStorage.setItem("docs_home_layout", "list");
    const home = await mountHome({ local: fakeDocumentStore(docs(1, { starred })) });
    if (view === "starred") {
      await act(async () => click(home.sidebarEntry("local", "Starred")));
      await tick();
    }
    const star = () =>
      home.container.querySelector<HTMLElement>("button[aria-pressed][title$=star]");
    const held = deferred<unknown>();
    answer("local_api", () => held.promise);
    await act(async () => click(star()!));
    // The row changes before the answer comes.
    expect(star()?.getAttribute("aria-pressed")).toBe(String(!starred));
    await act(async () =>
      held.resolve(outcome === "ok" ? { status: 200, data: {} } : { status: 500, data: null }),
    );
    if (expected === "removed") expect(home.titles()).toEqual([]);
    else expect(star()?.getAttribute("aria-pressed")).toBe(String(expected[0]));
    expect(home.toasts()).toEqual(
      outcome === "fail" ? ["Something went wrong on our end. Please try again shortly."] : [],
    );
    expect(callsOf("local_api").at(-1)).toEqual({
      method: "POST",
      path: "documents/loc_1/star",
      body: { starred: !starred },
    });
  });

  it.each<[View, "local" | "cloud", boolean]>([
    ["recent", "local", true],
    ["starred", "local", false],
    ["owned", "cloud", true],
    ["shared", "cloud", false],
  ])("a copy made in %s (%s) is put first: %s", async (view, source, first) => {
    localStorage.setItem("docs_desktop_source", source);
    const original = fakeDocument("doc_1", {
      title: "Plan",
      starred: true,
      role: view === "shared" ? "editor" : "owner",
    });
    const store = fakeDocumentStore([original]);
    const home = await mountHome({ user: ann, local: store, cloud: store });
    await act(async () => click(home.sidebarEntry(source, viewName(view))));
    await tick();
    await home.pick("Plan", "Make a copy");
    expect(home.toasts()).toEqual(["Copy created."]);
    expect(home.titles()).toEqual(first ? ["Copy of Plan", "Plan"] : ["Plan"]);
  });

  it("moves to the trash and back, and deletes forever after asking", async () => {
    const home = await mountHome({ local: fakeDocumentStore(docs(2)) });
    const changed = vi.fn();
    window.addEventListener("docs-desktop:local-changed", changed);
    await home.pick("Document loc_1", "Move to trash");
    expect(home.titles()).toEqual(["Document loc_2"]);
    await act(async () => click(home.sidebarEntry("local", "Trash")));
    await tick();
    expect(home.listText()).toContain("Documents in the trash stay on this computer");
    await home.pick("Document loc_1", "Delete forever");
    const dialog = home.container.querySelector("[role=dialog]") as HTMLElement;
    expect(dialog.textContent).toContain('"Document loc_1" and its comments and version history');
    expect(document.activeElement?.textContent).toBe("Delete forever");
    await act(async () => click(home.byText("[role=dialog] button", "Delete forever")));
    await tick();
    expect(home.container.querySelector("[role=dialog]")).toBeNull();
    expect(callsOf("local_api").at(-2)).toEqual({
      method: "DELETE",
      path: "documents/loc_1",
      body: null,
    });
    expect(home.local.docs.map((d) => d.id)).toEqual(["loc_2"]);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(home.toasts()).toEqual(["Moved to trash.", "Deleted forever."]);
    window.removeEventListener("docs-desktop:local-changed", changed);
  });

  it("renames with the trimmed title, an empty one as Untitled document", async () => {
    const home = await mountHome({ local: fakeDocumentStore(docs(1)) });
    await home.pick("Document loc_1", "Rename");
    const field = home.container.querySelector("[role=dialog] input") as HTMLInputElement;
    expect(field.value).toBe("Document loc_1");
    await typeInto(field, "   ");
    await act(async () => click(home.byText("[role=dialog] button", "OK")));
    await tick();
    expect(callsOf("local_api").at(-1)).toEqual({
      method: "PATCH",
      path: "documents/loc_1",
      body: { title: "Untitled document" },
    });
    expect(home.titles()).toEqual(["Untitled document"]);
    expect(home.container.querySelector("[role=dialog]")).toBeNull();
  });
});

describe("creating", () => {
  it("a held Ctrl+N creates one blank document and opens it", async () => {
    const home = await mountHome();
    const held = deferred<unknown>();
    answer("local_api", (args) =>
      args.method === "POST" ? held.promise : home.local.handle(args),
    );
    await act(async () => {
      keyDown(window, "n", { ctrlKey: true });
      for (let i = 0; i < 5; i++) keyDown(window, "n", { ctrlKey: true, repeat: true });
      keyDown(window, "N", { ctrlKey: true });
    });
    // Typed while the document is on its way: held for its editor.
    const typed = ["W", "o"].map((key) => keyDown(document.body, key));
    await act(async () => held.resolve({ status: 201, data: { id: "loc_made" } }));
    expect(callsOf("local_api").filter((a) => a.method === "POST")).toEqual([
      { method: "POST", path: "documents", body: { title: "Untitled document" } },
    ]);
    expect(window.location.hash).toBe("#/d/loc_made");
    expect(typed.map((event) => event.defaultPrevented)).toEqual([true, true]);
  });

  it("a creation that fails lets the typed keys go on to the page", async () => {
    await mountHome();
    answer("local_api", () => ({ status: 500, data: { error: { code: "INTERNAL_ERROR" } } }));
    await act(async () => keyDown(window, "n", { ctrlKey: true }));
    await tick();
    expect(keyDown(document.body, "W").defaultPrevented).toBe(false);
  });

  it("a template card creates a document with its title and opens it with the template", async () => {
    const home = await mountHome();
    await act(async () => click(home.byText("button span", "Meeting notes").closest("button")!));
    await tick();
    // Only the create matters here; list reloads may come before or after it.
    expect(callsOf("local_api").filter((a) => a.method === "POST")).toEqual([
      { method: "POST", path: "documents", body: { title: "Meeting notes" } },
    ]);
    expect(window.location.hash).toBe("#/d/loc_new1?template=meeting");
  });

  it.each([
    ["Ctrl+Shift+N", "n", { ctrlKey: true, shiftKey: true }, false],
    ["Ctrl+Alt+K", "k", { ctrlKey: true, altKey: true }, false],
    ["Meta+K", "K", { metaKey: true }, true],
  ])("%s", async (_name, key, modifiers, focuses) => {
    const home = await mountHome();
    await typeInto(home.searchField(), "draft");
    const event = keyDown(window, key, modifiers);
    expect(document.activeElement === home.searchField()).toBe(focuses);
    expect(event.defaultPrevented).toBe(focuses);
    expect(callsOf("local_api").filter((a) => a.method === "POST")).toEqual([]);
  });
});

function viewName(view: View): string {
  return {
    recent: "Recent",
    owned: "Owned by me",
    shared: "Shared with me",
    starred: "Starred",
    trash: "Trash",
  }[view];
}
