// A call that a panel runs while its controls wait for it: busy until it ends, and a failure
// shown as an error toast with the localized message.
import { useCallback, useState } from "react";
import { errorMessage } from "../lib/api/errorMessages";
import { useI18n } from "../providers/LocaleProvider";
import { useToast } from "../providers/ToastProvider";

export interface BusyCall {
  busy: boolean;
  /** Runs `call`; answers whether it worked. */
  run(call: () => Promise<unknown>): Promise<boolean>;
}

export function useBusyCall(): BusyCall {
  const { t } = useI18n();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async (call: () => Promise<unknown>) => {
      setBusy(true);
      try {
        await call();
        return true;
      } catch (error) {
        toast(errorMessage(t, error), "error");
        return false;
      } finally {
        setBusy(false);
      }
    },
    [t, toast],
  );
  return { busy, run };
}
