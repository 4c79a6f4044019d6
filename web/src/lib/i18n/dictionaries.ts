// The thirteen dictionaries, built into the script as text and read on first use: the page
// starts in one language (with English behind it), and turning every dictionary into objects
// at start would cost time and memory for languages nobody is reading.
import type { LanguageCode } from "./languages";
import type { Dictionary } from "./translate";
import bn from "../../lang/bn.json?compact";
import en from "../../lang/en.json?compact";
import es from "../../lang/es.json?compact";
import fr from "../../lang/fr.json?compact";
import hi from "../../lang/hi.json?compact";
import id from "../../lang/id.json?compact";
import jp from "../../lang/jp.json?compact";
import ko from "../../lang/ko.json?compact";
import mr from "../../lang/mr.json?compact";
import pt from "../../lang/pt.json?compact";
import ta from "../../lang/ta.json?compact";
import te from "../../lang/te.json?compact";
import th from "../../lang/th.json?compact";

const SOURCES: Readonly<Record<LanguageCode, string>> = {
  en,
  ko,
  jp,
  es,
  fr,
  pt,
  id,
  th,
  hi,
  bn,
  ta,
  te,
  mr,
};

function readOnFirstUse(): Readonly<Record<LanguageCode, Dictionary>> {
  const dictionaries = {} as Record<LanguageCode, Dictionary>;
  for (const code of Object.keys(SOURCES) as LanguageCode[]) {
    let parsed: Dictionary | undefined;
    Object.defineProperty(dictionaries, code, {
      enumerable: true,
      get: () => (parsed ??= JSON.parse(SOURCES[code]) as Dictionary),
    });
  }
  return Object.freeze(dictionaries);
}

export const DICTIONARIES = readOnFirstUse();
