// What the window shell says when the page's web process stopped (a crash) and it loaded the
// page again (the window event "docs-desktop:page-reloaded", no detail, and the mark
// `window.docsDesktopPageReloaded`): a notice that stays until the user closes it, shown once for
// each time the page was reloaded so.
import { X } from "lucide-react";
import { useSyncExternalStore } from "react";
import { useI18n } from "../../providers/LocaleProvider";

export const PAGE_RELOADED_EVENT = "docs-desktop:page-reloaded";

interface MarkedWindow {
  docsDesktopPageReloaded?: unknown;
}

// The shell may tell the page before React has drawn anything, and even before the entry module
// runs (once the load has finished, which need not wait for the module scripts): the event is
// heard from the moment the entry module runs, the mark read then, and either kept here until the
// notice is closed.
let reloaded = false;
const watchers = new Set<() => void>();

function setReloaded(value: boolean) {
  reloaded = value;
  watchers.forEach((watcher) => watcher());
}

/**
 * Starts hearing the shell's event, and takes its mark if the shell told the page already;
 * called once by the entry module, before the first render. Answers the end of it, which also
 * forgets what was heard.
 */
export function watchPageReloaded(target: Window): () => void {
  const onReloaded = () => setReloaded(true);
  target.addEventListener(PAGE_RELOADED_EVENT, onReloaded);
  if ((target as MarkedWindow).docsDesktopPageReloaded === true) onReloaded();
  return () => {
    target.removeEventListener(PAGE_RELOADED_EVENT, onReloaded);
    setReloaded(false);
  };
}

function subscribe(watcher: () => void) {
  watchers.add(watcher);
  return () => void watchers.delete(watcher);
}

export function PageReloadedNotice() {
  const { t } = useI18n();
  const shown = useSyncExternalStore(subscribe, () => reloaded);
  if (!shown) return null;
  return (
    <div
      role="alert"
      className="no-print fixed right-5 bottom-12 z-60 flex max-w-sm items-start gap-3 rounded-xl bg-surface px-4 py-3 text-[13px] text-ink shadow-lg ring-1 ring-line"
    >
      <p className="pt-0.5">{t("desktop.reloaded.notice")}</p>
      <button
        type="button"
        aria-label={t("common.close")}
        title={t("common.close")}
        className="-m-1 shrink-0 rounded-md p-1 text-mid hover:bg-warm hover:text-ink"
        onClick={() => setReloaded(false)}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
