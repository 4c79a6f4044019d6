// Where an account page leaves for: the sanitized "redirect" query, and the replace-navigation
// there once someone is signed in (the account page never stays in the back history).
import { useCallback, useEffect, useMemo, useRef } from "react";
import { safePath, sanitizeRedirect } from "../../lib/navigation/returnPath";
import { useAuth } from "../../providers/AuthProvider";
import { useNavigator, useQueryParams } from "../../providers/HashLocationProvider";

export function useReturnPath(): { returnPath: string; leave(): void } {
  const query = useQueryParams();
  const navigator = useNavigator();
  const returnPath = useMemo(() => sanitizeRedirect(query.get("redirect")), [query]);
  // A sign-in that ends after the user walked away from the page (back to a document, say)
  // leaves them where they are: only a page still shown moves anyone.
  const shown = useRef(false);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const leave = useCallback(() => {
    if (shown.current) navigator.replace(safePath(returnPath));
  }, [navigator, returnPath]);
  return { returnPath, leave };
}

/** Leaves as soon as the session is signed in (also on arrival), unless `hold` is set. */
export function useLeaveWhenSignedIn(leave: () => void, hold = false): void {
  const { status } = useAuth();
  useEffect(() => {
    if (status === "authenticated" && !hold) leave();
  }, [status, hold, leave]);
}
