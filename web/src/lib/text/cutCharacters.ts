// Cutting text to a number of characters for fields the native side reads as JSON: the cut
// counts whole code points, so it never leaves half of a surrogate pair behind (half a pair is
// not valid text there, and the whole call would fail).

/** The first `limit` characters of `text`, each a whole code point. */
export function cutCharacters(text: string, limit: number): string {
  let count = 0;
  for (let index = 0; index < text.length; count++) {
    if (count === limit) return text.slice(0, index);
    const code = text.codePointAt(index)!;
    index += code > 0xffff ? 2 : 1;
  }
  return text;
}
