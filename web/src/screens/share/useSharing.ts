// Loads a document's sharing state and runs the changes to it: every change is answered with the
// whole state, which replaces what the dialog shows.
import { useCallback, useEffect, useRef, useState } from "react";
import { documentApiPath } from "../../lib/api/documentPaths";
import type { CallOptions } from "../../lib/api/documentRouting";
import { errorMessage } from "../../lib/api/errorMessages";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import { changeOf, type SharingChange, type SharingState } from "./shareState";

export interface ChangeRequest extends CallOptions {
  /** The document's action: "shares", "link", "publish", … */
  action: string;
  /** The ids below the action ("shares", memberId). */
  below?: readonly string[];
  /** The text of the success toast, if any. */
  toast?: string;
  /** Takes the error text instead of an error toast. */
  onError?: (message: string) => void;
}

export type RunChange = (request: ChangeRequest) => Promise<boolean>;

export function useSharing(documentId: string, onChanged: (change: SharingChange) => void) {
  const { t } = useI18n();
  const toast = useToast();
  const { api } = useAuth();
  const [state, setState] = useState<SharingState | null>(null);
  // The failure is kept rather than its text, which is written in the language of the moment.
  const [loadFailure, setLoadFailure] = useState<{ error: unknown } | null>(null);
  const [busy, setBusy] = useState(false);
  const changed = useRef(onChanged);
  changed.current = onChanged;

  useEffect(() => {
    let open = true;
    api<SharingState>(documentApiPath(documentId, "shares")).then(
      (answer) => {
        if (open) setState(answer);
      },
      (error: unknown) => {
        if (open) setLoadFailure({ error });
      },
    );
    return () => {
      open = false;
    };
  }, [api, documentId]);

  const run = useCallback<RunChange>(
    async ({ action, below = [], toast: success, onError, ...options }) => {
      setBusy(true);
      try {
        // A change that lands after the dialog closed still happened: the page hears of it.
        const answer = await api<SharingState>(
          documentApiPath(documentId, action, ...below),
          options,
        );
        setState(answer);
        changed.current(changeOf(answer));
        if (success) toast(success);
        return true;
      } catch (error) {
        const message = errorMessage(t, error);
        if (onError) onError(message);
        else toast(message, "error");
        return false;
      } finally {
        setBusy(false);
      }
    },
    [api, documentId, t, toast],
  );

  const loadError = loadFailure ? errorMessage(t, loadFailure.error) : null;
  return { state, loadError, busy, run };
}
