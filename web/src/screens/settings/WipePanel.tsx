// The typed confirmation before every document on this computer is deleted. The word to type
// is the interface language's own ("DELETE" in English).
import { LoaderCircle } from "lucide-react";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";

export function WipePanel({
  typed,
  onTyped,
  busy,
  onCancel,
  onConfirm,
}: {
  typed: string;
  onTyped(text: string): void;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}) {
  const { t } = useI18n();
  const word = t("desktop.settings.wipeConfirmWord");
  return (
    <div className="mt-3 rounded-[10px] bg-red-50 p-3.5 text-red-900 dark:bg-red-950/50 dark:text-red-100">
      <p className="text-[13px]">{t("desktop.settings.wipeWarning", { word })}</p>
      <input
        value={typed}
        onChange={(event) => onTyped(event.target.value)}
        aria-label={t("desktop.settings.wipeConfirmLabel")}
        autoComplete="off"
        spellCheck={false}
        className={`${inputStyle} mt-3`}
      />
      <div className="mt-3 flex justify-end gap-2">
        <button type="button" className={buttonStyles.secondary} onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button
          type="button"
          className={buttonStyles.danger}
          disabled={busy || typed.trim() !== word}
          onClick={onConfirm}
        >
          {busy ? <LoaderCircle size={15} aria-hidden="true" className="animate-spin" /> : null}
          {t("desktop.settings.wipeConfirm")}
        </button>
      </div>
    </div>
  );
}
