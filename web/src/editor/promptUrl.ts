// The address typed into the link or image prompt, made into the address that is stored.
import type { PromptKind } from "./promptRequest";
import { safeImageSrc, SCHEME } from "./safeAddresses";

const LINK_PROTOCOLS = ["http:", "https:", "mailto:"];
const IMAGE_PROTOCOLS = ["http:", "https:"];

/**
 * The normalized address, or null when it is not one the kind allows: without a scheme
 * "https://" goes in front; it must parse as an absolute http or https address (for a link also
 * mailto); blanks and other unsafe characters come back percent-encoded. An http image comes
 * back as https, the only way the page loads images.
 */
export function normalizePromptUrl(value: string, kind: PromptKind): string | null {
  const trimmed = value.trim();
  if (trimmed === "") return null;
  const address = SCHEME.test(trimmed) ? trimmed : `https://${trimmed}`;
  let parsed: URL;
  try {
    parsed = new URL(address);
  } catch {
    return null;
  }
  const allowed = kind === "link" ? LINK_PROTOCOLS : IMAGE_PROTOCOLS;
  if (!allowed.includes(parsed.protocol)) return null;
  return kind === "image" ? safeImageSrc(parsed.href) : parsed.href;
}
