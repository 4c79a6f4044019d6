// The bar under the page: characters, words and reading time, who else is editing, and the
// outline and focus mode toggles.
import { Fragment, memo } from "react";
import type { Editor } from "@tiptap/core";
import { Eye, EyeOff, ListTree } from "lucide-react";
import { FilledText } from "../../../components/ui/FilledText";
import { IconButton } from "../../../components/ui/IconButton";
import { formatNumber } from "../../../lib/format/dates";
import { shownName } from "../../../lib/people/displayName";
import { useI18n } from "../../../providers/LocaleProvider";
import type { Collaborator } from "./useCollaborators";
import { readingMinutes, useDocumentCounts } from "./documentCounts";

export const NAMED_COLLABORATORS = 3;

export interface StatusBarProps {
  editor: Editor;
  collaborators: Collaborator[];
  showOutline: boolean;
  focusMode: boolean;
  onToggleOutline(): void;
  onToggleFocus(): void;
}

/** The names shown after "Editing with", as names are shown: the first three that are not empty. */
export function collaboratorNames(collaborators: Collaborator[]): string[] {
  return collaborators
    .map(({ user }) => shownName(user.name))
    .filter((name) => name !== "")
    .slice(0, NAMED_COLLABORATORS);
}

// Drawn again only when its props or counts change, not with every save state the page shows.
export const StatusBar = memo(function StatusBar({
  editor,
  collaborators,
  showOutline,
  focusMode,
  onToggleOutline,
  onToggleFocus,
}: StatusBarProps) {
  const { t, intl } = useI18n();
  const counts = useDocumentCounts(editor);
  const minutes = counts ? readingMinutes(counts.words) : 0;
  const names = collaboratorNames(collaborators);
  const focusLabel = t(focusMode ? "editor.exitFocus" : "editor.focusMode");
  const FocusIcon = focusMode ? EyeOff : Eye;
  return (
    <footer className="no-print flex h-[34px] shrink-0 items-center gap-3 border-t border-line bg-surface px-3 text-xs text-muted">
      {counts ? (
        <>
          <span className="shrink-0 whitespace-nowrap">
            {t("editor.charCount", { count: formatNumber(counts.characters, intl) })}
          </span>
          <span className="hidden shrink-0 whitespace-nowrap sm:inline">
            {t("editor.wordCount", { count: formatNumber(counts.words, intl) })}
          </span>
        </>
      ) : null}
      {minutes > 0 ? (
        <span className="hidden shrink-0 whitespace-nowrap sm:inline">
          {t("editor.readingTime", { minutes })}
        </span>
      ) : null}
      {names.length > 0 ? (
        // The names give way: the counters and the toggles keep their room, the names end in "…".
        <span className="hidden min-w-0 items-center gap-1.5 md:inline-flex">
          <span aria-hidden="true" className="h-1.5 w-1.5 shrink-0 rounded-full bg-emerald-500" />
          <span className="truncate">
            <FilledText
              text={t("editor.collaborating")}
              values={{
                // Each name in an isolate of its own: one written right to left cannot turn
                // the others or the words around them.
                names: names.map((name, i) => (
                  <Fragment key={i}>
                    {i > 0 ? ", " : null}
                    <bdi>{name}</bdi>
                  </Fragment>
                )),
              }}
            />
          </span>
        </span>
      ) : null}
      <div className="ml-auto flex shrink-0 items-center gap-1">
        <IconButton
          label={t("menu.showOutline")}
          size="sm"
          showFrom="xl"
          pressed={showOutline && !focusMode}
          aria-pressed={showOutline}
          icon={<ListTree size={15} aria-hidden="true" />}
          onClick={onToggleOutline}
        />
        <button
          type="button"
          aria-pressed={focusMode}
          className="hidden h-7 items-center gap-1.5 rounded-md px-2 text-xs text-mid hover:bg-warm sm:inline-flex"
          onClick={onToggleFocus}
        >
          <FocusIcon size={14} aria-hidden="true" />
          {focusLabel}
          <kbd className="font-mono text-[10px] text-subtle">Ctrl .</kbd>
        </button>
      </div>
    </footer>
  );
});
