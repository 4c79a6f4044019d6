// The globe button that opens theme and language choices.
import { Globe } from "lucide-react";
import { languageOf } from "../../lib/i18n/languages";
import { useI18n } from "../../providers/LocaleProvider";
import { buttonStyles } from "../ui/controlStyles";
import { PopupMenu } from "../menu/PopupMenu";
import { PreferencesPanel } from "./PreferencesPanel";

export function PreferencesMenu({ align = "right" }: { align?: "left" | "right" }) {
  const { t, locale } = useI18n();
  return (
    <PopupMenu
      kind="dialog"
      align={align}
      width={280}
      label={t("prefs.title")}
      title={t("prefs.title")}
      triggerClassName={buttonStyles.ghost}
      trigger={() => (
        <>
          <Globe size={16} aria-hidden="true" />
          <span className="hidden sm:inline">{languageOf(locale).name}</span>
        </>
      )}
    >
      {(close) => <PreferencesPanel close={close} />}
    </PopupMenu>
  );
}
