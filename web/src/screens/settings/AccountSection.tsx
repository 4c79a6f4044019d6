// Who is signed in, with signing out; or the offer to sign in.
import { LogOut } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles } from "../../components/ui/controlStyles";
import { signInPath } from "../../lib/navigation/returnPath";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";

export function AccountSection({ onLeave }: { onLeave(): void }) {
  const { t } = useI18n();
  const { status, me, signOut } = useAuth();
  const signedIn = status === "authenticated" && me !== null;
  return (
    <>
      <div className="flex items-center gap-3 rounded-[10px] border border-line p-3.5">
        {signedIn ? (
          <>
            <span className="min-w-0 flex-1 truncate text-[13px] text-ink">{me.email}</span>
            <button type="button" className={buttonStyles.secondary} onClick={() => void signOut()}>
              <LogOut size={15} aria-hidden="true" />
              {t("account.signOut")}
            </button>
          </>
        ) : (
          <>
            <span className="min-w-0 flex-1 text-[13px] text-body">
              {t("desktop.settings.signedOut")}
            </span>
            <AppLink href={signInPath("/")} onClick={onLeave} className={buttonStyles.primary}>
              {t("auth.signIn")}
            </AppLink>
          </>
        )}
      </div>
      <p className="mt-2 text-[12px] text-muted">{t("desktop.settings.signOutKeeps")}</p>
    </>
  );
}
