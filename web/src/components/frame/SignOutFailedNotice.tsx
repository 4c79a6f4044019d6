// What the page says when a sign-out could not be carried out on this computer (its key store
// kept the session): an error toast, once for each such sign-out; the session stays as it was.
import { useEffect, useRef } from "react";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";

export function SignOutFailedNotice() {
  const { t } = useI18n();
  const toast = useToast();
  const { signOutFailures } = useAuth();
  const told = useRef(signOutFailures);
  useEffect(() => {
    if (signOutFailures === told.current) return;
    told.current = signOutFailures;
    toast(t("account.signOutFailed"), "error");
  }, [signOutFailures, toast, t]);
  return null;
}
