// The pieces of the two account forms: heading, notes, fields, the submit button and the terms.
import { useId, useState, type ReactNode, type Ref } from "react";
import { ArrowRight, Eye, EyeOff, Lock, LoaderCircle, Mail, type LucideIcon } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { mainSiteUrl } from "../../lib/sites";
import { useI18n } from "../../providers/LocaleProvider";

export function AuthHeading({ title, sub }: { title: string; sub?: string }) {
  return (
    <div className="mb-5">
      <h1 className="font-serif-display text-[32px] leading-tight text-ink">{title}</h1>
      {sub ? <p className="mt-2 text-[14.5px] text-body">{sub}</p> : null}
    </div>
  );
}

/** Signing in is optional: said the same way on both pages. */
export function AuthLocalNote() {
  const { t } = useI18n();
  return (
    <p className="mb-5 rounded-xl border border-line bg-cream px-4 py-3 text-[13px] leading-relaxed text-body">
      {t("desktop.auth.localNote")}
    </p>
  );
}

export function AuthErrorBox({ text }: { text: string }) {
  if (text === "") return null;
  return (
    <div
      role="alert"
      className="mb-5 rounded-xl border border-red-200 bg-red-50 px-4 py-3 text-[13.5px] text-red-700 dark:border-red-900/60 dark:bg-red-950/40 dark:text-red-300"
    >
      {text}
    </div>
  );
}

interface FieldProps {
  label: string;
  link?: { href: string; text: string };
  id: string;
  name: string;
  placeholder?: string;
  value: string;
  onChange(value: string): void;
  autoComplete?: string;
  hint?: string | null;
  hintErr?: boolean;
  hintOk?: boolean;
}

export interface AuthTextFieldProps extends FieldProps {
  icon?: LucideIcon;
  type?: string;
  autoFocus?: boolean;
  required?: boolean;
  maxLength?: number;
  /** Drawn at the input's right end (the password toggle). */
  trailing?: ReactNode;
}

function hintColour({ hintErr, hintOk }: FieldProps): string {
  if (hintErr) return "text-red-600 dark:text-red-400";
  if (hintOk) return "text-green-700 dark:text-green-400";
  return "text-muted";
}

export function AuthTextField(props: AuthTextFieldProps) {
  const { label, link, icon: Icon, id, hint, trailing } = props;
  const hintId = useId();
  return (
    <div className="mb-4">
      <div className="mb-1.5 flex items-baseline justify-between gap-3">
        <label htmlFor={id} className="text-[13px] font-medium text-mid">
          {label}
        </label>
        {link ? (
          <AppLink
            href={link.href}
            target="_blank"
            rel="noopener noreferrer"
            className="text-[12.5px] font-medium text-brand-fg hover:underline"
          >
            {link.text}
          </AppLink>
        ) : null}
      </div>
      <div className="relative">
        {Icon ? (
          <Icon
            size={17}
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-3.5 -translate-y-1/2 text-subtle"
          />
        ) : null}
        <input
          id={id}
          name={props.name}
          type={props.type ?? "text"}
          placeholder={props.placeholder}
          value={props.value}
          onChange={(event) => props.onChange(event.target.value)}
          autoComplete={props.autoComplete}
          data-autofocus={props.autoFocus ? "" : undefined}
          required={props.required}
          maxLength={props.maxLength}
          aria-invalid={props.hintErr ? true : undefined}
          aria-describedby={hint ? hintId : undefined}
          className={`h-[46px] w-full rounded-xl border border-field bg-surface text-[14.5px] text-ink placeholder:text-subtle focus:border-brand-fg focus:ring-4 focus:ring-brand-fg/15 focus:outline-none ${
            Icon ? "pl-10" : "pl-3.5"
          } ${trailing ? "pr-11" : "pr-3.5"}`}
        />
        {trailing}
      </div>
      {hint ? (
        <p id={hintId} className={`mt-1.5 text-[12.5px] ${hintColour(props)}`}>
          {hint}
        </p>
      ) : null}
    </div>
  );
}

/** The e-mail field, the same on both pages. */
export function EmailField({
  value,
  onChange,
  autoFocus,
}: {
  value: string;
  onChange(value: string): void;
  autoFocus?: boolean;
}) {
  const { t } = useI18n();
  return (
    <AuthTextField
      label={t("auth.email")}
      icon={Mail}
      type="email"
      id="email"
      name="email"
      placeholder="name@example.com"
      value={value}
      onChange={onChange}
      autoComplete="email"
      autoFocus={autoFocus}
      required
    />
  );
}

export function PasswordField(props: FieldProps) {
  const { t } = useI18n();
  // Hidden on every visit: the component is new each time a page mounts.
  const [shown, setShown] = useState(false);
  const label = shown ? t("auth.hidePassword") : t("auth.showPassword");
  const Toggle = shown ? EyeOff : Eye;
  return (
    <AuthTextField
      {...props}
      icon={Lock}
      type={shown ? "text" : "password"}
      placeholder={props.placeholder ?? "••••••••"}
      trailing={
        <button
          type="button"
          aria-label={label}
          title={label}
          onClick={() => setShown((value) => !value)}
          className="absolute top-1/2 right-2 inline-flex h-8 w-8 -translate-y-1/2 items-center justify-center rounded-lg text-subtle hover:bg-warm hover:text-mid"
        >
          <Toggle size={17} aria-hidden="true" />
        </button>
      }
    />
  );
}

export function AuthSubmitButton({
  ref,
  isLoading,
  disabled,
  children,
}: {
  ref?: Ref<HTMLButtonElement>;
  isLoading: boolean;
  disabled: boolean;
  children: ReactNode;
}) {
  return (
    <button
      ref={ref}
      type="submit"
      disabled={disabled}
      className="inline-flex h-12 w-full items-center justify-center gap-2 rounded-full bg-brand text-[15px] font-semibold text-on-brand transition-colors hover:bg-brand-hover disabled:cursor-not-allowed disabled:opacity-50"
    >
      {isLoading ? <LoaderCircle size={17} aria-hidden="true" className="animate-spin" /> : null}
      {children}
      {isLoading ? null : <ArrowRight size={17} aria-hidden="true" />}
    </button>
  );
}

export function TermsLine({
  prefix,
  terms,
  privacy,
}: {
  prefix: string;
  terms: string;
  privacy: string;
}) {
  const { locale } = useI18n();
  const link = "font-medium text-mid underline-offset-2 hover:underline";
  return (
    <p className="mt-8 text-center text-[12px] text-muted">
      {prefix}{" "}
      <AppLink
        href={`${mainSiteUrl}/${locale}/tos`}
        target="_blank"
        rel="noopener noreferrer"
        className={link}
      >
        {terms}
      </AppLink>
      {" · "}
      <AppLink
        href={`${mainSiteUrl}/${locale}/pp`}
        target="_blank"
        rel="noopener noreferrer"
        className={link}
      >
        {privacy}
      </AppLink>
    </p>
  );
}

/** "Don't have an account? Sign up" and "Back to Docs", under the form. */
export function AuthFooterLinks({
  question,
  linkText,
  href,
}: {
  question: string;
  linkText: string;
  href: string;
}) {
  const { t } = useI18n();
  return (
    <>
      <p className="mt-6 text-center text-[13.5px] text-body">
        {question}{" "}
        <AppLink href={href} className="font-semibold text-brand-fg hover:underline">
          {linkText}
        </AppLink>
      </p>
      <p className="mt-3 text-center">
        <AppLink href="/" className="text-[13px] text-muted hover:text-mid hover:underline">
          {t("auth.backToDocs")}
        </AppLink>
      </p>
    </>
  );
}
