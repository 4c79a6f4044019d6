// "Upload documents from this computer?": which of the pending documents to take into the account.
import { Monitor, TriangleAlert } from "lucide-react";
import { formatShortDate } from "../../lib/format/dates";
import { shownTitle } from "../../lib/text/shownTitle";
import type { OfferState } from "../../lib/upload/uploadFlow";
import { useI18n } from "../../providers/LocaleProvider";
import { DialogFrame } from "../frame/DialogFrame";
import { buttonStyles } from "../ui/controlStyles";

/** The note every step of the flow repeats: nothing leaves this computer's store. */
export function KeepsLocalNote() {
  const { t } = useI18n();
  return (
    <p className="flex items-start gap-2.5 rounded-xl bg-cream px-3.5 py-3 text-[13px] text-body">
      <Monitor size={16} aria-hidden="true" className="mt-0.5 shrink-0 text-mid" />
      {t("desktop.sync.keepsLocal")}
    </p>
  );
}

export function UploadOfferDialog({
  offer,
  onToggle,
  onSelectAll,
  onSelectNone,
  onConfirm,
  onClose,
}: {
  offer: OfferState;
  onToggle(id: string): void;
  onSelectAll(): void;
  onSelectNone(): void;
  onConfirm(): void;
  onClose(): void;
}) {
  const { t, tCount, intl } = useI18n();
  const { docs, overLimit } = offer.plan;
  const over = new Set(overLimit);
  const count = offer.selected.size;
  const allSelected = docs.every((doc) => offer.selected.has(doc.id));
  return (
    <DialogFrame
      title={t("desktop.sync.offerTitle")}
      onClose={onClose}
      width={560}
      initialFocus="[data-autofocus]"
      footer={
        <>
          <button type="button" className={buttonStyles.secondary} onClick={onClose}>
            {offer.fromSignIn ? t("desktop.sync.notNow") : t("common.cancel")}
          </button>
          <button
            type="button"
            data-autofocus=""
            className={buttonStyles.primary}
            disabled={count === 0}
            onClick={onConfirm}
          >
            {tCount("desktop.sync.uploadCount", count)}
          </button>
        </>
      }
    >
      <p className="text-[14px] leading-relaxed text-body">
        {tCount("desktop.sync.offerBody", docs.length)}
      </p>
      <div className="mt-4">
        <KeepsLocalNote />
      </div>
      <div className="mt-4 mb-2 flex items-center justify-between text-[13px]">
        <span className="text-muted">
          {t("desktop.sync.selected", { count, total: docs.length })}
        </span>
        <button
          type="button"
          className="font-medium text-brand-fg hover:underline"
          onClick={allSelected ? onSelectNone : onSelectAll}
        >
          {allSelected ? t("desktop.sync.selectNone") : t("desktop.sync.selectAll")}
        </button>
      </div>
      <ul className="max-h-[300px] overflow-y-auto rounded-xl border border-line">
        {docs.map((doc) => (
          <li key={doc.id} className="border-b border-line last:border-b-0">
            <label className="flex cursor-pointer items-center gap-3 px-3.5 py-2.5 hover:bg-warm">
              <input
                type="checkbox"
                checked={offer.selected.has(doc.id)}
                onChange={() => onToggle(doc.id)}
                className="h-4 w-4 shrink-0 accent-brand"
              />
              <span className="min-w-0 flex-1">
                <span className="block truncate text-[14px] font-medium text-ink">
                  <bdi>{shownTitle(doc.title) || t("doc.untitled")}</bdi>
                </span>
                <span className="block text-[12.5px] text-muted">
                  {t("home.modifiedWhen", { when: formatShortDate(doc.lastEditedAt, intl) })}
                  {" · "}
                  {tCount("desktop.sync.versionCount", doc.autoVersions + doc.namedVersions)}
                </span>
              </span>
              {over.has(doc.id) ? (
                <span className="inline-flex shrink-0 items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-[11.5px] font-medium text-amber-800 dark:bg-amber-950/60 dark:text-amber-300">
                  <TriangleAlert size={12} aria-hidden="true" />
                  {t("desktop.sync.overBadge")}
                </span>
              ) : null}
            </label>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}
