// The question before leaving a document whose latest edits the store has not taken (or signing
// out of the account that holds it): it quotes what would be lost and offers to stay (the safe
// answer, focused first) or to go on anyway.
import { DialogFrame } from "../../../components/frame/DialogFrame";
import { buttonStyles } from "../../../components/ui/controlStyles";
import { cutCharacters } from "../../../lib/text/cutCharacters";
import { useI18n } from "../../../providers/LocaleProvider";

/** The most characters of the unsaved text the question quotes. */
export const QUOTE_CHARACTERS = 160;

const quoteKeys = {
  leave: { quote: "desktop.leave.body", changes: "desktop.leave.bodyChanges" },
  signOut: { quote: "desktop.leave.signOutBody", changes: "desktop.leave.signOutBodyChanges" },
} as const;

export function UnsavedEditsDialog({
  unsent,
  signOut = false,
  onStay,
  onLeave,
}: {
  unsent: string;
  signOut?: boolean;
  onStay(): void;
  onLeave(): void;
}) {
  const { t } = useI18n();
  const body = signOut ? quoteKeys.signOut : quoteKeys.leave;
  const text = unsent.trim();
  const quote = cutCharacters(text, QUOTE_CHARACTERS);
  return (
    <DialogFrame
      title={t("desktop.leave.title")}
      onClose={onStay}
      width={480}
      initialFocus="[data-autofocus]"
      footer={
        <>
          <button type="button" className={buttonStyles.secondary} onClick={onLeave}>
            {t(signOut ? "desktop.leave.signOut" : "desktop.leave.leave")}
          </button>
          <button type="button" data-autofocus="" className={buttonStyles.primary} onClick={onStay}>
            {t("desktop.leave.stay")}
          </button>
        </>
      }
    >
      <p className="text-[14px] leading-relaxed text-body">
        {t(quote ? body.quote : body.changes)}
      </p>
      {quote ? (
        <blockquote className="mt-3 max-h-40 overflow-hidden border-l-2 border-line-strong pl-3 text-[14px] leading-relaxed break-words whitespace-pre-wrap text-ink">
          {quote.length < text.length ? `${quote}…` : quote}
        </blockquote>
      ) : null}
    </DialogFrame>
  );
}
