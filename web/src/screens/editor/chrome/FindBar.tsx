// The find bar over an open document: a term, the match counter, previous and next, match case,
// and, for people who may edit, replace and replace all. Closing it clears the highlighting.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { ChevronDown, ChevronUp, X } from "lucide-react";
import { useI18n } from "../../../providers/LocaleProvider";
import { selectedText } from "../../../editor/selectedText";
import { useToast } from "../../../providers/ToastProvider";
import { buttonStyles, inputStyle } from "../../../components/ui/controlStyles";
import { IconButton } from "../../../components/ui/IconButton";
import {
  clearSearch,
  moveSearchMatch,
  replaceAllMatches,
  replaceCurrentMatch,
  setSearchTerm,
} from "../../../editor/searchHighlight";

export type FindMode = "find" | "replace";

export interface FindBarProps {
  editor: Editor;
  mode: FindMode;
  canReplace: boolean;
  onModeChange(mode: FindMode): void;
  onClose(): void;
}

const TERM_LIMIT = 100;

export function FindBar({ editor, mode, canReplace, onModeChange, onClose }: FindBarProps) {
  const { t } = useI18n();
  const toast = useToast();
  const [term, setTerm] = useState(() => selectedText(editor, TERM_LIMIT));
  const [replacement, setReplacement] = useState("");
  const [matchCase, setMatchCase] = useState(false);
  const termField = useRef<HTMLInputElement>(null);
  const { count, index } = useEditorState({
    editor,
    selector: ({ editor: current }) => ({
      count: current.storage.searchHighlight.matches.length,
      index: current.storage.searchHighlight.index,
    }),
  });

  useEffect(() => {
    termField.current?.focus();
    termField.current?.select();
  }, [mode]);

  useEffect(() => {
    setSearchTerm(editor, term, matchCase);
  }, [editor, term, matchCase]);

  useEffect(
    () => () => {
      if (!editor.isDestroyed) clearSearch(editor);
    },
    [editor],
  );

  // The bar goes with its focused field: the keyboard goes back to the document, so that the
  // keys the user presses next (Ctrl+Z after a replace) reach the editor, not the page body.
  const close = () => {
    editor.view.focus();
    onClose();
  };

  // A replace that leaves no match disables the button that had the focus, and a disabled
  // button drops it to the page body: the term field takes it instead.
  const afterReplace = () => {
    if (editor.storage.searchHighlight.matches.length === 0) termField.current?.focus();
  };

  const onTermKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      moveSearchMatch(editor, event.shiftKey ? -1 : 1);
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };

  const replacing = mode === "replace" && canReplace;
  const counter = term === "" ? "" : count > 0 ? `${index + 1} / ${count}` : t("find.noResults");
  return (
    <div
      role="search"
      aria-label={t("menu.find")}
      className="no-print sticky top-2 z-20 mx-auto flex w-[calc(100%-16px)] max-w-[560px] flex-col gap-2 rounded-xl border border-line bg-surface p-2 shadow-lg"
    >
      <div className="flex items-center gap-1.5">
        <input
          ref={termField}
          value={term}
          onChange={(event) => setTerm(event.target.value)}
          onKeyDown={onTermKey}
          placeholder={t("find.placeholder")}
          aria-label={t("find.term")}
          className={`${inputStyle} h-9 flex-1`}
        />
        <span aria-live="polite" className="min-w-14 text-center text-xs text-muted">
          {counter}
        </span>
        <IconButton
          label={t("find.previous")}
          icon={<ChevronUp size={16} aria-hidden="true" />}
          onClick={() => moveSearchMatch(editor, -1)}
        />
        <IconButton
          label={t("find.next")}
          icon={<ChevronDown size={16} aria-hidden="true" />}
          onClick={() => moveSearchMatch(editor, 1)}
        />
        <IconButton
          label={t("common.close")}
          icon={<X size={16} aria-hidden="true" />}
          onClick={close}
        />
      </div>
      {replacing ? (
        <div className="flex items-center gap-1.5">
          <input
            value={replacement}
            onChange={(event) => setReplacement(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Escape") return;
              event.preventDefault();
              close();
            }}
            aria-label={t("find.replaceWith")}
            placeholder={t("find.replaceWith")}
            className={`${inputStyle} h-9 flex-1`}
          />
          <button
            type="button"
            className={buttonStyles.secondary}
            disabled={count === 0}
            onClick={() => {
              replaceCurrentMatch(editor, replacement);
              afterReplace();
            }}
          >
            {t("find.replace")}
          </button>
          <button
            type="button"
            className={buttonStyles.secondary}
            disabled={count === 0}
            onClick={() => {
              toast(t("find.replaced", { count: replaceAllMatches(editor, replacement) }));
              afterReplace();
            }}
          >
            {t("find.replaceAll")}
          </button>
        </div>
      ) : null}
      <div className="flex items-center justify-between gap-2 text-xs text-mid">
        <label className="flex items-center gap-1.5">
          <input
            type="checkbox"
            checked={matchCase}
            onChange={(event) => setMatchCase(event.target.checked)}
          />
          {t("find.matchCase")}
        </label>
        {canReplace && mode === "find" ? (
          <button
            type="button"
            className={buttonStyles.ghost}
            onClick={() => onModeChange("replace")}
          >
            {t("find.openReplace")}
          </button>
        ) : null}
      </div>
    </div>
  );
}
