// Asks before a document is deleted for good.
import { DialogFrame } from "../../components/frame/DialogFrame";
import { buttonStyles } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";
import type { DocumentSummary } from "./homeModel";

export function DeleteForeverDialog({
  doc,
  onConfirm,
  onClose,
}: {
  doc: DocumentSummary;
  onConfirm(doc: DocumentSummary): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  return (
    <DialogFrame
      title={t("home.deleteTitle")}
      onClose={onClose}
      width={440}
      footer={
        <>
          <button type="button" className={buttonStyles.secondary} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            data-autofocus
            className={buttonStyles.danger}
            onClick={() => {
              onClose();
              onConfirm(doc);
            }}
          >
            {t("home.deleteForever")}
          </button>
        </>
      }
    >
      <p className="text-sm text-body">{t("home.deleteBody", { title: `"${doc.title}"` })}</p>
    </DialogFrame>
  );
}
