// The thirteen dictionaries, built into the script.
import type { LanguageCode } from "./languages";
import type { Dictionary } from "./translate";
import bn from "../../lang/bn.json";
import en from "../../lang/en.json";
import es from "../../lang/es.json";
import fr from "../../lang/fr.json";
import hi from "../../lang/hi.json";
import id from "../../lang/id.json";
import jp from "../../lang/jp.json";
import ko from "../../lang/ko.json";
import mr from "../../lang/mr.json";
import pt from "../../lang/pt.json";
import ta from "../../lang/ta.json";
import te from "../../lang/te.json";
import th from "../../lang/th.json";

export const DICTIONARIES: Readonly<Record<LanguageCode, Dictionary>> = {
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
