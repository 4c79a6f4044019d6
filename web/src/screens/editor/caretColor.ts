// The caret colour and name other people see for this page's user.
import { displayName, type Person } from "../../lib/people/displayName";
import type { Translate } from "../../lib/i18n/translate";
import type { CollaborationUser } from "../../editor/buildEditorExtensions";

export const ANONYMOUS_CARET_COLOR = "#737370";

export const CARET_PALETTE = [
  "#2563eb",
  "#db2777",
  "#047857",
  "#b45309",
  "#7c3aed",
  "#0e7490",
  "#dc2626",
  "#6158e8",
] as const;

/** A palette colour chosen by a 31-multiplier hash of the id's code units. */
export function caretColorFor(id: string): string {
  let hash = 0;
  for (let i = 0; i < id.length; i++) hash = (hash * 31 + id.charCodeAt(i)) | 0;
  return CARET_PALETTE[Math.abs(hash) % CARET_PALETTE.length]!;
}

export function collaborationUserFor(me: Person | null, t: Translate): CollaborationUser {
  if (!me) return { name: t("editor.anonymous"), color: ANONYMOUS_CARET_COLOR };
  return { name: displayName(me, t("common.unnamed")), color: caretColorFor(String(me.id ?? "")) };
}
