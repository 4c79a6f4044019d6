// Publishing the document as a read-only web page: the address, copying and opening it, stopping,
// and the publishing options.
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";
import { CopyIconButton } from "./CopyButton";
import { PublishOptions } from "./PublishOptions";
import { publishedLink, type ShareRules, type SharingState } from "./shareState";
import type { CopiedLink } from "./useCopiedMark";
import type { RunChange } from "./useSharing";

interface PublishSectionProps {
  state: SharingState;
  rules: ShareRules;
  busy: boolean;
  run: RunChange;
  copied: CopiedLink | null;
  copy(which: CopiedLink, text: string): void;
}

export function PublishSection({ state, rules, busy, run, copied, copy }: PublishSectionProps) {
  const { t } = useI18n();
  const publish = (published: boolean) =>
    void run({
      action: "publish",
      method: "POST",
      body: { published },
      toast: t(published ? "share.publishedToast" : "share.unpublished"),
    });
  const heading = (
    <h3 className="mb-1.5 text-[13px] font-semibold text-ink">{t("share.publishTitle")}</h3>
  );

  if (!state.publishedId) {
    return (
      <section>
        {heading}
        <div className="flex items-center justify-between gap-3">
          <p className="text-[12px] text-muted">{t("share.publishHint")}</p>
          <button
            type="button"
            disabled={!rules.mayManage || busy || rules.blocked}
            onClick={() => publish(true)}
            className={buttonStyles.secondary}
          >
            {t("share.publish")}
          </button>
        </div>
      </section>
    );
  }

  const link = publishedLink(state.publishedId);
  return (
    <section>
      {heading}
      <p className="mb-2 text-[12px] text-muted">{t("share.publishedHint")}</p>
      <div className="flex gap-2">
        <input
          readOnly
          value={link}
          aria-label={t("share.publishTitle")}
          onFocus={(event) => event.target.select()}
          className={`${inputStyle} h-9 min-w-0 flex-1 text-[13px]`}
        />
        <CopyIconButton
          copied={copied === "published"}
          onCopy={() => copy("published", link)}
          label={t("a11y.copyPublishedLink")}
        />
      </div>
      <div className="mt-2 flex items-center justify-between gap-3">
        <AppLink href={link} className="text-[13px] font-semibold text-brand-fg hover:underline">
          {t("share.openPublished")}
        </AppLink>
        {rules.mayManage ? (
          <button
            type="button"
            disabled={busy}
            onClick={() => publish(false)}
            className={buttonStyles.ghost}
          >
            {t("share.unpublish")}
          </button>
        ) : null}
      </div>
      {rules.mayManage ? (
        <PublishOptions state={state} rules={rules} busy={busy} run={run} />
      ) : null}
    </section>
  );
}
