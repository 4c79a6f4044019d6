// Theme and language, as one block inside a pop-up panel.
import { useI18n } from "../../providers/LocaleProvider";
import { MenuSectionLabel, MenuSeparator } from "../menu/MenuItem";
import { LanguageList } from "./LanguageList";
import { ThemeSwitch } from "./ThemeSwitch";

export function PreferencesPanel({ close }: { close: () => void }) {
  const { t } = useI18n();
  return (
    <div className="py-1">
      <MenuSectionLabel>{t("prefs.theme")}</MenuSectionLabel>
      <div className="px-3 pb-1">
        <ThemeSwitch />
      </div>
      <MenuSeparator />
      <MenuSectionLabel>{t("prefs.language")}</MenuSectionLabel>
      <LanguageList onPick={close} />
    </div>
  );
}
