// "/signin": the e-mail and password form, then back to where the user came from.
import { useState } from "react";
import { mainSiteUrl } from "../../lib/sites";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { EmailField, PasswordField } from "./AuthFields";
import { AuthPage } from "./AuthPage";
import {
  canSubmitSignIn,
  crossLink,
  signInArguments,
  signInErrorText,
  signInFailureFocus,
} from "./authForms";
import { useLeaveWhenSignedIn, useReturnPath } from "./useReturnPath";

export function SignInPage() {
  const { t } = useI18n();
  const { login } = useAuth();
  const { returnPath, leave } = useReturnPath();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState("");
  useLeaveWhenSignedIn(leave);

  async function submit() {
    setBusy(true);
    setErrorText("");
    try {
      await login(...signInArguments({ email, password }));
      leave(); // busy stays on: the page is being left
      return undefined;
    } catch (error) {
      setErrorText(signInErrorText(t, error));
      setBusy(false);
      return signInFailureFocus(error);
    }
  }

  return (
    <AuthPage
      page="signIn"
      errorText={errorText}
      busy={busy}
      canSubmit={canSubmitSignIn({ email, password }, busy)}
      onSubmit={submit}
      otherPageHref={crossLink("/signup", returnPath)}
    >
      <EmailField value={email} onChange={setEmail} autoFocus />
      <PasswordField
        label={t("auth.password")}
        link={{ href: `${mainSiteUrl}/forgot-password`, text: t("auth.forgotPassword") }}
        id="password"
        name="password"
        value={password}
        onChange={setPassword}
        autoComplete="current-password"
      />
    </AuthPage>
  );
}
