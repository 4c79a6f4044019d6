// The values a read-only preview of stored content accepts. A version may come from another
// user or an older program, so nothing in it is trusted: addresses, colours, fonts and sizes are
// taken only in these forms, and anything else is left out.
import { safeImageSrc } from "./safeAddresses";

const LINK = /^(?:https?|mailto):/i;
const COLOUR = /^(#[0-9a-f]{3,8}|rgba?\([\d\s.,%]+\)|[a-z]{3,20})$/i;
const FONT = /^[\w\s"',-]{1,80}$/;
const SIZE = /^\d{1,3}(\.\d+)?(px|pt|em|rem|%)$/;

function matching(value: unknown, pattern: RegExp): string | null {
  return typeof value === "string" && pattern.test(value) ? value : null;
}

/** A web or mail address, blanks around it trimmed; null for any other scheme or form. */
export function previewLinkHref(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const href = value.trim();
  return LINK.test(href) ? href : null;
}

export const previewImageSrc = safeImageSrc;

export const previewColour = (value: unknown) => matching(value, COLOUR);
export const previewFont = (value: unknown) => matching(value, FONT);
export const previewSize = (value: unknown) => matching(value, SIZE);
