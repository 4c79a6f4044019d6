// The thirteen interface languages, in the order the language lists show them. Japanese is "jp"
// inside the page; only the document language and the formatting locale say "ja".

export const LANGUAGES = [
  { code: "en", name: "English", documentLang: "en", intl: "en-US" },
  { code: "ko", name: "한국어", documentLang: "ko", intl: "ko-KR" },
  { code: "jp", name: "日本語", documentLang: "ja", intl: "ja-JP" },
  { code: "es", name: "Español", documentLang: "es", intl: "es-ES" },
  { code: "fr", name: "Français", documentLang: "fr", intl: "fr-FR" },
  { code: "pt", name: "Português", documentLang: "pt", intl: "pt-BR" },
  { code: "id", name: "Bahasa Indonesia", documentLang: "id", intl: "id-ID" },
  { code: "th", name: "ไทย", documentLang: "th", intl: "th-TH" },
  { code: "hi", name: "हिन्दी", documentLang: "hi", intl: "hi-IN" },
  { code: "bn", name: "বাংলা", documentLang: "bn", intl: "bn-BD" },
  { code: "ta", name: "தமிழ்", documentLang: "ta", intl: "ta-IN" },
  { code: "te", name: "తెలుగు", documentLang: "te", intl: "te-IN" },
  { code: "mr", name: "मराठी", documentLang: "mr", intl: "mr-IN" },
] as const;

export type Language = (typeof LANGUAGES)[number];
export type LanguageCode = Language["code"];

export const DEFAULT_LANGUAGE: LanguageCode = "en";
export const LANGUAGE_STORAGE_KEY = "docs_lang";

export function isLanguageCode(value: unknown): value is LanguageCode {
  return LANGUAGES.some((language) => language.code === value);
}

/** The language's row; an unknown code (never passed by the page) reads as English. */
export function languageOf(code: string): Language {
  return LANGUAGES.find((language) => language.code === code) ?? LANGUAGES[0];
}
