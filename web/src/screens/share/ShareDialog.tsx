// Sharing an account document: inviting people, their access, the link's access, publishing to
// the web and copying the links. What the user may change comes from the account service.
import { AlertTriangle, LoaderCircle } from "lucide-react";
import { DialogFrame } from "../../components/frame/DialogFrame";
import { buttonStyles } from "../../components/ui/controlStyles";
import { supportEmail } from "../../lib/sites";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { CopyTextButton } from "./CopyButton";
import { GeneralAccess } from "./GeneralAccess";
import { InviteForm } from "./InviteForm";
import { PeopleWithAccess } from "./PeopleWithAccess";
import { PublishSection } from "./PublishSection";
import { documentLink, shareRules, type SharingChange } from "./shareState";
import { useCopiedMark } from "./useCopiedMark";
import { useSharing } from "./useSharing";
import { shownTitle } from "../../lib/text/shownTitle";

export interface ShareDialogProps {
  documentId: string;
  title: string;
  /** The user's role in the document. */
  role: string;
  onClose(): void;
  onChanged(change: SharingChange): void;
}

export function ShareDialog({ documentId, title, role, onClose, onChanged }: ShareDialogProps) {
  const { t } = useI18n();
  const { me } = useAuth();
  const { state, loadError, busy, run } = useSharing(documentId, onChanged);
  const { copied, copy } = useCopiedMark();
  const rules = shareRules(state, role, busy);
  const meId = me?.id === undefined || me.id === null ? null : String(me.id);

  const footer = (
    <div className="flex w-full items-center justify-between gap-2">
      {state ? (
        <CopyTextButton
          copied={copied === "link"}
          onCopy={() => void copy("link", documentLink(documentId))}
          text={t("share.copyLink")}
        />
      ) : (
        <span />
      )}
      <button type="button" data-autofocus onClick={onClose} className={buttonStyles.primary}>
        {t("share.done")}
      </button>
    </div>
  );

  return (
    <DialogFrame
      title={t("share.title", { title: shownTitle(title) || t("doc.untitled") })}
      onClose={onClose}
      width={560}
      footer={footer}
      initialFocus="button[data-autofocus]"
    >
      <span role="status" className="sr-only">
        {copied ? t("a11y.copied") : ""}
      </span>
      {loadError !== null ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {loadError}
        </p>
      ) : state === null ? (
        <div className="flex items-center gap-2 py-6 text-sm text-muted">
          <LoaderCircle size={18} aria-hidden="true" className="animate-spin" />
          {t("common.loading")}
        </div>
      ) : (
        <div className="flex flex-col gap-5">
          {state.blocked ? <BlockedBox reason={state.blocked.reason} /> : null}
          {rules.mayManage ? <InviteForm busy={busy} run={run} /> : null}
          <PeopleWithAccess state={state} rules={rules} busy={busy} run={run} meId={meId} />
          <GeneralAccess state={state} rules={rules} busy={busy} run={run} />
          <PublishSection
            state={state}
            rules={rules}
            busy={busy}
            run={run}
            copied={copied}
            copy={(which, text) => void copy(which, text)}
          />
          {rules.mayManage ? null : (
            <p className="text-[12px] text-muted">
              {t("share.yourRole", { role: t(`roles.${role}`) })}
            </p>
          )}
        </div>
      )}
    </DialogFrame>
  );
}

function BlockedBox({ reason }: { reason?: string }) {
  const { t } = useI18n();
  return (
    <div className="flex gap-2.5 rounded-[12px] border border-red-200 bg-red-50 px-3.5 py-3 text-[13px] text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200">
      <AlertTriangle size={16} aria-hidden="true" className="mt-0.5 shrink-0" />
      <div className="flex flex-col gap-1">
        <p className="font-semibold">{t("share.blockedTitle")}</p>
        {reason ? <p>{t("share.blockedReason", { reason })}</p> : null}
        <p>{t("share.blockedBody", { support: supportEmail })}</p>
      </div>
    </div>
  );
}
