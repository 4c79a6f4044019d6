// The thirteen dictionaries, built into the script and read on first use: the page starts in one
// language (with English behind it), and every byte of the script is paid for at start (fetched
// and parsed), most of it for languages nobody is reading. So the others are compressed, and
// English, read on every start, is plain JSON text: parsed natively, where inflating it in the
// page's script engine took several times as long.
import { inflateSync } from "fflate";
import type { LanguageCode } from "./languages";
import type { Dictionary } from "./translate";
import bn from "../../lang/bn.json?deflated";
import en from "../../lang/en.json?minified";
import es from "../../lang/es.json?deflated";
import fr from "../../lang/fr.json?deflated";
import hi from "../../lang/hi.json?deflated";
import id from "../../lang/id.json?deflated";
import jp from "../../lang/jp.json?deflated";
import ko from "../../lang/ko.json?deflated";
import mr from "../../lang/mr.json?deflated";
import pt from "../../lang/pt.json?deflated";
import ta from "../../lang/ta.json?deflated";
import te from "../../lang/te.json?deflated";
import th from "../../lang/th.json?deflated";

const DEFLATED: Readonly<Record<Exclude<LanguageCode, "en">, string>> = {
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

function inflate(packed: string): Dictionary {
  const text = atob(packed);
  // A plain loop: mapping the text through Uint8Array.from's callback took the web view's
  // script engine several times as long as the inflating itself, on every start.
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return JSON.parse(new TextDecoder().decode(inflateSync(bytes))) as Dictionary;
}

function readOnFirstUse(): Readonly<Record<LanguageCode, Dictionary>> {
  const dictionaries = {} as Record<LanguageCode, Dictionary>;
  const read = (code: LanguageCode): Dictionary =>
    code === "en" ? (JSON.parse(en) as Dictionary) : inflate(DEFLATED[code]);
  for (const code of ["en", ...Object.keys(DEFLATED)] as LanguageCode[]) {
    let parsed: Dictionary | undefined;
    Object.defineProperty(dictionaries, code, {
      enumerable: true,
      get: () => (parsed ??= read(code)),
    });
  }
  return Object.freeze(dictionaries);
}

export const DICTIONARIES = readOnFirstUse();
