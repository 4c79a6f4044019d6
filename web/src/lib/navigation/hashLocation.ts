// The page keeps its current screen in the URL fragment: "#/path?query". Only the fragment
// ever changes, so the browser's back and forward buttons move between screens.

export interface HashLocation {
  pathname: string;
  search: string;
}

export function readHashLocation(hash: string = window.location.hash): HashLocation {
  const fragment = hash.replace(/^#/, "") || "/";
  const [path = "", query = ""] = fragment.split("?");
  return { pathname: path || "/", search: query ? `?${query}` : "" };
}

/** A target the router may go to: an in-page path, never another origin or a backslash trick. */
export function safeRoutePath(target: unknown): string {
  if (typeof target !== "string") return "/";
  if (!target.startsWith("/") || target.startsWith("//") || target.includes("\\")) return "/";
  return target;
}

export interface NavigateOptions {
  replace?: boolean;
}

export function navigateTo(target: unknown, { replace = false }: NavigateOptions = {}): void {
  const fragment = `#${safeRoutePath(target)}`;
  if (replace) {
    window.history.replaceState(window.history.state, "", fragment);
    // Replacing an entry fires no event of its own, and the screens must read the location anew.
    window.dispatchEvent(new HashChangeEvent("hashchange"));
  } else if (window.location.hash !== fragment) {
    window.location.hash = fragment;
  }
}
