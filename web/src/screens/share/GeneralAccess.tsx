// Who may open the document with its link, and with which role.
import { Globe, Lock } from "lucide-react";
import { useI18n } from "../../providers/LocaleProvider";
import { RoleSelect, selectStyle } from "./RoleSelect";
import { shownLinkRole, type LinkAccess, type ShareRules, type SharingState } from "./shareState";
import type { RunChange } from "./useSharing";

interface GeneralAccessProps {
  state: SharingState;
  rules: ShareRules;
  busy: boolean;
  run: RunChange;
}

export function GeneralAccess({ state, rules, busy, run }: GeneralAccessProps) {
  const { t } = useI18n();
  const linkRole = shownLinkRole(state.linkRole);
  const open = state.linkAccess === "link";
  const send = (linkAccess: LinkAccess, role: string) =>
    void run({ action: "link", method: "PATCH", body: { linkAccess, linkRole: role } });
  const Icon = open ? Globe : Lock;
  return (
    <section>
      <h3 className="mb-1.5 text-[13px] font-semibold text-ink">{t("share.generalAccess")}</h3>
      <div className="flex items-start gap-3">
        <span className="mt-0.5 inline-flex h-[34px] w-[34px] shrink-0 items-center justify-center rounded-full bg-warm text-mid">
          <Icon size={16} aria-hidden="true" />
        </span>
        <div className="min-w-0 flex-1">
          <select
            aria-label={t("share.generalAccess")}
            value={state.linkAccess}
            disabled={!rules.mayManage || busy || rules.blocked}
            onChange={(event) => send(event.target.value as LinkAccess, state.linkRole)}
            className={selectStyle}
          >
            <option value="restricted">{t("share.restricted")}</option>
            <option value="link">{t("share.anyoneWithLink")}</option>
          </select>
          <p className="mt-1 text-[12px] text-muted">
            {t(open ? "share.linkHint" : "share.restrictedHint")}
          </p>
        </div>
        {open ? (
          <RoleSelect
            value={linkRole}
            label={t("share.linkRole")}
            disabled={!rules.mayManage || busy}
            onChange={(role) => send("link", role)}
          />
        ) : null}
      </div>
    </section>
  );
}
