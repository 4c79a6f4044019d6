// What the window shell says about a download the page started (the window event
// "docs-desktop:download" with {outcome: "saved" | "failed", name}): a toast naming the file as it
// was saved, or an error toast when it could not be saved.
import { useEffect } from "react";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";

export const DOWNLOAD_EVENT = "docs-desktop:download";

export function DownloadNotices() {
  const toast = useToast();
  const { t } = useI18n();
  useEffect(() => {
    function onDownload(event: Event) {
      const detail: unknown = (event as CustomEvent<unknown>).detail;
      if (typeof detail !== "object" || detail === null) return;
      const { outcome, name } = detail as { outcome?: unknown; name?: unknown };
      if (typeof name !== "string") return;
      if (outcome === "saved") toast(t("desktop.downloads.saved", { name }));
      if (outcome === "failed") toast(t("desktop.downloads.failed", { name }), "error");
    }
    window.addEventListener(DOWNLOAD_EVENT, onDownload);
    return () => window.removeEventListener(DOWNLOAD_EVENT, onDownload);
  }, [toast, t]);
  return null;
}
