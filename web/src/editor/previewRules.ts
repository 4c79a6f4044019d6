// The values a read-only preview of stored content accepts. A version may come from another
// user or an older program, so nothing in it is trusted: addresses are taken only in their safe
// forms, and colours, fonts and sizes only as the editor itself offers them (its toolbar's lists,
// through the same rule table the editor's own attributes follow); anything else is left out.
import { attributeRule } from "./attributeRules";
import { safeImageSrc } from "./safeAddresses";

const LINK = /^(?:https?|mailto):/i;

/** A web or mail address, blanks around it trimmed; null for any other scheme or form. */
export function previewLinkHref(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const href = value.trim();
  return LINK.test(href) ? href : null;
}

export const previewImageSrc = safeImageSrc;

const ruled =
  (type: string, name: string) =>
  (value: unknown): string | null => {
    const checked = attributeRule(type, name)?.(value);
    return typeof checked === "string" ? checked : null;
  };

export const previewTextColor = ruled("textStyle", "color");
export const previewFont = ruled("textStyle", "fontFamily");
export const previewSize = ruled("textStyle", "fontSize");
export const previewHighlight = ruled("highlight", "color");
