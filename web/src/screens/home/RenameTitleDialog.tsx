// Renaming a document: one field with the title; an empty title becomes "Untitled document".
import { useId, useState, type FormEvent } from "react";
import { DialogFrame } from "../../components/frame/DialogFrame";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { takeLimitedInput, TITLE_MAX_CHARACTERS } from "../../lib/text/characterLimit";
import { useI18n } from "../../providers/LocaleProvider";
import type { DocumentSummary } from "./homeModel";

export function RenameTitleDialog({
  doc,
  onRename,
  onClose,
}: {
  doc: DocumentSummary;
  onRename(doc: DocumentSummary, title: string): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [text, setText] = useState(doc.title);
  const [saving, setSaving] = useState(false);
  const formId = useId();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    const saved = await onRename(doc, text.trim() || t("doc.untitled"));
    if (saved) onClose();
    else setSaving(false);
  }

  return (
    <DialogFrame
      title={t("home.rename")}
      onClose={onClose}
      width={440}
      footer={
        <>
          <button type="button" className={buttonStyles.secondary} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" form={formId} className={buttonStyles.primary} disabled={saving}>
            {t("common.ok")}
          </button>
        </>
      }
    >
      <form id={formId} onSubmit={submit}>
        <input
          value={text}
          aria-label={t("menu.title")}
          onChange={(event) => setText(takeLimitedInput(event.target, text, TITLE_MAX_CHARACTERS))}
          onFocus={(event) => event.target.select()}
          className={inputStyle}
        />
      </form>
    </DialogFrame>
  );
}
