// Leaving an open document while the store has not taken all of its edits. The page's own
// navigation and the closing of the window first wait a little for the store (sending the edits
// at once); when it does not take them in that time, the user is asked, with the text that would
// be lost, and the page leaves only when told to, or by itself as soon as the edits are stored.
// The window also waits for the document's stored text (its snapshot) when it is behind.
// Signing out of the account an account document belongs to is a departure as well: its edits
// could not reach the account afterwards.
// Any other unload (a reload) gets the web view's own question (useUnsentChangesGuard).
import { useCallback, useEffect, useRef, useState } from "react";
import { closeWindow } from "../../bridge/commands";
import { documentRoute } from "../../lib/api/documentPaths";
import { isLocalId } from "../../lib/api/documentRouting";
import { useSignOutHold } from "../../providers/AuthProvider";
import { navigateTo, type HashLocation } from "../../lib/navigation/hashLocation";
import { useNavigationHold } from "../../providers/HashLocationProvider";
import type { DocumentSyncProvider } from "../../sync/DocumentSyncProvider";

/** How long leaving waits for the store to take the pending edits before it asks. */
export const LEAVE_WAIT_MS = 3_000;

/**
 * The window event by which the shell asks, before it closes the window, whether it may: a
 * listener that cancels it keeps the window open and closes it later itself.
 */
export const CLOSE_REQUEST_EVENT = "docs-desktop:close-request";

/** Where the user is going: another screen of the page, out by closing the window, or signing out. */
export type Departure = { to: string } | "window" | "signOut";

export interface LeaveQuestion {
  /** The text the unstored edits add, as typed; empty when they add none. */
  unsent: string;
  /** The question is whether to sign out, rather than to leave. */
  signOut: boolean;
}

export interface LeaveGuard {
  question: LeaveQuestion | null;
  stay(): void;
  leaveAnyway(): void;
}

/**
 * The document's stored text (its snapshot), for the window's close: whether the content has
 * changed since it was stored, and a save that resolves once its call is over.
 */
export interface ClosingSnapshot {
  hasUnsaved(): boolean;
  save(): Promise<void>;
}

export function useLeaveGuard(
  documentId: string,
  provider: DocumentSyncProvider,
  snapshot?: ClosingSnapshot,
): LeaveGuard {
  const [question, setQuestion] = useState<LeaveQuestion | null>(null);
  // The departure waited for or asked about (the latest wish wins), whether the question is
  // shown, and whether the page was let go to another screen.
  const state = useRef({ departure: null as Departure | null, asking: false, released: false });
  // The sign-out waiting for the answer: told true to go on, false to stay signed in.
  const signOutAnswer = useRef<((goOn: boolean) => void) | null>(null);
  const answerSignOut = useCallback((goOn: boolean) => {
    const answer = signOutAnswer.current;
    signOutAnswer.current = null;
    answer?.(goOn);
  }, []);

  const go = useCallback(() => {
    const { departure } = state.current;
    state.current.departure = null;
    state.current.asking = false;
    setQuestion(null);
    // A sign-out given up for another departure does not happen.
    answerSignOut(departure === "signOut");
    if (departure === null || departure === "signOut") return;
    if (departure === "window") {
      void closeWindow().catch(() => {});
      return;
    }
    state.current.released = true;
    navigateTo(departure.to, { replace: true });
  }, [answerSignOut]);

  const leave = useCallback(
    async (departure: Departure) => {
      const busy = state.current.departure !== null;
      state.current.departure = departure;
      if (busy) return;
      const stored = await withinLeaveWait(provider.settle());
      if (stored || !provider.hasPendingChanges) {
        // The window closes with its stored text current, saved while the page still runs: a
        // save begun as it unloads would wait for the store in a page that is gone (keys that
        // were still on their way, typed before the close, make edits then).
        if (state.current.departure === "window" && snapshot) {
          await withinLeaveWait(storeAll(provider, snapshot).then(() => true));
        }
        go();
        return;
      }
      state.current.asking = true;
      setQuestion({
        unsent: provider.unsentText(),
        signOut: state.current.departure === "signOut",
      });
    },
    [provider, go, snapshot],
  );

  const holdSignOut = useCallback((): Promise<boolean> | boolean => {
    if (isLocalId(documentId) || !provider.hasPendingChanges) return true;
    answerSignOut(false);
    const answered = new Promise<boolean>((resolve) => {
      signOutAnswer.current = resolve;
    });
    void leave("signOut");
    return answered;
  }, [documentId, provider, leave, answerSignOut]);
  useSignOutHold(holdSignOut);

  const hold = useCallback(
    (next: HashLocation) => {
      if (state.current.released || next.pathname === documentRoute(documentId)) return true;
      if (!provider.hasPendingChanges) return true;
      void leave({ to: next.pathname + next.search });
      return false;
    },
    [documentId, provider, leave],
  );
  useNavigationHold(hold);

  useEffect(() => {
    const onCloseRequest = (event: Event) => {
      if (!provider.hasPendingChanges && !snapshot?.hasUnsaved()) return;
      event.preventDefault();
      void leave("window");
    };
    window.addEventListener(CLOSE_REQUEST_EVENT, onCloseRequest);
    return () => window.removeEventListener(CLOSE_REQUEST_EVENT, onCloseRequest);
  }, [provider, leave, snapshot]);

  // While the question is shown the provider keeps trying; once it stores the edits there is
  // nothing left to lose, and the page goes where the user wanted to.
  const asking = question !== null;
  useEffect(() => {
    if (!asking) return;
    let live = true;
    void provider.whenStored().then(() => {
      if (live && state.current.asking) go();
    });
    return () => {
      live = false;
    };
  }, [asking, provider, go]);

  const stay = useCallback(() => {
    state.current.departure = null;
    state.current.asking = false;
    setQuestion(null);
    answerSignOut(false);
  }, [answerSignOut]);

  // A sign-out still waiting when the page goes away is not held back by it.
  useEffect(() => () => answerSignOut(true), [answerSignOut]);

  return { question, stay, leaveAnyway: go };
}

/** How many times closing goes round for edits made while it stores the text. */
const CLOSING_ROUNDS = 3;

/** Stores the edits and their text, again while more edits come meanwhile (a few times). */
async function storeAll(provider: DocumentSyncProvider, snapshot: ClosingSnapshot): Promise<void> {
  for (let round = 0; round < CLOSING_ROUNDS; round++) {
    if (provider.hasPendingChanges && !(await provider.settle())) return;
    if (!snapshot.hasUnsaved()) return;
    await snapshot.save();
  }
}

/** The settle's answer, or false when it takes longer than LEAVE_WAIT_MS. */
function withinLeaveWait(settled: Promise<boolean>): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), LEAVE_WAIT_MS);
  });
  return Promise.race([settled, late]).finally(() => clearTimeout(timer));
}
