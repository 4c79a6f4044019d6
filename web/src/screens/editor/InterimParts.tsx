// Stand-ins for the controls around an open document that are built separately (the full top bar
// with its menus, the formatting toolbar, the status bar, and the comments, sharing and version
// panels). They offer the editor page's own actions plainly so the page can be used meanwhile.
import { useState, type ReactNode } from "react";
import type { JSONContent } from "@tiptap/core";
import { Star } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles, inputStyle } from "../../components/ui/controlStyles";
import { formatRelativeTime } from "../../lib/format/dates";
import { AssistantToggle } from "../../components/assistant/AssistantToggle";
import { useI18n } from "../../providers/LocaleProvider";
import type { SyncStatus } from "../../sync/DocumentSyncProvider";
import { ShareButton } from "../share/ShareButton";
import { useOpenDocument, usePageControls } from "./openDocument";
import type { FileAction } from "./usePageCommands";

function saveStateText(
  t: (key: string, variables?: Record<string, unknown>) => string,
  intl: string,
  status: SyncStatus,
  editable: boolean,
  lastSnapshotAt: string | null,
): string {
  if (status !== "saved") return t(`status.${status}`);
  if (!editable) return "";
  return lastSnapshotAt
    ? t("status.lastEdit", { when: formatRelativeTime(lastSnapshotAt, intl) })
    : t("status.saved");
}

export function InterimTopBar() {
  const { t, intl } = useI18n();
  const [draft, setDraft] = useState<string | null>(null);
  const open = useOpenDocument();
  const { commands } = usePageControls();
  const { meta } = open;
  const props = {
    starred: open.doc.starred === true,
    syncStatus: open.syncStatus,
    lastSnapshotAt: open.lastSnapshotAt,
    editable: open.editable,
    local: open.local,
    onRename: (title: string) => void commands.rename(title),
    onToggleStar: () => void commands.toggleStar(),
    onFileAction: (action: FileAction) => void commands.fileAction(action),
    onFind: () => commands.openFind("find"),
    onToggleOutline: commands.toggleOutline,
    onTogglePageless: commands.togglePageless,
    onToggleFocus: commands.toggleFocus,
    onHistory: open.canViewHistory ? () => void commands.openHistory() : null,
  };
  const commit = () => {
    if (draft === null) return;
    const title = draft.trim() || t("doc.untitled");
    setDraft(null);
    if (title !== meta.title) props.onRename(title);
  };
  return (
    <header className="flex flex-wrap items-center gap-2 border-b border-line bg-surface px-3 py-2">
      <AppLink href="/" aria-label={t("menu.docsHome")} className={buttonStyles.ghost}>
        {t("menu.docsHome")}
      </AppLink>
      <div className="w-64">
        <input
          id="doc-title"
          maxLength={200}
          aria-label={t("menu.title")}
          readOnly={!props.editable}
          value={draft ?? (meta.title || t("doc.untitled"))}
          onFocus={(event) => {
            if (!props.editable) return;
            setDraft(meta.title);
            event.currentTarget.select();
          }}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") event.currentTarget.blur();
            if (event.key === "Escape") {
              setDraft(null);
              event.currentTarget.blur();
            }
          }}
          className={`${inputStyle} h-9`}
        />
      </div>
      <button
        type="button"
        className={buttonStyles.ghost}
        aria-pressed={props.starred}
        aria-label={t(props.starred ? "menu.unstar" : "menu.star")}
        title={t(props.starred ? "menu.unstar" : "menu.star")}
        onClick={props.onToggleStar}
      >
        <Star size={16} aria-hidden="true" fill={props.starred ? "currentColor" : "none"} />
      </button>
      <span className="text-xs text-muted">
        {saveStateText(t, intl, props.syncStatus, props.editable, props.lastSnapshotAt)}
      </span>
      {props.local ? (
        <span
          className="rounded-md bg-warm px-2 py-0.5 text-xs text-mid"
          title={t("desktop.local.badgeHint")}
        >
          {t("desktop.local.badge")}
        </span>
      ) : null}
      <nav aria-label={t("menu.documentMenu")} className="ml-auto flex flex-wrap gap-1">
        <button
          type="button"
          className={buttonStyles.ghost}
          onClick={() => props.onFileAction("new")}
        >
          {t("menu.new")}
        </button>
        <button
          type="button"
          className={buttonStyles.ghost}
          onClick={() => props.onFileAction("copy")}
        >
          {t("menu.makeCopy")}
        </button>
        {meta.role === "owner" ? (
          <button
            type="button"
            className={buttonStyles.ghost}
            onClick={() => props.onFileAction(meta.trashed ? "restore" : "trash")}
          >
            {t(meta.trashed ? "menu.restoreFromTrash" : "menu.moveToTrash")}
          </button>
        ) : null}
        <button type="button" className={buttonStyles.ghost} onClick={props.onFind}>
          {t("menu.find")}
        </button>
        <button type="button" className={buttonStyles.ghost} onClick={props.onToggleOutline}>
          {t("menu.showOutline")}
        </button>
        <button type="button" className={buttonStyles.ghost} onClick={props.onTogglePageless}>
          {t("menu.printLayout")}
        </button>
        <button type="button" className={buttonStyles.ghost} onClick={props.onToggleFocus}>
          {t("editor.focusMode")}
        </button>
        {props.onHistory ? (
          <button type="button" className={buttonStyles.ghost} onClick={props.onHistory}>
            {t("menu.versionHistory")}
          </button>
        ) : null}
        <ShareButton />
      </nav>
      <AssistantToggle />
    </header>
  );
}

/** Marks where a panel built separately goes, labelled as it will be. */
export function PanelPlaceholder({
  label,
  children,
  onClose,
}: {
  label: string;
  children?: ReactNode;
  onClose?: () => void;
}) {
  const { t } = useI18n();
  return (
    <aside
      aria-label={label}
      className="no-print flex w-full max-w-[360px] shrink-0 flex-col gap-3 border-l border-line bg-surface p-4 text-sm text-muted"
    >
      {children ?? label}
      {onClose ? (
        <button type="button" className={buttonStyles.secondary} onClick={onClose}>
          {t("common.close")}
        </button>
      ) : null}
    </aside>
  );
}

export interface VersionHistoryPlaceholderProps {
  canRestore: boolean;
  currentContent: JSONContent;
  /** Restores a version's content under its label; answers whether it worked. */
  onRestore(content: JSONContent, label: string): Promise<boolean>;
  onClose(): void;
}

/** Where the version history layer opens, with the editor's restore at hand for it. */
export function VersionHistoryPlaceholder({ onClose }: VersionHistoryPlaceholderProps) {
  const { t } = useI18n();
  return (
    <div
      role="dialog"
      aria-label={t("versions.title")}
      className="no-print fixed inset-0 z-40 bg-canvas p-6"
    >
      <button type="button" className={buttonStyles.secondary} onClick={onClose}>
        {t("versions.back")}
      </button>
    </div>
  );
}
