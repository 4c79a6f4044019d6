// "/signin": the e-mail and password form, then back to where the user came from.
import { useState, type FormEvent } from "react";
import { Mail } from "lucide-react";
import { mainSiteUrl } from "../../lib/sites";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import {
  AuthErrorBox,
  AuthFooterLinks,
  AuthHeading,
  AuthLocalNote,
  AuthSubmitButton,
  AuthTextField,
  PasswordField,
  TermsLine,
} from "./AuthFields";
import { AuthLayout, authBrandPoints } from "./AuthLayout";
import { canSubmitSignIn, crossLink, signInArguments, signInErrorText } from "./authForms";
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

  async function submit(event: FormEvent) {
    event.preventDefault();
    setBusy(true);
    setErrorText("");
    try {
      await login(...signInArguments({ email, password }));
      leave(); // busy stays on: the page is being left
    } catch (error) {
      setErrorText(signInErrorText(t, error));
      setBusy(false);
    }
  }

  return (
    <AuthLayout
      brandHeadline={
        <>
          {t("auth.signInHeadline1")}
          <br />
          {t("auth.signInHeadline2")}
        </>
      }
      brandPoints={authBrandPoints(t)}
    >
      <AuthHeading title={t("auth.signInTitle")} sub={t("auth.signInSub")} />
      <AuthLocalNote />
      <AuthErrorBox text={errorText} />
      <form onSubmit={(event) => void submit(event)} noValidate>
        <AuthTextField
          label={t("auth.email")}
          icon={Mail}
          type="email"
          id="email"
          name="email"
          placeholder="name@example.com"
          value={email}
          onChange={setEmail}
          autoComplete="email"
          autoFocus
          required
        />
        <PasswordField
          label={t("auth.password")}
          link={{ href: `${mainSiteUrl}/forgot-password`, text: t("auth.forgotPassword") }}
          id="password"
          name="password"
          value={password}
          onChange={setPassword}
          autoComplete="current-password"
        />
        <div className="h-2" />
        <AuthSubmitButton isLoading={busy} disabled={!canSubmitSignIn({ email, password }, busy)}>
          {busy ? t("auth.processing") : t("auth.signIn")}
        </AuthSubmitButton>
      </form>
      <AuthFooterLinks
        question={t("auth.noAccount")}
        linkText={t("auth.signUp")}
        href={crossLink("/signup", returnPath)}
      />
      <TermsLine
        prefix={t("auth.termsSignIn")}
        terms={t("auth.terms")}
        privacy={t("auth.privacy")}
      />
    </AuthLayout>
  );
}
