// The document's title in the top bar. Focusing it starts an edit with everything selected;
// Enter ends the edit, Escape drops it, and leaving the field renames when the title changed.
// After Enter or Escape the keyboard goes back to the document's text, where the writing goes on.
// Where the bar is short of room the field narrows, never below the width of the shortest
// title's field, and an unfocused title that does not fit ends in an ellipsis.
import { useRef, useState, type KeyboardEvent } from "react";
import { useI18n } from "../../../providers/LocaleProvider";
import { takeLimitedInput, TITLE_MAX_CHARACTERS } from "../../../lib/text/characterLimit";
import { titleFieldColumns } from "./titleField";
import { shownTitle } from "../../../lib/text/shownTitle";

export interface TitleFieldProps {
  title: string;
  editable: boolean;
  onRename(title: string): void;
  /** Called once Enter or Escape has left the field, to give the keyboard back to the text. */
  onDone?(): void;
}

export function TitleField({ title, editable, onRename, onDone }: TitleFieldProps) {
  const { t } = useI18n();
  const [draft, setDraft] = useState<string | null>(null);
  // Escape blurs the field; the blur that follows must not commit what Escape dropped.
  const cancelled = useRef(false);
  // The edit starts from the title as shown, not from controls or overrides it may hold.
  const display = shownTitle(title) || t("doc.untitled");
  const shown = draft ?? display;

  const commit = () => {
    if (cancelled.current || draft === null) {
      cancelled.current = false;
      setDraft(null);
      return;
    }
    const next = draft.trim() || t("doc.untitled");
    setDraft(null);
    // Only what was shown can be left unchanged: a title cleaned for display is no edit.
    if (next !== display) onRename(next);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" && event.key !== "Escape") return;
    event.preventDefault();
    if (event.key === "Escape") cancelled.current = true;
    event.currentTarget.blur();
    onDone?.();
  };

  return (
    <input
      id="doc-title"
      aria-label={t("menu.title")}
      readOnly={!editable}
      value={shown}
      onMouseDown={(event) => {
        // A click that focuses the field would put the caret where it landed once the mouse
        // is let go, undoing the selection of the whole title; the field is focused here
        // instead, so the edit starts with everything selected. Later clicks place the caret.
        if (!editable || event.button !== 0 || event.currentTarget === document.activeElement) {
          return;
        }
        event.preventDefault();
        event.currentTarget.focus();
      }}
      onFocus={(event) => {
        if (!editable) return;
        cancelled.current = false;
        setDraft(display);
        event.currentTarget.select();
      }}
      onChange={(event) =>
        setDraft(takeLimitedInput(event.target, draft ?? display, TITLE_MAX_CHARACTERS))
      }
      onBlur={commit}
      onKeyDown={onKeyDown}
      style={{ width: `${titleFieldColumns(shown)}ch` }}
      className="h-7 min-w-[10ch] max-w-full truncate rounded-md border border-transparent bg-transparent px-1.5 text-[17px] font-medium text-ink hover:border-line focus:border-brand-fg focus:outline-none read-only:hover:border-transparent"
    />
  );
}
