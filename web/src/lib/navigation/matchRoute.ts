// Matches a route pattern such as "/d/:id" against a pathname.

export type RouteParams = Record<string, string>;

function pieces(path: string): string[] {
  return path.split("/").filter((piece) => piece !== "");
}

/** The pattern's parameters, or null when the path does not match (or a parameter is garbled). */
export function matchRoute(pattern: string, pathname: string): RouteParams | null {
  const want = pieces(pattern);
  const have = pieces(pathname);
  if (want.length !== have.length) return null;
  const params: RouteParams = Object.create(null) as RouteParams;
  for (let i = 0; i < want.length; i++) {
    const expected = want[i] as string;
    const actual = have[i] as string;
    if (expected.startsWith(":")) {
      try {
        params[expected.slice(1)] = decodeURIComponent(actual);
      } catch {
        return null;
      }
    } else if (expected !== actual) {
      return null;
    }
  }
  return params;
}
