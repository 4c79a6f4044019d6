// How a person is named on screen.

/** Anyone the page draws: users, document owners, share members, comment authors. */
export interface Person {
  id?: unknown;
  name?: string | null;
  email?: string | null;
  profileImage?: string | null;
}

export function displayName(person: Person | null | undefined, fallback = "?"): string {
  const name = person?.name?.trim();
  if (name) return name;
  const local = person?.email?.split("@")[0];
  return local || fallback;
}

/** The first character (a whole code point) of the trimmed text, upper-cased; "?" for none. */
export function initialOf(text: string): string {
  const [first] = text.trim();
  return first ? first.toUpperCase() : "?";
}
