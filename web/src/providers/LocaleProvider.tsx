// The interface language and the translator every screen reads its texts through.
import { createContext, useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useRequiredContext } from "../lib/contextHook";
import { DICTIONARIES } from "../lib/i18n/dictionaries";
import { initialLanguage } from "../lib/i18n/initialLanguage";
import { LANGUAGE_STORAGE_KEY, languageOf, type LanguageCode } from "../lib/i18n/languages";
import {
  makeTranslate,
  makeTranslateCount,
  type Translate,
  type TranslateCount,
} from "../lib/i18n/translate";
import { readSetting, writeSetting } from "../lib/storage";

export interface I18nValue {
  t: Translate;
  tCount: TranslateCount;
  locale: LanguageCode;
  intl: string;
  setLocale(code: LanguageCode): void;
}

const LocaleContext = createContext<I18nValue | null>(null);

function startLanguage(): LanguageCode {
  return initialLanguage(
    readSetting(LANGUAGE_STORAGE_KEY),
    typeof navigator === "undefined" ? undefined : navigator,
  );
}

export function LocaleProvider({ children }: { children: ReactNode }) {
  const [locale, setLocaleState] = useState<LanguageCode>(startLanguage);

  useEffect(() => {
    document.documentElement.lang = languageOf(locale).documentLang;
  }, [locale]);

  const setLocale = useCallback((code: LanguageCode) => {
    setLocaleState(code);
    writeSetting(LANGUAGE_STORAGE_KEY, code);
  }, []);

  const value = useMemo(() => {
    const t = makeTranslate(DICTIONARIES[locale] ?? DICTIONARIES.en, DICTIONARIES.en);
    return { t, tCount: makeTranslateCount(t), locale, intl: languageOf(locale).intl, setLocale };
  }, [locale, setLocale]);
  return <LocaleContext.Provider value={value}>{children}</LocaleContext.Provider>;
}

export function useI18n(): I18nValue {
  return useRequiredContext(LocaleContext, "useI18n", "LocaleProvider");
}
