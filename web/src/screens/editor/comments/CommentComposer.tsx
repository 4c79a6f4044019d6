// The text box that writes a comment, a reply or an edit.
import { useRef, useState } from "react";
import { buttonStyles } from "../../../components/ui/controlStyles";
import { useInitialFocus } from "../../../hooks/useInitialFocus";
import { useI18n } from "../../../providers/LocaleProvider";

export const COMMENT_MAX = 5000;

export interface CommentComposerProps {
  placeholder?: string;
  submitLabel: string;
  initial?: string;
  compact?: boolean;
  autoFocus?: boolean;
  busy: boolean;
  /** Answers whether it worked; the text is cleared only then. */
  onSubmit(text: string): Promise<boolean>;
  onCancel(): void;
}

export function CommentComposer(props: CommentComposerProps) {
  const { t } = useI18n();
  const [text, setText] = useState(props.initial ?? "");
  const frame = useRef<HTMLDivElement>(null);
  // Focused once, when the composer opens.
  useInitialFocus(frame);

  const submit = async () => {
    const content = text.trim();
    if (content === "" || props.busy) return;
    if (await props.onSubmit(content)) setText("");
  };

  return (
    <div ref={frame} className="flex flex-col gap-2" data-thread-control="">
      <textarea
        data-autofocus={props.autoFocus ? "" : undefined}
        value={text}
        maxLength={COMMENT_MAX}
        rows={props.compact ? 2 : 3}
        placeholder={props.placeholder}
        aria-label={props.placeholder ?? props.submitLabel}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            void submit();
          } else if (event.key === "Escape") {
            event.preventDefault();
            props.onCancel();
          }
        }}
        className="w-full resize-none rounded-[10px] border border-field bg-surface px-3 py-2 text-[13px] text-ink placeholder:text-subtle focus:border-brand-fg focus:ring-4 focus:ring-brand-fg/15 focus:outline-none"
      />
      <div className="flex justify-end gap-2">
        <button type="button" className={`${buttonStyles.ghost} h-8`} onClick={props.onCancel}>
          {t("common.cancel")}
        </button>
        <button
          type="button"
          disabled={props.busy || text.trim() === ""}
          className={`${buttonStyles.primary} h-8 px-3`}
          onClick={() => void submit()}
        >
          {props.submitLabel}
        </button>
      </div>
    </div>
  );
}
