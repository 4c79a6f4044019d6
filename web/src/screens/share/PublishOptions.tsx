// The published page's options: its own address, a random one again, the badge, a password.
// Which of them the owner's plan includes comes with the sharing state.
import { useId, useState, type InputHTMLAttributes } from "react";
import { Lock } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";
import { offersRandomAddress, plansLink, type ShareRules, type SharingState } from "./shareState";
import type { RunChange } from "./useSharing";

export const PASSWORD_MIN = 4;
export const PASSWORD_MAX = 128;
const ADDRESS_MAX = 32;

interface PublishOptionsProps {
  state: SharingState;
  rules: ShareRules;
  busy: boolean;
  run: RunChange;
}

export function PublishOptions({ state, rules, busy, run }: PublishOptionsProps) {
  const { t } = useI18n();
  const [address, setAddress] = useState("");
  const [password, setPassword] = useState("");
  const plan = state.ownerPlan;
  const { disabled } = rules;
  const settings = (body: Record<string, unknown>, toast: string) =>
    run({ action: "publish-settings", method: "PATCH", body, toast });

  async function saveAddress() {
    const slug = address.trim().toLowerCase();
    if (!slug) return;
    if (await settings({ slug }, t("publishOptions.addressSaved"))) setAddress("");
  }

  async function savePassword() {
    // Sent as typed: blanks may be part of a password.
    if (await settings({ password }, t("publishOptions.passwordSet"))) setPassword("");
  }

  const { hideBadge, hasPassword } = state.publishSettings;
  return (
    <div className="mt-4 rounded-[12px] border border-line p-4">
      <h4 className="mb-3 flex items-center gap-2 text-[13px] font-semibold text-ink">
        {t("publishOptions.title")}
        {rules.locked ? (
          <span className="inline-flex items-center gap-1 rounded-full bg-warm px-2 py-0.5 text-[11px] font-semibold text-mid">
            <Lock size={11} aria-hidden="true" />
            {t("plan.tier.pro")}
          </span>
        ) : null}
      </h4>

      <OptionForm
        label={t("publishOptions.address")}
        prefix="/p/"
        hint={t("publishOptions.addressHint")}
        submitText={t("publishOptions.save")}
        canSubmit={!disabled && plan.customSlug === true && address.trim() !== ""}
        onSubmit={() => void saveAddress()}
        value={address}
        maxLength={ADDRESS_MAX}
        autoComplete="off"
        autoCapitalize="none"
        spellCheck={false}
        placeholder={t("publishOptions.addressPlaceholder")}
        disabled={disabled || !plan.customSlug}
        onChange={(event) => setAddress(event.target.value)}
      />
      {offersRandomAddress(state.publishedId) && rules.mayManage ? (
        <button
          type="button"
          disabled={busy}
          onClick={() => void settings({ slug: null }, t("publishOptions.addressSaved"))}
          className={`${buttonStyles.ghost} mt-1 -ml-2.5`}
        >
          {t("publishOptions.randomAddress")}
        </button>
      ) : null}

      <label className="mt-3 flex items-center gap-2 text-[13px] text-ink">
        <input
          type="checkbox"
          checked={hideBadge}
          // A badge hidden under an earlier plan can always be shown again.
          disabled={disabled || (!plan.removeBadge && !hideBadge)}
          onChange={(event) =>
            void settings({ hideBadge: event.target.checked }, t("publishOptions.saved"))
          }
          className="h-4 w-4 accent-brand"
        />
        {t("publishOptions.hideBadge")}
      </label>

      {hasPassword ? (
        <div className="mt-3 flex items-center justify-between gap-3">
          <p className="flex items-center gap-1.5 text-[13px] text-ink">
            <Lock size={14} aria-hidden="true" />
            {t("publishOptions.passwordOn")}
          </p>
          {rules.mayManage ? (
            <button
              type="button"
              disabled={busy}
              onClick={() => void settings({ password: null }, t("publishOptions.passwordRemoved"))}
              className={buttonStyles.ghost}
            >
              {t("publishOptions.removePassword")}
            </button>
          ) : null}
        </div>
      ) : (
        <OptionForm
          className="mt-3"
          label={t("publishOptions.password")}
          submitText={t("publishOptions.setPassword")}
          canSubmit={!disabled && plan.passwordPublish === true && password.length >= PASSWORD_MIN}
          onSubmit={() => void savePassword()}
          type="password"
          value={password}
          minLength={PASSWORD_MIN}
          maxLength={PASSWORD_MAX}
          autoComplete="new-password"
          placeholder={t("publishOptions.passwordPlaceholder")}
          disabled={disabled || !plan.passwordPublish}
          onChange={(event) => setPassword(event.target.value)}
        />
      )}

      {rules.locked ? (
        <p className="mt-3 text-[12px] text-muted">
          {rules.isOwner ? (
            <>
              {t("publishOptions.lockedOwner")}{" "}
              <AppLink href={plansLink} className="font-semibold text-brand-fg hover:underline">
                {t("plan.seePlans")}
              </AppLink>
            </>
          ) : (
            t("publishOptions.lockedOther")
          )}
        </p>
      ) : null}
    </div>
  );
}

interface OptionFormProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "onSubmit"> {
  label: string;
  /** Fixed text before the field. */
  prefix?: string;
  hint?: string;
  submitText: string;
  canSubmit: boolean;
  onSubmit(): void;
}

/** One labelled field with its button, sent with the button or Enter. */
function OptionForm({
  label,
  prefix,
  hint,
  submitText,
  canSubmit,
  onSubmit,
  className = "",
  ...field
}: OptionFormProps) {
  const id = useId();
  return (
    <form
      className={className}
      onSubmit={(event) => {
        event.preventDefault();
        if (canSubmit) onSubmit();
      }}
    >
      <label className="mb-1 block text-[12px] font-medium text-mid" htmlFor={id}>
        {label}
      </label>
      <div className="flex items-center gap-2">
        {prefix ? <span className="text-[13px] text-muted">{prefix}</span> : null}
        <input
          id={id}
          {...field}
          className={`${inputStyle} h-9 min-w-0 flex-1 disabled:opacity-60`}
        />
        <button type="submit" disabled={!canSubmit} className={buttonStyles.secondary}>
          {submitText}
        </button>
      </div>
      {hint ? <p className="mt-1 text-[12px] text-muted">{hint}</p> : null}
    </form>
  );
}
