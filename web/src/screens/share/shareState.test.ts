import { describe, expect, it } from "vitest";
import {
  inviteAddress,
  offersRandomAddress,
  shareRules,
  shownLinkRole,
  type OwnerPlan,
} from "./shareState";
import { bo, FREE, PRO, sharingState } from "./testing/sharingFixture";

const ULTRA: OwnerPlan = { ...PRO, tier: "ultra", maxCollaborators: 1 };
const members = (n: number) => Array.from({ length: n }, (_, i) => ({ ...bo, id: `u_${i}` }));

describe("share rules per role and plan", () => {
  it.each([
    // role, may manage, members, plan, busy → cap, full, full note, locked, options disabled
    ["owner", true, 0, PRO, false, 10, false, null, false, false],
    ["owner", true, 10, PRO, false, 10, true, "owner", false, false],
    ["owner", true, 3, FREE, false, 3, true, "owner", true, false],
    ["owner", true, 1, ULTRA, false, 1, true, "max", false, false],
    ["editor", true, 1, ULTRA, false, 1, true, "max", false, false],
    ["editor", true, 3, FREE, false, 3, true, "other", true, false],
    ["editor", true, 2, FREE, true, 3, false, null, true, true],
    ["viewer", false, 3, FREE, false, 3, true, null, true, true],
    ["commenter", false, 0, PRO, false, 10, false, null, false, true],
    // A plan without a cap counts as a cap of 0: the list is full from the start.
    ["owner", true, 0, { tier: "free" }, false, 0, true, "owner", true, false],
  ] as const)(
    "%s (manages: %s) with %i members on %o, busy %s",
    (role, canManage, count, plan, busy, cap, full, fullNote, locked, disabled) => {
      const state = sharingState({ canManage, members: members(count), ownerPlan: plan });
      expect(shareRules(state, role, busy)).toEqual({
        mayManage: canManage,
        isOwner: role === "owner",
        cap,
        full,
        fullNote,
        blocked: false,
        locked,
        disabled,
      });
    },
  );

  it("is locked when any one of the three features is missing", () => {
    for (const missing of ["customSlug", "removeBadge", "passwordPublish"] as const) {
      const state = sharingState({ ownerPlan: { ...PRO, [missing]: false } });
      expect(shareRules(state, "owner", false).locked).toBe(true);
    }
  });

  it("manages nothing while loading, and a policy block shows", () => {
    expect(shareRules(null, "owner", false)).toMatchObject({ mayManage: false, disabled: true });
    const blocked = sharingState({ blocked: { reason: "spam" } });
    expect(shareRules(blocked, "owner", false).blocked).toBe(true);
    expect(shareRules(sharingState({ blocked: {} }), "owner", false).blocked).toBe(true);
  });
});

describe("the invite address", () => {
  it.each([
    ["  Ann@Example.COM ", "ann@example.com"],
    ["a@b.c", "a@b.c"],
    ["ann@example", null],
    ["ann example@x.org", null],
    ["@example.com", null],
    ["ann@@example.com", null],
    ["ann@example.", null],
    ["   ", null],
  ])("%j → %j", (typed, sent) => {
    expect(inviteAddress(typed)).toBe(sent);
  });
});

describe("addresses", () => {
  it.each([
    ["my-notes-2", true],
    ["Xy7Qp2", false],
    ["my_notes", false],
    [null, false],
  ])("a random address replaces %j: %s", (publishedId, offered) => {
    expect(offersRandomAddress(publishedId)).toBe(offered);
  });

  it("shows a link role of owner as editor", () => {
    expect(shownLinkRole("owner")).toBe("editor");
    expect(shownLinkRole("commenter")).toBe("commenter");
  });
});
