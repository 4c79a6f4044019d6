// How the document's saving stands, in the top bar: a spinner while connecting or saving, a
// warning while offline or failing, else when it was last saved; shown only when the top bar is
// at least 640 px wide. The announcer beside it tells assistive technology when saving fails,
// and when it works again after a failure.
import { useEffect, useRef, useState } from "react";
import { AlertTriangle, Check, LoaderCircle } from "lucide-react";
import { formatRelativeTime } from "../../../lib/format/dates";
import type { Translate } from "../../../lib/i18n/translate";
import { useI18n } from "../../../providers/LocaleProvider";
import type { SyncStatus } from "../../../sync/DocumentSyncProvider";
import { useSyncStatus } from "../openDocument";

/** The save state is drawn again this often, so "Last edit 3 minutes ago" moves on. */
export const SAVE_STATE_REFRESH_MS = 30_000;

export interface SaveStateProps {
  status: SyncStatus;
  editable: boolean;
  lastSnapshotAt: string | null;
}

const PROBLEMS: readonly SyncStatus[] = ["offline", "error"];

/** The save state's words; empty for a read-only document once everything is saved. */
export function saveStateText(
  t: Translate,
  intl: string,
  { status, editable, lastSnapshotAt }: SaveStateProps,
  now: Date = new Date(),
): string {
  if (status !== "saved") return t(`status.${status}`);
  if (!editable) return "";
  return lastSnapshotAt
    ? t("status.lastEdit", { when: formatRelativeTime(lastSnapshotAt, intl, now) })
    : t("status.saved");
}

export function SyncStatusIndicator(props: SaveStateProps) {
  const { t, intl } = useI18n();
  const [, redraw] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => redraw((count) => count + 1), SAVE_STATE_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  const text = saveStateText(t, intl, props);
  if (text === "") return null;
  const problem = PROBLEMS.includes(props.status);
  const busy = props.status === "connecting" || props.status === "saving";
  const icon = problem ? (
    <AlertTriangle size={14} aria-hidden="true" />
  ) : busy ? (
    <LoaderCircle size={14} aria-hidden="true" className="animate-spin" />
  ) : (
    <Check size={14} aria-hidden="true" />
  );
  return (
    <span
      className={`hidden items-center gap-1 text-xs whitespace-nowrap topbar-wide:inline-flex ${
        problem ? "text-red-600 dark:text-red-400" : "text-muted"
      }`}
    >
      {icon}
      {text}
    </span>
  );
}

/** A hidden live region: says when saving fails, and "Saved" once it works again. */
export function SyncStatusAnnouncer({
  status,
  editable,
}: {
  status: SyncStatus;
  editable: boolean;
}) {
  const { t } = useI18n();
  const [message, setMessage] = useState("");
  const last = useRef(status);
  const problemAnnounced = useRef(false);
  useEffect(() => {
    if (last.current === status) return;
    last.current = status;
    if (PROBLEMS.includes(status)) {
      problemAnnounced.current = true;
      setMessage(t(`status.${status}`));
    } else if (status === "saved" && problemAnnounced.current) {
      problemAnnounced.current = false;
      setMessage(editable ? t("status.saved") : "");
    }
  }, [status, editable, t]);
  return (
    <span role="status" aria-live="polite" className="sr-only">
      {message}
    </span>
  );
}

/**
 * The save state and its announcer, reading the sync status as it changes. Edits the store has
 * taken while their snapshot was refused are not saved as the lists and versions read them: the
 * state then shows the failure.
 */
export function SaveState({
  editable,
  lastSnapshotAt,
  snapshotFailed,
}: Omit<SaveStateProps, "status"> & { snapshotFailed: boolean }) {
  const synced = useSyncStatus();
  const status = snapshotFailed && synced === "saved" ? "error" : synced;
  return (
    <>
      <SyncStatusIndicator status={status} editable={editable} lastSnapshotAt={lastSnapshotAt} />
      <SyncStatusAnnouncer status={status} editable={editable} />
    </>
  );
}
