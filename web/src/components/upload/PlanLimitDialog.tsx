// "Change your plan to keep every version": the chosen documents have more automatic versions
// than the account's plan keeps.
import { LoaderCircle } from "lucide-react";
import { shownTitle } from "../../lib/text/shownTitle";
import {
  overLimitDocs,
  planTier,
  versionLimit,
  type LimitState,
} from "../../lib/upload/uploadFlow";
import { useI18n } from "../../providers/LocaleProvider";
import { DialogFrame } from "../frame/DialogFrame";
import { buttonStyles } from "../ui/controlStyles";

const LISTED = 5;

export function PlanLimitDialog({
  limit,
  onChangePlan,
  onRecheck,
  onUploadNewest,
  onBack,
  onClose,
}: {
  limit: LimitState;
  onChangePlan(): void;
  onRecheck(): void;
  onUploadNewest(): void;
  onBack(): void;
  onClose(): void;
}) {
  const { t, tCount } = useI18n();
  const over = overLimitDocs(limit.plan, limit.selected);
  const max = versionLimit(limit.plan);
  const wide = "w-full";
  return (
    <DialogFrame
      title={t("desktop.limit.title")}
      onClose={onClose}
      width={540}
      initialFocus="[data-autofocus]"
    >
      <p className="text-[14px] leading-relaxed text-body">
        {tCount("desktop.limit.body", over.length, {
          plan: t(`desktop.limit.tiers.${planTier(limit.plan)}`),
          limit: max,
        })}
      </p>
      <ul className="mt-3 list-disc pl-5 text-[13.5px] text-mid">
        {over.slice(0, LISTED).map((doc) => (
          <li key={doc.id} className="py-0.5">
            <bdi className="font-medium text-ink">{shownTitle(doc.title) || t("doc.untitled")}</bdi>
            {" · "}
            {tCount("desktop.limit.autoVersions", doc.autoVersions)}
          </li>
        ))}
        {over.length > LISTED ? (
          <li className="py-0.5 text-muted">
            {t("desktop.limit.andMore", { count: over.length - LISTED })}
          </li>
        ) : null}
      </ul>
      <p className="mt-4 rounded-xl bg-cream px-3.5 py-3 text-[13px] text-body">
        {t("desktop.limit.localKept")}
      </p>
      <div className="mt-5 flex flex-col gap-2">
        <button
          type="button"
          data-autofocus=""
          className={`${buttonStyles.primary} ${wide}`}
          onClick={onChangePlan}
        >
          {t("desktop.limit.changePlan")}
        </button>
        {limit.openedPlan ? (
          <button
            type="button"
            className={`${buttonStyles.secondary} ${wide}`}
            disabled={limit.checking}
            onClick={onRecheck}
          >
            {limit.checking ? (
              <LoaderCircle size={15} aria-hidden="true" className="animate-spin" />
            ) : null}
            {t("desktop.limit.recheck")}
          </button>
        ) : null}
        <button
          type="button"
          className={`${buttonStyles.secondary} ${wide}`}
          onClick={onUploadNewest}
        >
          {tCount("desktop.limit.uploadNewest", max)}
        </button>
        <button type="button" className={`${buttonStyles.ghost} ${wide}`} onClick={onBack}>
          {t("desktop.limit.back")}
        </button>
      </div>
    </DialogFrame>
  );
}
