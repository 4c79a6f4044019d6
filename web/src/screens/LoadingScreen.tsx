// Shown while the session is being restored at start.
import { LoaderCircle } from "lucide-react";
import { useI18n } from "../providers/LocaleProvider";

export function LoadingScreen() {
  const { t } = useI18n();
  return (
    <div className="flex min-h-screen items-center justify-center">
      <LoaderCircle size={22} aria-hidden="true" className="animate-spin text-muted" />
      <span role="status" className="sr-only">
        {t("common.loading")}
      </span>
    </div>
  );
}
