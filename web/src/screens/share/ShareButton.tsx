// The top bar's share button: its mark tells whether the document is on this computer only,
// open to anyone with its link, or restricted. Its word shows when the top bar has room.
import { Link2, Lock, Monitor } from "lucide-react";
import { useI18n } from "../../providers/LocaleProvider";
import { useOpenDocument, usePageControls } from "../editor/openDocument";

export function ShareButton() {
  const { t } = useI18n();
  const { local, doc } = useOpenDocument();
  const { commands } = usePageControls();
  const Icon = local ? Monitor : doc.linkAccess === "link" ? Link2 : Lock;
  return (
    <button
      type="button"
      aria-haspopup="dialog"
      aria-label={t("menu.share")}
      title={t("menu.share")}
      onClick={commands.openShare}
      className="inline-flex h-9 items-center gap-1.5 rounded-full bg-share px-3 text-[13px] font-semibold text-share-ink hover:bg-share-hover"
    >
      <Icon size={16} aria-hidden="true" />
      <span className="hidden topbar-wide:inline">{t("menu.share")}</span>
    </button>
  );
}
