// "/signup": creating an account, then back to where the user came from.
import { useState } from "react";
import { User } from "lucide-react";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { AuthTextField, EmailField, PasswordField } from "./AuthFields";
import { AuthPage } from "./AuthPage";
import {
  canSubmitSignUp,
  confirmHintKey,
  crossLink,
  passwordHintKey,
  signUpArguments,
  SIGN_UP_PROBLEM_FIELDS,
  signUpErrorText,
  signUpFailureFocus,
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

  async function submit() {
    setErrorText("");
    const problem = signUpProblem(form);
    if (problem !== null) {
      setErrorText(t(problem));
      return SIGN_UP_PROBLEM_FIELDS[problem];
    }
    setBusy(true);
    setSubmitting(true);
    try {
      await register(...signUpArguments(form));
      leave();
      return undefined;
    } catch (error) {
      setSubmitting(false);
      setErrorText(signUpErrorText(t, error));
      setBusy(false);
      return signUpFailureFocus(error);
    }
  }

  return (
    <AuthPage
      page="signUp"
      errorText={errorText}
      busy={busy}
      canSubmit={canSubmitSignUp(form, busy)}
      onSubmit={submit}
      otherPageHref={crossLink("/signin", returnPath)}
    >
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
      <EmailField value={form.email} onChange={field("email")} />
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
    </AuthPage>
  );
}
