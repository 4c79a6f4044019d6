// The dictionaries must agree with the English one key for key, so that no screen falls back to
// English or to a bare key in another language.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { DICTIONARIES } from "../lib/i18n/dictionaries";
import { LANGUAGES } from "../lib/i18n/languages";
import { lookup, type Dictionary } from "../lib/i18n/translate";

function flatten(dictionary: Dictionary, prefix = ""): [string, string][] {
  return Object.entries(dictionary).flatMap(([name, value]) =>
    typeof value === "string"
      ? [[prefix + name, value] as [string, string]]
      : flatten(value, `${prefix}${name}.`),
  );
}

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

const english = DICTIONARIES.en;
const englishEntries = flatten(english);
const englishKeys = englishEntries.map(([key]) => key);

describe.each(LANGUAGES.map((language) => language.code))("the %s dictionary", (code) => {
  const entries = flatten(DICTIONARIES[code]);
  const texts = new Map(entries);

  it("has exactly the English keys, in the same order", () => {
    expect(entries.map(([key]) => key)).toEqual(englishKeys);
  });

  it("keeps every key's placeholders", () => {
    const differing = englishEntries.filter(
      ([key, text]) => placeholders(texts.get(key) ?? "").join() !== placeholders(text).join(),
    );
    expect(differing.map(([key]) => key)).toEqual([]);
  });

  it("holds no empty text and no stray braces", () => {
    const bad = entries.filter(
      ([, text]) => text.trim() === "" || /\{|\}/.test(text.replace(/\{\{\w+\}\}/g, "")),
    );
    expect(bad.map(([key]) => key)).toEqual([]);
  });
});

const translated = LANGUAGES.map((language) => language.code).filter((code) => code !== "en");

describe.each(translated)("the %s dictionary", (code) => {
  it("is translated, not copied from English", () => {
    // Names, plan tiers and format samples may stay as they are; running text may not.
    const texts = new Map(flatten(DICTIONARIES[code]));
    const copied = englishEntries.filter(
      ([key, text]) => texts.get(key) === text && /[a-z]{3,}\s+[a-z]{3,}/i.test(text),
    );
    expect(copied.map(([key]) => key)).toEqual([]);
  });
});

describe("the English dictionary", () => {
  it("has both halves of every plural pair", () => {
    const stems = (suffix: string) =>
      englishKeys.filter((key) => key.endsWith(suffix)).map((key) => key.slice(0, -suffix.length));
    expect(stems("_one")).toEqual(stems("_other"));
    expect(stems("_one")).toHaveLength(9);
  });
});

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe("the page's sources", () => {
  it("use only keys that exist", () => {
    const root = join(__dirname, "..");
    const literal = /\bt(?:Count)?\(\s*"([a-zA-Z0-9_.]+)"/g;
    const unknown: string[] = [];
    for (const file of sourceFiles(root)) {
      for (const [, key] of readFileSync(file, "utf8").matchAll(literal)) {
        const found =
          lookup(english, key as string) !== undefined ||
          (lookup(english, `${key}_one`) !== undefined &&
            lookup(english, `${key}_other`) !== undefined);
        if (!found) unknown.push(`${file}: ${key}`);
      }
    }
    expect(unknown).toEqual([]);
  });
});
