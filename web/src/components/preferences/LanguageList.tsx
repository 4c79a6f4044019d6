// The thirteen interface languages, each written in its own name.
import { Check } from "lucide-react";
import { LANGUAGES } from "../../lib/i18n/languages";
import { useI18n } from "../../providers/LocaleProvider";

export function LanguageList({ onPick }: { onPick?: () => void }) {
  const { locale, setLocale } = useI18n();
  return (
    <ul className="grid grid-cols-2 gap-0.5 p-1">
      {LANGUAGES.map((language) => {
        const current = language.code === locale;
        return (
          <li key={language.code}>
            <button
              type="button"
              lang={language.documentLang}
              aria-current={current ? "true" : undefined}
              onClick={() => {
                onPick?.();
                if (!current) setLocale(language.code);
              }}
              className={`flex w-full items-center justify-between gap-1 rounded-lg px-2.5 py-1.5 text-left text-[13px] text-ink hover:bg-warm ${
                current ? "font-semibold" : ""
              }`}
            >
              <span className="truncate">{language.name}</span>
              {current ? (
                <Check size={14} aria-hidden="true" className="shrink-0 text-brand-fg" />
              ) : null}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
