// The version history: a full-window layer over the open document that lists its saved versions,
// shows any of them read-only, names the current state or renames a version, and hands a chosen
// version back to the editor page for restoring.
import { useCallback, useEffect, useRef, useState } from "react";
import type { JSONContent } from "@tiptap/core";
import { ArrowLeft, History } from "lucide-react";
import { buttonStyles } from "../../../components/ui/controlStyles";
import { IconButton } from "../../../components/ui/IconButton";
import { SafeDocumentView } from "../../../editor/SafeDocumentView";
import { useBusyCall } from "../../useBusyCall";
import { useFocusTrap } from "../../../hooks/useFocusTrap";
import { documentApiPath } from "../../../lib/api/documentPaths";
import { errorMessage } from "../../../lib/api/errorMessages";
import { formatDateTime } from "../../../lib/format/dates";
import { useAuth } from "../../../providers/AuthProvider";
import { useI18n } from "../../../providers/LocaleProvider";
import { useToast } from "../../../providers/ToastProvider";
import { VersionList } from "./VersionList";
import {
  type HistorySelection,
  type VersionDetail,
  type VersionList as VersionListAnswer,
  type VersionSummary,
} from "./versionTypes";
import { shownTitle } from "../../../lib/text/shownTitle";

export interface VersionHistoryProps {
  documentId: string;
  title: string;
  /** Whether versions may be named and restored. */
  canRestore: boolean;
  currentContent: JSONContent | null;
  /** Runs before the list is first loaded (the editor page stores its pending snapshot). */
  prepare(): Promise<unknown>;
  onClose(): void;
  onRestore(content: JSONContent, label: string): Promise<unknown>;
}

function isDocument(content: unknown): boolean {
  return typeof content === "object" && content !== null && (content as JSONContent).type === "doc";
}

export function VersionHistory(props: VersionHistoryProps) {
  const { documentId, canRestore } = props;
  const { t, intl } = useI18n();
  const toast = useToast();
  const { api } = useAuth();
  const panel = useRef<HTMLDivElement>(null);
  useFocusTrap(panel, { onEscape: props.onClose, initial: "[data-history-back]" });

  const [versions, setVersions] = useState<VersionSummary[] | null>(null);
  const [autoVersionLimit, setAutoVersionLimit] = useState<number | null>(null);
  // The failure is kept rather than its text, which is written in the language of the moment.
  const [listFailure, setListFailure] = useState<{ error: unknown } | null>(null);
  const [selection, setSelection] = useState<HistorySelection>("current");
  const [loaded, setLoaded] = useState<VersionDetail | null>(null);
  const [previewLoading, setPreviewLoading] = useState(false);
  const { busy, run } = useBusyCall();
  // The selection the newest version request was made for; older answers are dropped.
  const wanted = useRef<HistorySelection>("current");

  const loadList = useCallback(async () => {
    try {
      const answer = await api<VersionListAnswer>(documentApiPath(documentId, "versions"));
      setVersions(answer.versions);
      setAutoVersionLimit(
        typeof answer.autoVersionLimit === "number" ? answer.autoVersionLimit : null,
      );
      setListFailure(null);
    } catch (error) {
      setListFailure({ error });
    }
  }, [api, documentId]);

  const prepare = useRef(props.prepare);
  // The list is first loaded after the preparation; later loads follow naming.
  useEffect(() => {
    void prepare.current().then(loadList, loadList);
  }, [loadList]);

  const select = async (next: HistorySelection) => {
    if (next === wanted.current) return;
    wanted.current = next;
    setSelection(next);
    setLoaded(null);
    setPreviewLoading(next !== "current");
    if (next === "current") return;
    try {
      const version = await api<VersionDetail>(documentApiPath(documentId, "versions", next));
      if (wanted.current === next) setLoaded(version);
    } catch (error) {
      if (wanted.current === next) toast(errorMessage(t, error), "error");
    } finally {
      if (wanted.current === next) setPreviewLoading(false);
    }
  };

  const name = (target: HistorySelection, text: string) =>
    run(async () => {
      if (target === "current") {
        await api(documentApiPath(documentId, "versions"), {
          method: "POST",
          body: { name: text },
        });
        toast(t("versions.named"));
      } else {
        await api(documentApiPath(documentId, "versions", target), {
          method: "PATCH",
          body: { name: text },
        });
      }
      void loadList();
    });

  const restorable = loaded !== null && isDocument(loaded.contentJson) ? loaded : null;
  // A failed restore is told by the editor page; here it only ends the wait.
  const restore = () => {
    if (!restorable) return;
    const label = restorable.name ?? formatDateTime(restorable.createdAt, intl);
    void run(() => props.onRestore(restorable.contentJson as JSONContent, label));
  };

  const headerLine =
    selection === "current"
      ? t("versions.current")
      : loaded
        ? formatDateTime(loaded.createdAt, intl)
        : t("common.loading");
  const preview =
    selection === "current" ? props.currentContent : loaded ? loaded.contentJson : null;

  return (
    // Above the assistant's panel (layer 40), which would otherwise take the clicks meant for
    // the versions beside it; below dialogs and toasts.
    <div
      ref={panel}
      role="dialog"
      aria-modal="true"
      aria-label={t("versions.title")}
      className="no-print fixed inset-0 z-45 flex flex-col bg-canvas"
    >
      <header className="flex h-14 shrink-0 items-center gap-3 border-b border-line bg-surface px-3">
        <IconButton
          data-history-back=""
          label={t("versions.back")}
          icon={<ArrowLeft size={18} aria-hidden="true" />}
          onClick={props.onClose}
        />
        <div className="min-w-0 flex-1">
          <div className="truncate text-[15px] font-semibold text-ink">
            {shownTitle(props.title) || t("doc.untitled")}
          </div>
          <div className="truncate text-xs text-muted">{headerLine}</div>
        </div>
        {canRestore && selection !== "current" && restorable ? (
          <button type="button" disabled={busy} onClick={restore} className={buttonStyles.primary}>
            <History size={15} aria-hidden="true" />
            {t("versions.restore")}
          </button>
        ) : null}
      </header>
      <div className="flex min-h-0 flex-1">
        <section
          aria-label={t("a11y.versionPreview")}
          className="min-w-0 flex-1 overflow-y-auto px-4 py-6"
        >
          <div className="mx-auto min-h-[800px] max-w-[816px] rounded-lg bg-surface px-6 py-10 shadow-sm sm:px-[88px] sm:py-20">
            {previewLoading ? (
              <p className="text-sm text-muted">{t("common.loading")}</p>
            ) : preview ? (
              <SafeDocumentView content={preview} />
            ) : (
              <p className="text-sm text-muted">{t("versions.emptyVersion")}</p>
            )}
          </div>
        </section>
        <VersionList
          versions={versions}
          autoVersionLimit={autoVersionLimit}
          error={listFailure ? errorMessage(t, listFailure.error) : null}
          selection={selection}
          canName={canRestore}
          busy={busy}
          onSelect={(next) => void select(next)}
          onName={name}
        />
      </div>
    </div>
  );
}
