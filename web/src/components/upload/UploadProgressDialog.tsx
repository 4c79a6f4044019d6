// The upload running and its result: one row per document, the rate-limit wait, and where to go
// once it is finished.
import { Check, LoaderCircle, X } from "lucide-react";
import { shownTitle } from "../../lib/text/shownTitle";
import type { DoneState, UploadItem, UploadingState } from "../../lib/upload/uploadFlow";
import { useI18n } from "../../providers/LocaleProvider";
import { DialogFrame } from "../frame/DialogFrame";
import { buttonStyles } from "../ui/controlStyles";
import { KeepsLocalNote } from "./UploadOfferDialog";

function ItemMark({ item }: { item: UploadItem }) {
  switch (item.state) {
    case "pending":
      return <span aria-hidden="true" className="m-1.5 h-1.5 w-1.5 rounded-full bg-field" />;
    case "running":
      return <LoaderCircle size={18} aria-hidden="true" className="animate-spin text-brand-fg" />;
    case "done":
      return <Check size={18} aria-hidden="true" className="text-green-600 dark:text-green-400" />;
    case "failed":
      return <X size={18} aria-hidden="true" className="text-red-600 dark:text-red-400" />;
  }
}

/** The one uploaded copy to open, when the run held exactly one document and it went up. */
export function singleUploadedCopy(done: DoneState): string | null {
  const items = Object.values(done.items);
  const only = items.length === 1 ? items[0] : undefined;
  return only?.state === "done" && only.cloudId ? only.cloudId : null;
}

export function UploadProgressDialog({
  run,
  onOpenCopy,
  onShowAccount,
  onClose,
}: {
  run: UploadingState | DoneState;
  onOpenCopy(cloudId: string): void;
  onShowAccount(): void;
  onClose(): void;
}) {
  const { t, tCount } = useI18n();
  const done = run.kind === "done" ? run : null;
  const rows = run.plan.docs.filter((doc) => doc.id in run.items);
  const copy = done ? singleUploadedCopy(done) : null;
  return (
    <DialogFrame
      title={done ? t("desktop.sync.doneTitle") : t("desktop.sync.uploadingTitle")}
      onClose={done ? onClose : undefined}
      width={520}
      initialFocus="[data-autofocus]"
      footer={
        done ? (
          <>
            {copy !== null ? (
              <button
                type="button"
                className={buttonStyles.secondary}
                onClick={() => onOpenCopy(copy)}
              >
                {t("desktop.sync.openUploaded")}
              </button>
            ) : done.uploaded > 0 ? (
              <button type="button" className={buttonStyles.secondary} onClick={onShowAccount}>
                {t("desktop.sync.showAccountDocs")}
              </button>
            ) : null}
            <button
              type="button"
              data-autofocus=""
              className={buttonStyles.primary}
              onClick={onClose}
            >
              {t("common.ok")}
            </button>
          </>
        ) : null
      }
    >
      {done ? (
        <p className="mb-3 text-[14px] text-body">
          {tCount("desktop.sync.doneBody", done.uploaded)}
          {done.failed > 0 ? ` ${tCount("desktop.sync.doneFailed", done.failed)}` : null}
        </p>
      ) : null}
      {run.kind === "uploading" && run.waiting !== null ? (
        <p
          role="status"
          className="mb-3 rounded-xl bg-amber-50 px-3.5 py-2.5 text-[13px] text-amber-800 dark:bg-amber-950/50 dark:text-amber-300"
        >
          {t("desktop.sync.waiting", { seconds: run.waiting })}
        </p>
      ) : null}
      <ul className="max-h-[320px] overflow-y-auto">
        {rows.map((doc) => {
          const item = run.items[doc.id] as UploadItem;
          return (
            <li
              key={doc.id}
              data-state={item.state}
              className="flex items-center gap-3 border-b border-line py-2.5 last:border-b-0"
            >
              <span className="inline-flex h-5 w-5 shrink-0 items-center justify-center">
                <ItemMark item={item} />
              </span>
              <span className="min-w-0 flex-1 truncate text-[14px] text-ink">
                <bdi>{shownTitle(doc.title) || t("doc.untitled")}</bdi>
              </span>
              {item.state === "failed" ? (
                <span className="shrink-0 text-[12.5px] text-red-600 dark:text-red-400">
                  {item.code === "TOO_LARGE"
                    ? t("desktop.sync.failedTooLarge")
                    : t("desktop.sync.failedGeneric")}
                </span>
              ) : null}
            </li>
          );
        })}
      </ul>
      {done ? (
        <div className="mt-4">
          <KeepsLocalNote />
        </div>
      ) : null}
    </DialogFrame>
  );
}
