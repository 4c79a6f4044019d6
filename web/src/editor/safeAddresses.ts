// The addresses content may carry: links to the web or to mail, images from the web. Whatever the
// source (typed, pasted, another page through the shared document, an old snapshot), a value is
// only ever shown or stored in one of these forms, so no script address or in-app path reaches
// the page.

export const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const LINK_SCHEME = /^(?:https?|mailto):/i;
const IMAGE_SCHEME = /^https?:/i;
const INSECURE_SCHEME = /^http:/i;

/**
 * The link address to use for a value: an http, https or mailto address unchanged; an address
 * typed without a scheme ("example.com") with "https://" in front, the way links are created
 * from typed addresses; null for anything else (other schemes, relative paths, blanks).
 */
export function safeLinkHref(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const href = value.trim();
  if (href === "") return null;
  if (SCHEME.test(href)) return LINK_SCHEME.test(href) ? href : null;
  if (/^[/\\#?.]/.test(href) || /\s/.test(href)) return null;
  return `https://${href}`;
}

/**
 * The image address to use for a value: an https address; an http address upgraded to https, as
 * browsers do for images on secure pages (the page's policy loads images over https only, so an
 * http image could never show); null for anything else.
 */
export function safeImageSrc(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const src = value.trim();
  if (!IMAGE_SCHEME.test(src)) return null;
  return INSECURE_SCHEME.test(src) ? `https:${src.slice("http:".length)}` : src;
}
