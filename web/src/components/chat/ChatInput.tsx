// The chat's message box: Enter sends, Shift+Enter breaks the line, Stop while an answer runs.
import type { RefObject } from "react";
import type { ChatTranslate } from "./chatDictionary";
import { MESSAGE_CHARACTER_LIMIT } from "../../lib/assistant/turnBody";

export function ChatInput({
  tr,
  value,
  onChange,
  busy,
  onSend,
  onStop,
  inputRef,
}: {
  tr: ChatTranslate;
  value: string;
  onChange(value: string): void;
  busy: boolean;
  onSend(): void;
  onStop(): void;
  inputRef: RefObject<HTMLTextAreaElement | null>;
}) {
  return (
    <form
      className="shrink-0 border-t border-line px-4 pt-3 pb-3"
      onSubmit={(event) => {
        event.preventDefault();
        onSend();
      }}
    >
      <div className="flex items-end gap-2">
        <textarea
          ref={inputRef}
          rows={2}
          maxLength={MESSAGE_CHARACTER_LIMIT}
          value={value}
          aria-label={tr("panel.inputLabel")}
          placeholder={tr("panel.placeholder")}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
            event.preventDefault();
            onSend();
          }}
          className="min-h-[44px] flex-1 resize-none rounded-xl border border-field bg-surface px-3 py-2 text-[13px] text-ink placeholder:text-subtle focus:border-brand-fg focus:ring-4 focus:ring-brand-fg/15 focus:outline-none"
        />
        {busy ? (
          <button
            type="button"
            onClick={onStop}
            className="h-9 shrink-0 rounded-[10px] border border-line-strong bg-surface px-3 text-[13px] font-medium text-ink hover:bg-warm"
          >
            {tr("panel.stop")}
          </button>
        ) : (
          <button
            type="submit"
            disabled={value.trim() === ""}
            className="h-9 shrink-0 rounded-[10px] bg-brand px-3 text-[13px] font-semibold text-on-brand hover:bg-brand-hover disabled:cursor-not-allowed disabled:opacity-50"
          >
            {tr("panel.send")}
          </button>
        )}
      </div>
      <p className="mt-2 text-[11px] text-subtle">
        <span className="hidden min-[640px]:inline">{tr("panel.hint")} · </span>
        {tr("panel.disclaimer")}
      </p>
    </form>
  );
}
