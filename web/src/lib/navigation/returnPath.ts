// Checks that keep a sign-in return path inside the page: whatever arrives in a "redirect"
// query, the page only ever navigates to one of its own paths.

// Resolving against an origin that can never be reached tells whether a text stays same-origin;
// nothing is ever loaded from it.
const PLACEHOLDER_ORIGIN = "https://return-path.invalid";

export function hasControlOrSpace(text: string): boolean {
  for (const char of text) {
    const code = char.codePointAt(0) as number;
    if (code <= 32 || code === 127 || /\p{White_Space}/u.test(char)) return true;
  }
  return false;
}

export function hasDotSegment(text: string): boolean {
  const path = text.split(/[?#]/, 1)[0] as string;
  return path
    .split("/")
    .flatMap((piece) => piece.split("\\"))
    .map((piece) => piece.replace(/%2e/gi, "."))
    .some((piece) => piece === "." || piece === "..");
}

function resolve(path: string): URL | null {
  try {
    return new URL(path, PLACEHOLDER_ORIGIN);
  } catch {
    return null;
  }
}

function isRootedPath(text: string): boolean {
  return text.startsWith("/") && !text.startsWith("//") && !text.includes("\\");
}

export function isSafeInternalPath(path: unknown): path is string {
  if (typeof path !== "string" || !isRootedPath(path) || hasControlOrSpace(path)) return false;
  const url = resolve(path);
  return url !== null && url.origin === PLACEHOLDER_ORIGIN && isRootedPath(url.pathname);
}

export function safePath(path: unknown): string {
  return isSafeInternalPath(path) ? path : "/";
}

/** The in-page path a `redirect` query value (as the query parser gave it) may lead to. */
export function sanitizeRedirect(raw: string | null | undefined): string {
  if (!raw) return "/";
  let decoded: string;
  try {
    decoded = decodeURIComponent(raw);
  } catch {
    return "/";
  }
  if (hasControlOrSpace(decoded) || decoded.includes("\\")) return "/";
  if (hasDotSegment(decoded) || hasDotSegment(raw) || !isRootedPath(decoded)) return "/";
  const url = resolve(decoded);
  if (url === null || url.origin !== PLACEHOLDER_ORIGIN) return "/";
  return safePath(url.pathname + url.search + url.hash);
}

export function signInPath(returnTo?: string): string {
  if (!returnTo || returnTo === "/") return "/signin";
  return `/signin?redirect=${encodeURIComponent(returnTo)}`;
}
