// The interface language at start: the stored choice, else the browser's preferences.
import { DEFAULT_LANGUAGE, isLanguageCode, type LanguageCode } from "./languages";

interface PreferredLanguages {
  languages?: readonly string[];
  language?: string;
}

/** Reads the preferences like an Accept-Language header and answers the first supported code. */
export function languageFromPreferences(header: string): LanguageCode | null {
  const items = header.split(",").map((item, order) => {
    const [tag = "", parameter = "q=1"] = item.trim().split(";");
    const quality = Number(parameter.trim().replace("q=", ""));
    return { tag: tag.trim().toLowerCase(), quality: Number.isNaN(quality) ? 0 : quality, order };
  });
  items.sort((a, b) => b.quality - a.quality || a.order - b.order);
  for (const { tag } of items) {
    const primary = tag.split("-")[0];
    const code = primary === "ja" ? "jp" : primary;
    if (isLanguageCode(code)) return code;
  }
  return null;
}

export function initialLanguage(
  stored: string | null,
  navigator: PreferredLanguages | undefined,
): LanguageCode {
  if (isLanguageCode(stored)) return stored;
  if (!navigator) return DEFAULT_LANGUAGE;
  const preferred = navigator.languages?.length
    ? navigator.languages
    : navigator.language
      ? [navigator.language]
      : [];
  return languageFromPreferences(preferred.join(",")) ?? DEFAULT_LANGUAGE;
}
