// What the two account pages share around their fields: the frame with its brand column, the
// heading, the note that signing in is optional, the error box, the form, the link to the other
// page, "Back to Docs" and the terms.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useInitialFocus } from "../../hooks/useInitialFocus";
import { useI18n } from "../../providers/LocaleProvider";
import {
  AuthErrorBox,
  AuthFooterLinks,
  AuthHeading,
  AuthLocalNote,
  AuthSubmitButton,
  TermsLine,
} from "./AuthFields";
import { AuthLayout, authBrandPoints } from "./AuthLayout";
import type { FailureFocus } from "./authForms";

// The keys of each page's own texts.
const PAGE_TEXTS = {
  signIn: {
    headline: ["auth.signInHeadline1", "auth.signInHeadline2"],
    title: "auth.signInTitle",
    sub: "auth.signInSub",
    submit: "auth.signIn",
    question: "auth.noAccount",
    otherPage: "auth.signUp",
    terms: "auth.termsSignIn",
  },
  signUp: {
    headline: ["auth.signUpHeadline1", "auth.signUpHeadline2"],
    title: "auth.signUpTitle",
    sub: "auth.signUpSub",
    submit: "auth.signUp",
    question: "auth.haveAccount",
    otherPage: "auth.signIn",
    terms: "auth.termsSignUp",
  },
} as const;

export function AuthPage({
  page,
  errorText,
  busy,
  canSubmit,
  onSubmit,
  otherPageHref,
  children,
}: {
  page: keyof typeof PAGE_TEXTS;
  errorText: string;
  busy: boolean;
  canSubmit: boolean;
  /** Resolves with where the focus goes when the submit failed, nothing when the page is left. */
  onSubmit(): Promise<FailureFocus | undefined>;
  otherPageHref: string;
  children: ReactNode;
}) {
  const { t } = useI18n();
  const texts = PAGE_TEXTS[page];
  const submitButton = useRef<HTMLButtonElement>(null);
  const form = useRef<HTMLFormElement>(null);
  useInitialFocus(form);
  // The button pressed is disabled while the form is sent, which drops the focus to the page's
  // body; after a failure it goes back into the form, once the button is enabled again.
  const [refocus, setRefocus] = useState<{ target: FailureFocus } | null>(null);
  useEffect(() => {
    if (refocus === null) return;
    if (refocus.target === "submit") {
      submitButton.current?.focus();
      return;
    }
    const field = document.getElementById(refocus.target);
    if (field instanceof HTMLInputElement) {
      field.focus();
      field.select();
    }
  }, [refocus]);
  const submit = (event: FormEvent) => {
    // The page sends the form itself; the browser's own checks would stop an e-mail of blanks.
    event.preventDefault();
    void onSubmit().then((target) => {
      if (target !== undefined) setRefocus({ target });
    });
  };
  return (
    <AuthLayout
      brandHeadline={
        <>
          {t(texts.headline[0])}
          <br />
          {t(texts.headline[1])}
        </>
      }
      brandPoints={authBrandPoints(t)}
    >
      <AuthHeading title={t(texts.title)} sub={t(texts.sub)} />
      <AuthLocalNote />
      <AuthErrorBox text={errorText} />
      <form ref={form} onSubmit={submit} noValidate>
        {children}
        <div className="h-2" />
        <AuthSubmitButton ref={submitButton} isLoading={busy} disabled={!canSubmit}>
          {busy ? t("auth.processing") : t(texts.submit)}
        </AuthSubmitButton>
      </form>
      <AuthFooterLinks
        question={t(texts.question)}
        linkText={t(texts.otherPage)}
        href={otherPageHref}
      />
      <TermsLine prefix={t(texts.terms)} terms={t("auth.terms")} privacy={t("auth.privacy")} />
    </AuthLayout>
  );
}
