import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { callsOf } from "../../test/fakeNative";
import { freshPageForEachTest, tick, typeInto } from "../../test/homeHarness";
import { COPIED_MARK_MS } from "./useCopiedMark";
import { mountShareDialog } from "../../test/shareHarness";
import { ann, bo, FREE, PRO, sharingState } from "./testing/sharingFixture";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

freshPageForEachTest();

const cloudCalls = () => callsOf("cloud_api").filter((call) => call.method !== "GET");

describe("inviting", () => {
  it("sends the address trimmed and lower-cased with the chosen role, then clears the field", async () => {
    const d = await mountShareDialog(sharingState());
    const field = d.input("Email to invite")!;
    await typeInto(field, "  Ann@Example.COM ");
    await d.choose("Role to grant", "commenter");
    await d.submit(field);
    expect(cloudCalls()).toEqual([
      {
        method: "POST",
        path: "/api/docs-hub/documents/doc_1/shares",
        body: { email: "ann@example.com", role: "commenter" },
      },
    ]);
    expect(d.toasts()).toEqual(["Invited ann@example.com as Commenter."]);
    expect(field.value).toBe("");
    expect(d.text()).toContain("ann@example.com");
    expect(d.changes).toEqual([
      { linkAccess: "restricted", linkRole: "viewer", publishedId: null, isPublished: false },
    ]);
  });

  it("refuses an address without a point after the at sign, without a call", async () => {
    const d = await mountShareDialog(sharingState());
    const field = d.input("Email to invite")!;
    await typeInto(field, "ann@example");
    await d.submit(field);
    expect(d.panel().querySelector("[role=alert]")?.textContent).toBe(
      "Please check the email address.",
    );
    expect(document.activeElement).toBe(field);
    expect(cloudCalls()).toEqual([]);
    await typeInto(field, "ann@example.");
    expect(d.panel().querySelector("[role=alert]")).toBeNull();
  });

  it.each([
    ["USER_NOT_FOUND", 404, "You can only invite emails that have a Quorvane account."],
    ["CANNOT_SHARE_WITH_OWNER", 400, "The owner already has access."],
    ["LIMIT_REACHED", 403, "You've reached the limit for this plan."],
  ])("shows %s inline and keeps the field", async (code, status, message) => {
    const d = await mountShareDialog(sharingState());
    d.sharing.failNext({ status, code });
    const field = d.input("Email to invite")!;
    await typeInto(field, "zed@example.com");
    await d.submit(field);
    expect(d.panel().querySelector("[role=alert]")?.textContent).toBe(message);
    expect(field.value).toBe("zed@example.com");
    expect(d.toasts()).toEqual([]);
    expect(d.changes).toEqual([]);
    expect(d.button("Invite")?.disabled).toBe(false);
  });
});

describe("people with access", () => {
  it("lets a viewer see the lists as text and only leave", async () => {
    const state = sharingState({ canManage: false, members: [bo, { ...ann, role: "viewer" }] });
    const d = await mountShareDialog(state, { role: "viewer", me: ann });
    expect(d.input("Email to invite")).toBeUndefined();
    expect(d.select("Role for Bo")).toBeUndefined();
    expect(d.select("General access")?.disabled).toBe(true);
    expect(d.button("Remove access")).toBeUndefined();
    expect(d.text()).toContain("Ann (you)");
    expect(d.text()).toContain(
      "Your access is Viewer. Only owners and editors can change sharing settings.",
    );
    expect(d.button("Publish")?.disabled).toBe(true);

    window.history.replaceState(null, "", "#/d/doc_1");
    await d.press("Remove myself");
    expect(cloudCalls()).toEqual([
      { method: "DELETE", path: "/api/docs-hub/documents/doc_1/shares/u_ann", body: null },
    ]);
    expect(d.toasts()).toEqual(["You left the document."]);
    expect(window.location.hash).toBe("#/");
  });

  it("changes a role and removes someone else, staying on the page", async () => {
    window.history.replaceState(null, "", "#/d/doc_1");
    const d = await mountShareDialog(sharingState({ members: [bo] }));
    await d.choose("Role for Bo", "editor");
    expect(d.select("Role for Bo")?.value).toBe("editor");
    await d.press("Remove access");
    expect(cloudCalls().map((c) => [c.method, c.path, c.body])).toEqual([
      ["PATCH", "/api/docs-hub/documents/doc_1/shares/u_bo", { role: "editor" }],
      ["DELETE", "/api/docs-hub/documents/doc_1/shares/u_bo", null],
    ]);
    expect(d.toasts()).toEqual(["Access removed."]);
    expect(d.text()).not.toContain("bo@example.com");
    expect(window.location.hash).toBe("#/d/doc_1");
    expect(d.changes).toHaveLength(2);
  });

  it.each([
    ["owner", { ...FREE, maxCollaborators: 1 }, "Your plan allows 1 people per document.", true],
    ["editor", { ...FREE, maxCollaborators: 1 }, "The owner's plan allows 1 people", false],
    ["owner", { ...PRO, tier: "ultra", maxCollaborators: 1 }, "reached the maximum of 1", false],
  ])(
    "with the cap reached, a %s on %o reads %j (plans link: %s)",
    async (role, plan, note, link) => {
      const d = await mountShareDialog(sharingState({ members: [bo], ownerPlan: plan }), { role });
      expect(d.text()).toContain("1 of 1 invited");
      expect(d.text()).toContain(note);
      const plans = [...d.panel().querySelectorAll("a")].filter(
        (a) => a.textContent === "See plans" && a.closest("ul") === null && !a.closest("div.mt-4"),
      );
      expect(plans.length > 0).toBe(link);
      expect(d.button("Invite")).toBeDefined();
    },
  );

  it("keeps the state and says why when a change fails", async () => {
    const d = await mountShareDialog(sharingState({ members: [bo] }));
    d.sharing.failNext({ status: 403, code: "FORBIDDEN" });
    await d.choose("Role for Bo", "editor");
    expect(d.select("Role for Bo")?.value).toBe("viewer");
    expect(d.toasts()).toEqual(["You don't have permission to do this."]);
    expect(d.changes).toEqual([]);
    expect(d.select("Role for Bo")?.disabled).toBe(false);
  });
});

describe("general access", () => {
  it("sends the current link role with the access, and link access with a new role", async () => {
    const d = await mountShareDialog(sharingState({ linkRole: "owner" }));
    await d.choose("General access", "link");
    expect(d.select("Role for link visitors")?.value).toBe("editor");
    await d.choose("Role for link visitors", "commenter");
    expect(cloudCalls().map((c) => c.body)).toEqual([
      { linkAccess: "link", linkRole: "owner" },
      { linkAccess: "link", linkRole: "commenter" },
    ]);
    expect(d.changes.at(-1)).toEqual({
      linkAccess: "link",
      linkRole: "commenter",
      publishedId: null,
      isPublished: false,
    });
  });
});

describe("a policy block", () => {
  it("shows the reason and the support address, and holds the link and publishing back", async () => {
    const d = await mountShareDialog(sharingState({ blocked: { reason: "Reported content" } }));
    const text = d.text();
    expect(text).toContain("Sharing for this document is restricted under our policies.");
    expect(text).toContain("Reason: Reported content");
    expect(text).toContain("write to support@quorvane.ai.");
    expect(d.select("General access")?.disabled).toBe(true);
    expect(d.button("Publish")?.disabled).toBe(true);
    expect(d.input("Email to invite")?.disabled).toBe(false);
  });
});

describe("publishing", () => {
  it("publishes, shows the published link and stops again", async () => {
    const d = await mountShareDialog(sharingState());
    await d.press("Publish");
    expect(d.toasts()).toEqual(["Published to the web."]);
    expect(d.input("Publish to the web")?.value).toBe("https://docs.quorvane.ai/p/Xy7Qp2");
    expect(d.changes.at(-1)).toMatchObject({ publishedId: "Xy7Qp2", isPublished: true });
    // A random address is the service's: nothing to go back to yet.
    expect(d.button("Use a random address")).toBeUndefined();
    await d.press("Stop publishing");
    expect(d.changes.at(-1)).toMatchObject({ publishedId: null, isPublished: false });
    expect(d.button("Publish")).toBeDefined();
  });

  it("saves a custom address trimmed and lower-cased, then offers a random one again", async () => {
    const d = await mountShareDialog(sharingState({ publishedId: "Xy7Qp2" }));
    const field = d.input("Custom address")!;
    await typeInto(field, "  My-Notes ");
    await d.press("Save");
    expect(cloudCalls().at(-1)).toMatchObject({
      method: "PATCH",
      path: "/api/docs-hub/documents/doc_1/publish-settings",
      body: { slug: "my-notes" },
    });
    expect(d.toasts()).toEqual(["Address updated."]);
    expect(field.value).toBe("");
    await d.press("Use a random address");
    expect(cloudCalls().at(-1)?.body).toEqual({ slug: null });
  });

  it.each([
    ["INVALID_SLUG", "Use 3 to 32 lowercase letters, numbers or hyphens."],
    ["SLUG_TAKEN", "That address is already taken."],
  ])("shows %s as an error toast", async (code, message) => {
    const d = await mountShareDialog(sharingState({ publishedId: "Xy7Qp2" }));
    d.sharing.failNext({ status: 400, code });
    await typeInto(d.input("Custom address")!, "ab");
    await d.press("Save");
    expect(d.toasts()).toEqual([message]);
    expect(d.input("Custom address")?.value).toBe("ab");
  });

  it("sets a password as typed, at least 4 characters, and removes it", async () => {
    const d = await mountShareDialog(sharingState({ publishedId: "Xy7Qp2" }));
    const field = d.input("Password")!;
    expect(field.autocomplete).toBe("new-password");
    await typeInto(field, "abc");
    expect(d.button("Set password")?.disabled).toBe(true);
    await typeInto(field, " abc ");
    await d.press("Set password");
    expect(cloudCalls().at(-1)?.body).toEqual({ password: " abc " });
    expect(d.toasts()).toEqual(["Password set."]);
    expect(d.text()).toContain("Visitors need a password to read this page.");
    await d.press("Remove password");
    expect(cloudCalls().at(-1)?.body).toEqual({ password: null });
    expect(d.input("Password")?.value).toBe("");
  });

  it.each([
    // plan lacks removeBadge, hidden now → may still show it again; shown now → locked
    [true, false],
    [false, true],
  ])(
    "on a plan without badge removal, a hidden badge (%s) leaves the box disabled: %s",
    async (hidden, disabled) => {
      const state = sharingState({
        publishedId: "Xy7Qp2",
        ownerPlan: FREE,
        publishSettings: { hideBadge: hidden, hasPassword: false },
      });
      const d = await mountShareDialog(state);
      expect(d.checkbox()?.disabled).toBe(disabled);
      expect(d.input("Custom address")?.disabled).toBe(true);
      expect(d.input("Password")?.disabled).toBe(true);
      expect(d.text()).toContain(
        "Custom addresses, hiding the badge and password protection come with Pro.",
      );
      if (!disabled) {
        await act(async () => d.checkbox()!.click());
        await tick();
        expect(cloudCalls().at(-1)?.body).toEqual({ hideBadge: false });
        expect(d.toasts()).toEqual(["Saved."]);
      }
    },
  );

  it("tells someone who is not the owner that the options open with the owner's plan", async () => {
    const state = sharingState({ publishedId: "Xy7Qp2", ownerPlan: FREE });
    const d = await mountShareDialog(state, { role: "editor", me: ann });
    expect(d.text()).toContain("These options open when the document's owner is on Pro.");
    expect(d.text()).not.toContain("See plans");
  });

  it("shows no options to those who may not manage", async () => {
    const state = sharingState({ publishedId: "my-notes", canManage: false });
    const d = await mountShareDialog(state, { role: "viewer", me: ann });
    expect(d.input("Publish to the web")?.value).toBe("https://docs.quorvane.ai/p/my-notes");
    expect(d.text()).not.toContain("Publishing options");
    expect(d.button("Stop publishing")).toBeUndefined();
  });
});

describe("copying", () => {
  afterEach(() => {
    Reflect.deleteProperty(navigator, "clipboard");
  });

  function clipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  }

  it("copies the document's link and marks it for 1800 ms", async () => {
    const written: string[] = [];
    clipboard(async (text) => void written.push(text));
    const d = await mountShareDialog(sharingState());
    await d.press("Copy link");
    expect(written).toEqual(["https://docs.quorvane.ai/d/doc_1"]);
    const status = () => d.panel().querySelector("[role=status]")?.textContent;
    const checked = () =>
      d.button("Copy link")?.querySelector("svg")?.classList.contains("lucide-check");
    expect(status()).toBe("Copied to clipboard");
    expect(checked()).toBe(true);
    await tick(COPIED_MARK_MS - 1);
    expect(status()).toBe("Copied to clipboard");
    await tick(1);
    expect(status()).toBe("");
    expect(checked()).toBe(false);
  });

  it("says how to copy by hand when the clipboard refuses", async () => {
    clipboard(() => Promise.reject(new DOMException("denied", "NotAllowedError")));
    const d = await mountShareDialog(sharingState({ publishedId: "Xy7Qp2" }));
    await d.press("Copy published link");
    expect(d.toasts()).toEqual(["Couldn't copy. Copy the link from the address bar instead."]);
    expect(d.panel().querySelector("[role=status]")?.textContent).toBe("");
  });
});

describe("loading", () => {
  it("shows a spinner, then only the error when the state cannot be loaded", async () => {
    let release = () => {};
    const d = await mountShareDialog(sharingState(), {
      before: (sharing) => {
        sharing.failLoad({ status: 404, code: "DOCUMENT_NOT_FOUND" });
        release = sharing.holdLoad();
      },
    });
    expect(d.text()).toContain("Loading…");
    expect(document.activeElement).toBe(d.button("Done"));
    await act(async () => release());
    await tick();
    expect(d.panel().querySelector("[role=alert]")?.textContent).toBe(
      "Document not found. It may have been deleted, or you may not have access.",
    );
    expect(d.button("Copy link")).toBeUndefined();
    expect(d.input("Email to invite")).toBeUndefined();
    await d.press("Done");
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });
});
