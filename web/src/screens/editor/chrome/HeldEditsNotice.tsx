// The notice over an open document whose latest edits could not be kept: the session ended (the
// editor stays, read-only, until the user leaves it) or a change was too large to store (the
// document was shown afresh as stored). It quotes the text concerned and offers to copy it, so
// nothing typed is lost unseen.
import { useState } from "react";
import { buttonStyles } from "../../../components/ui/controlStyles";
import { cutCharacters } from "../../../lib/text/cutCharacters";
import { useI18n } from "../../../providers/LocaleProvider";
import { useToast } from "../../../providers/ToastProvider";
import { QUOTE_CHARACTERS } from "./UnsavedEditsDialog";

export interface HeldEdits {
  reason: "signed-out" | "too-large";
  /** The text concerned, as typed; empty when there is none to give back. */
  text: string;
}

const MESSAGES = {
  "signed-out": "desktop.held.signedOut",
  "too-large": "desktop.held.tooLarge",
} as const;

export function HeldEditsNotice({
  notice,
  onDismiss,
}: {
  notice: HeldEdits;
  onDismiss?: () => void;
}) {
  const { t } = useI18n();
  const toast = useToast();
  const [copied, setCopied] = useState(false);
  const text = notice.text.trim();
  const quote = cutCharacters(text, QUOTE_CHARACTERS);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
    } catch {
      toast(t("desktop.held.copyFailed"), "error");
    }
  };

  return (
    <div
      role="alert"
      className="border-b border-line bg-warm px-4 py-3 text-sm text-ink"
      data-held-edits={notice.reason}
    >
      <div className="mx-auto flex max-w-[816px] flex-wrap items-start gap-x-4 gap-y-2">
        <div className="min-w-0 flex-1 space-y-1.5">
          <p>
            {t(MESSAGES[notice.reason])}
            {quote && notice.reason === "too-large" ? ` ${t("desktop.held.typedAfter")}` : null}
          </p>
          {quote ? (
            <blockquote className="max-h-24 overflow-hidden border-l-2 border-line-strong pl-3 break-words whitespace-pre-wrap">
              {quote.length < text.length ? `${quote}…` : quote}
            </blockquote>
          ) : null}
        </div>
        <div className="flex shrink-0 gap-2">
          {quote ? (
            <button type="button" className={buttonStyles.secondary} onClick={() => void copy()}>
              {t(copied ? "desktop.held.copied" : "desktop.held.copy")}
            </button>
          ) : null}
          {onDismiss ? (
            <button type="button" className={buttonStyles.ghost} onClick={onDismiss}>
              {t("desktop.held.dismiss")}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
