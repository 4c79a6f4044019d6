// The sharing state the account service answers for a document, and everything the share dialog
// derives from it: who may change what, the collaborator cap, the plan lock, the addresses shown.
import { documentRoute } from "../../lib/api/documentPaths";
import type { Person } from "../../lib/people/displayName";
import { docsSiteUrl } from "../../lib/sites";

export const ROLES = ["editor", "commenter", "viewer"] as const;
export type Role = (typeof ROLES)[number];
export type LinkAccess = "restricted" | "link";

export interface SharePerson extends Person {
  id: string;
}

export interface ShareMember extends SharePerson {
  role: Role;
}

export interface OwnerPlan {
  maxCollaborators?: number;
  tier?: "free" | "pro" | "ultra" | string;
  customSlug?: boolean;
  removeBadge?: boolean;
  passwordPublish?: boolean;
}

export interface SharingState {
  members: ShareMember[];
  owner: SharePerson;
  linkAccess: LinkAccess;
  linkRole: Role | "owner";
  publishedId: string | null;
  canManage: boolean;
  ownerPlan: OwnerPlan;
  publishSettings: { hideBadge: boolean; hasPassword: boolean };
  blocked: { reason?: string } | null;
}

/** What the editor page merges into its document after every change (a plain record of it). */
export type SharingChange = {
  linkAccess: LinkAccess;
  linkRole: SharingState["linkRole"];
  publishedId: string | null;
  isPublished: boolean;
};

export function changeOf(state: SharingState): SharingChange {
  return {
    linkAccess: state.linkAccess,
    linkRole: state.linkRole,
    publishedId: state.publishedId,
    isPublished: Boolean(state.publishedId),
  };
}

/** Which note stands under a full list: none, the top tier's, the owner's (with plans), others'. */
export type FullNote = "max" | "owner" | "other" | null;

export interface ShareRules {
  mayManage: boolean;
  isOwner: boolean;
  cap: number;
  full: boolean;
  fullNote: FullNote;
  blocked: boolean;
  /** The owner's plan lacks at least one publishing option. */
  locked: boolean;
  /** Publishing options cannot be changed now. */
  disabled: boolean;
}

/** The rules of the dialog for the user's `role` in the document; `state` is null while loading. */
export function shareRules(state: SharingState | null, role: string, busy: boolean): ShareRules {
  const mayManage = state?.canManage === true;
  const isOwner = role === "owner";
  const plan = state?.ownerPlan ?? {};
  const cap = typeof plan.maxCollaborators === "number" ? plan.maxCollaborators : 0;
  const full = (state?.members.length ?? 0) >= cap;
  const fullNote: FullNote =
    !mayManage || !full ? null : plan.tier === "ultra" ? "max" : isOwner ? "owner" : "other";
  return {
    mayManage,
    isOwner,
    cap,
    full,
    fullNote,
    blocked: Boolean(state?.blocked),
    locked: !(plan.customSlug && plan.removeBadge && plan.passwordPublish),
    disabled: !mayManage || busy,
  };
}

/** The role the link-role list shows: the link never grants ownership, so "owner" reads Editor. */
export function shownLinkRole(role: SharingState["linkRole"]): Role {
  return role === "owner" ? "editor" : role;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The address an invite is sent to (trimmed, lower-cased), or null when it cannot be one. */
export function inviteAddress(typed: string): string | null {
  const email = typed.trim().toLowerCase();
  return EMAIL.test(email) ? email : null;
}

/** Whether the published address is one a random address could replace with a new name. */
export function offersRandomAddress(publishedId: string | null): boolean {
  return publishedId !== null && /^[a-z0-9-]+$/.test(publishedId);
}

export const documentLink = (id: string) => `${docsSiteUrl}${documentRoute(id)}`;
export const publishedLink = (publishedId: string) =>
  `${docsSiteUrl}/p/${encodeURIComponent(publishedId)}`;
export const plansLink = `${docsSiteUrl}/pricing`;
