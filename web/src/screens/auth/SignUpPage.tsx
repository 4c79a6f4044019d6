// "/signup": creating an account, then back to where the user came from.
import { useState, type FormEvent } from "react";
import { Mail, User } from "lucide-react";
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
import {
  canSubmitSignUp,
  confirmHintKey,
  crossLink,
  passwordHintKey,
  signUpArguments,
  signUpErrorText,
  signUpProblem,
  type SignUpForm,
} from "./authForms";
import { useLeaveWhenSignedIn, useReturnPath } from "./useReturnPath";

export function SignUpPage() {
  const { t } = useI18n();
  const { register } = useAuth();
  const { returnPath, leave } = useReturnPath();
  const [form, setForm] = useState<SignUpForm>({ name: "", email: "", password: "", confirm: "" });
  const [busy, setBusy] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [errorText, setErrorText] = useState("");
  useLeaveWhenSignedIn(leave, submitting);

  const field = (name: keyof SignUpForm) => (value: string) =>
    setForm((current) => ({ ...current, [name]: value }));
  const passwordHint = passwordHintKey(form.password);
  const confirmHint = confirmHintKey(form);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setErrorText("");
    const problem = signUpProblem(form);
    if (problem !== null) {
      setErrorText(t(problem));
      return;
    }
    setBusy(true);
    setSubmitting(true);
    try {
      await register(...signUpArguments(form));
      leave();
    } catch (error) {
      setSubmitting(false);
      setErrorText(signUpErrorText(t, error));
      setBusy(false);
    }
  }

  return (
    <AuthLayout
      brandHeadline={
        <>
          {t("auth.signUpHeadline1")}
          <br />
          {t("auth.signUpHeadline2")}
        </>
      }
      brandPoints={authBrandPoints(t)}
    >
      <AuthHeading title={t("auth.signUpTitle")} sub={t("auth.signUpSub")} />
      <AuthLocalNote />
      <AuthErrorBox text={errorText} />
      <form onSubmit={(event) => void submit(event)} noValidate>
        <AuthTextField
          label={t("auth.name")}
          icon={User}
          id="name"
          name="name"
          value={form.name}
          onChange={field("name")}
          autoComplete="name"
          autoFocus
          required
        />
        <AuthTextField
          label={t("auth.email")}
          icon={Mail}
          type="email"
          id="email"
          name="email"
          placeholder="name@example.com"
          value={form.email}
          onChange={field("email")}
          autoComplete="email"
          required
        />
        <PasswordField
          label={t("auth.password")}
          id="password"
          name="password"
          value={form.password}
          onChange={field("password")}
          autoComplete="new-password"
          hint={passwordHint && t(passwordHint)}
          hintErr={passwordHint !== null}
        />
        <PasswordField
          label={t("auth.confirmPassword")}
          id="confirmPassword"
          name="confirmPassword"
          value={form.confirm}
          onChange={field("confirm")}
          autoComplete="new-password"
          hint={confirmHint && t(confirmHint)}
          hintErr={confirmHint !== null}
        />
        <div className="h-2" />
        <AuthSubmitButton isLoading={busy} disabled={!canSubmitSignUp(form, busy)}>
          {busy ? t("auth.processing") : t("auth.signUp")}
        </AuthSubmitButton>
      </form>
      <AuthFooterLinks
        question={t("auth.haveAccount")}
        linkText={t("auth.signIn")}
        href={crossLink("/signin", returnPath)}
      />
      <TermsLine
        prefix={t("auth.termsSignUp")}
        terms={t("auth.terms")}
        privacy={t("auth.privacy")}
      />
    </AuthLayout>
  );
}
