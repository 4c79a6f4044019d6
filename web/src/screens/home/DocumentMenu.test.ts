import { act } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { resetFakeNative } from "../../test/fakeNative";
import { cleanup, click } from "../../test/render";
import type { DocumentSummary } from "./homeModel";
import { fakeDocument, fakeDocumentStore } from "./testing/fakeDocumentStore";
import { ann, mountHome, tick, typeInto } from "../../test/homeHarness";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  resetFakeNative();
  localStorage.clear();
  localStorage.setItem("docs_lang", "en");
  localStorage.setItem("docs_home_layout", "list");
  window.history.replaceState(null, "", "#/");
});
afterEach(async () => {
  await cleanup();
  vi.useRealTimers();
});

const theirs = { id: "u_bo", name: "Bo Lin", email: "bo@example.com" };

it.each<[string, Partial<DocumentSummary>, string[], string, string[]]>([
  [
    "a local document never uploaded",
    {},
    [],
    "This computer",
    ["Rename", "Add star", "Make a copy", "Upload to account", "Move to trash"],
  ],
  [
    "a local document uploaded to another account",
    { local: { cloudId: "c9", cloudAccount: "u_bo" } },
    ["Uploaded"],
    "This computer",
    ["Rename", "Add star", "Make a copy", "Upload to account", "Move to trash"],
  ],
  [
    "a local document uploaded, starred",
    { starred: true, local: { cloudId: "c1", cloudAccount: "u_ann" } },
    ["Uploaded"],
    "This computer",
    ["Rename", "Remove star", "Make a copy", "Move to trash"],
  ],
  [
    "an account document shared with the user to view",
    { role: "viewer", owner: theirs, local: null },
    ["Shared"],
    "Bo Lin",
    ["Rename (disabled)", "Add star", "Make a copy"],
  ],
  [
    "an account document the user edits, published",
    { role: "editor", owner: theirs, isPublished: true, local: null },
    ["Shared", "Published to the web"],
    "Bo Lin",
    ["Rename", "Add star", "Make a copy"],
  ],
  [
    "the user's own account document open to anyone with the link",
    { linkAccess: "link", owner: ann, local: null },
    ["Shared"],
    "me",
    ["Rename", "Add star", "Make a copy", "Move to trash"],
  ],
  [
    "an account document of a person without a name",
    { role: "editor", owner: {}, local: null },
    ["Shared"],
    "Unnamed user",
    ["Rename", "Add star", "Make a copy"],
  ],
])("%s: its badges, owner and menu", async (_name, fields, badges, owner, entries) => {
  const doc = fakeDocument("doc_1", { title: "Plan", ...fields });
  const source = doc.local === null ? "cloud" : "local";
  localStorage.setItem("docs_desktop_source", source);
  const home = await mountHome({ user: ann, [source]: fakeDocumentStore([doc]) });
  const row = home.container.querySelector("section[aria-labelledby=home-list] li")!;
  const cells = row.children;
  expect([...(cells[0]?.querySelectorAll("span") ?? [])].map((pill) => pill.textContent)).toEqual(
    badges,
  );
  expect(cells[1]?.lastElementChild?.textContent).toBe(owner);
  await act(async () => click(row.querySelector("[aria-haspopup=menu]")!, { detail: 1 }));
  const shown = [...row.querySelectorAll("[role=menuitem]")].map(
    (item) => item.textContent + ((item as HTMLButtonElement).disabled ? " (disabled)" : ""),
  );
  expect(shown).toEqual(entries);
});

it("offers restore and delete forever in the trash, with the date it was deleted", async () => {
  const doc = fakeDocument("loc_1", { title: "Old", trashedAt: "2023-02-03T10:00:00Z" });
  const home = await mountHome({ local: fakeDocumentStore([doc]) });
  await act(async () => click(home.sidebarEntry("local", "Trash")));
  await tick();
  const row = home.container.querySelector("section[aria-labelledby=home-list] li")!;
  expect(row.querySelector("a")).toBeNull();
  expect(row.textContent).toContain("February 3, 2023");
  expect(row.querySelector("button[aria-pressed]")).toBeNull();
  await act(async () => click(row.querySelector("[aria-haspopup=menu]")!, { detail: 1 }));
  expect([...row.querySelectorAll("[role=menuitem]")].map((item) => item.textContent)).toEqual([
    "Restore",
    "Delete forever",
  ]);
});

it("picks up the one or two latest documents outside the trash, not while searching", async () => {
  const excerpt = `${"a".repeat(10)} ${"b".repeat(70)}`;
  const store = fakeDocumentStore([
    fakeDocument("loc_1", { title: "First", excerpt }),
    fakeDocument("loc_2", { title: "Second" }),
    fakeDocument("loc_3", { title: "Third" }),
  ]);
  const home = await mountHome({ local: store });
  const cards = () =>
    [...home.container.querySelectorAll("section[aria-labelledby=home-continue] a")].map((a) => [
      a.getAttribute("href"),
      a.children[0]?.textContent,
      a.children[1]?.textContent,
    ]);
  expect(cards()).toEqual([
    ["#/d/loc_1", "First", `…${"b".repeat(70)}`],
    ["#/d/loc_2", "Second", ""],
  ]);
  await typeInto(home.searchField(), "Third");
  await tick(250);
  expect(cards()).toEqual([]);
});
