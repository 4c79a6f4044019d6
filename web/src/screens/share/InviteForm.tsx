// Adding a person by e-mail with a role. The address is checked here only for its shape; the
// account service decides whether it can be invited.
import { useRef, useState } from "react";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";
import { RoleSelect } from "./RoleSelect";
import { inviteAddress, type Role } from "./shareState";
import type { RunChange } from "./useSharing";

export function InviteForm({ busy, run }: { busy: boolean; run: RunChange }) {
  const { t } = useI18n();
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<Role>("editor");
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);

  async function submit() {
    const address = inviteAddress(email);
    if (address === null) {
      setError(t("share.checkEmail"));
      field.current?.focus();
      return;
    }
    setError(null);
    const invited = await run({
      action: "shares",
      method: "POST",
      body: { email: address, role },
      toast: t("share.invited", { email: address, role: t(`roles.${role}`) }),
      onError: setError,
    });
    if (invited) setEmail("");
  }

  return (
    <form
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="flex gap-2">
        <input
          ref={field}
          type="text"
          inputMode="email"
          autoComplete="off"
          autoCapitalize="none"
          spellCheck={false}
          value={email}
          placeholder={t("share.addPeople")}
          aria-label={t("share.inviteEmail")}
          aria-invalid={error !== null}
          onChange={(event) => {
            setEmail(event.target.value);
            setError(null);
          }}
          className={`${inputStyle} h-9 min-w-0 flex-1`}
        />
        <RoleSelect value={role} label={t("share.inviteRole")} onChange={setRole} />
        <button
          type="submit"
          disabled={busy || email.trim() === ""}
          className={buttonStyles.primary}
        >
          {t("share.invite")}
        </button>
      </div>
      {error !== null ? (
        <p role="alert" className="mt-1.5 text-[13px] text-red-600 dark:text-red-400">
          {error}
        </p>
      ) : null}
    </form>
  );
}
