// Three equal buttons for the theme preference: follow the desktop, light, dark.
import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { useI18n } from "../../providers/LocaleProvider";
import { useTheme, type ThemePreference } from "../../providers/ThemeProvider";

const CHOICES: ReadonlyArray<{ preference: ThemePreference; Icon: LucideIcon }> = [
  { preference: "system", Icon: Monitor },
  { preference: "light", Icon: Sun },
  { preference: "dark", Icon: Moon },
];

export function ThemeSwitch() {
  const { t } = useI18n();
  const { preference, setPreference } = useTheme();
  return (
    <div
      role="radiogroup"
      aria-label={t("prefs.theme")}
      className="flex gap-1 rounded-[10px] bg-warm p-1"
    >
      {CHOICES.map(({ preference: choice, Icon }) => {
        const chosen = choice === preference;
        const name = t(`prefs.themes.${choice}`);
        return (
          <button
            key={choice}
            type="button"
            role="radio"
            aria-checked={chosen}
            aria-label={name}
            title={name}
            onClick={() => setPreference(choice)}
            className={`flex h-8 flex-1 items-center justify-center rounded-lg ${
              chosen ? "bg-surface text-ink shadow-sm" : "text-muted hover:text-ink"
            }`}
          >
            <Icon size={16} aria-hidden="true" />
          </button>
        );
      })}
    </div>
  );
}
