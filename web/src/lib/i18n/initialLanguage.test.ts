import { describe, expect, it } from "vitest";
import { initialLanguage, languageFromPreferences } from "./initialLanguage";

describe("initialLanguage", () => {
  it.each<[string, string | null, { languages?: string[]; language?: string } | undefined, string]>(
    [
      ["a stored supported code wins", "ko", { languages: ["fr"] }, "ko"],
      ["Japanese then English", null, { languages: ["ja-JP", "en"] }, "jp"],
      [
        "German is skipped, quality decides",
        null,
        { languages: ["de-DE", "fr;q=0.8", "en;q=0.5"] },
        "fr",
      ],
      ["stored de is ignored", "de", { languages: ["es-ES"] }, "es"],
      ["stored ja is ignored (the code is jp)", "ja", { languages: ["pt-BR"] }, "pt"],
      ["no navigator", null, undefined, "en"],
      ["single language when there is no list", null, { language: "th-TH" }, "th"],
      [
        "an empty list falls back to the single language",
        null,
        { languages: [], language: "hi" },
        "hi",
      ],
      ["nothing supported", null, { languages: ["de", "it"] }, "en"],
      ["nothing at all", null, {}, "en"],
    ],
  )("%s", (_name, stored, navigator, expected) => {
    expect(initialLanguage(stored, navigator)).toBe(expected);
  });
});

describe("languageFromPreferences", () => {
  it.each<[string, string | null]>([
    ["en;q=0.5, ko;q=0.9", "ko"],
    ["ta;q=0.5, te;q=0.5", "ta"],
    ["bn;q=abc, mr", "mr"],
    [" ID-id ; q=1 ", "id"],
    ["JA", "jp"],
    ["jp", "jp"],
    ["zh-CN, de", null],
    ["", null],
  ])("%j → %j", (header, expected) => {
    expect(languageFromPreferences(header)).toBe(expected);
  });
});
