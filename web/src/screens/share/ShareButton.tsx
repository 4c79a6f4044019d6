// The top bar's share button: its mark tells whether the document is on this computer only,
// open to anyone with its link, or restricted.
import { Link2, Lock, Monitor } from "lucide-react";
import { buttonStyles } from "../../components/ui/controlStyles";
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
      className={buttonStyles.primary}
    >
      <Icon size={15} aria-hidden="true" />
      <span className="hidden sm:inline">{t("menu.share")}</span>
    </button>
  );
}
