// Looking a dotted key up in a dictionary, with English and then the key itself as fallbacks.

export type Dictionary = { readonly [name: string]: string | Dictionary };
export type Variables = Readonly<Record<string, unknown>>;
export type Translate = (key: string, variables?: Variables) => string;
export type TranslateCount = (key: string, count: number, variables?: Variables) => string;

const hasOwn = (object: object, name: string) => Object.prototype.hasOwnProperty.call(object, name);

/** The text under `key`, walking own members only (so "constructor" or "__proto__" find nothing). */
export function lookup(dictionary: Dictionary, key: string): string | undefined {
  let node: string | Dictionary | undefined = dictionary;
  for (const name of key.split(".")) {
    if (typeof node !== "object" || !hasOwn(node, name)) return undefined;
    node = node[name];
  }
  return typeof node === "string" ? node : undefined;
}

export function fillPlaceholders(text: string, variables: Variables): string {
  return text.replace(/\{\{(\w+)\}\}/g, (placeholder, name: string) =>
    hasOwn(variables, name) ? String(variables[name]) : placeholder,
  );
}

/**
 * A text's placeholders filled with values that are not all text (a name drawn in an isolate of
 * its own, say): the pieces of the text in order, each placeholder that has a value replaced by
 * it, empty pieces left out. A placeholder without a value stays as it is written.
 */
export function fillParts<T>(text: string, values: Readonly<Record<string, T>>): (string | T)[] {
  const parts: (string | T)[] = [];
  let rest = 0;
  for (const match of text.matchAll(/\{\{(\w+)\}\}/g)) {
    const name = match[1] as string;
    if (!hasOwn(values, name)) continue;
    parts.push(text.slice(rest, match.index), values[name] as T);
    rest = match.index + match[0].length;
  }
  parts.push(text.slice(rest));
  return parts.filter((part) => part !== "");
}

export function makeTranslate(current: Dictionary, english: Dictionary): Translate {
  return (key, variables) => {
    const text = lookup(current, key) ?? lookup(english, key);
    if (text === undefined) {
      console.warn(`[docs] missing translation: ${key}`);
      return key;
    }
    return variables ? fillPlaceholders(text, variables) : text;
  };
}

export function makeTranslateCount(t: Translate): TranslateCount {
  return (key, count, variables) =>
    t(`${key}${count === 1 ? "_one" : "_other"}`, { count, ...variables });
}
