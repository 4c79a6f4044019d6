// Cutting page text to a number of UTF-16 code units, as the page's strings count them, without
// ever keeping half of a surrogate pair: a lone half is not valid text for the JSON the native
// side reads, and the whole call carrying it would fail.

/** The first `limit` code units of `text`, one fewer when the cut would split a pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let end = Math.max(0, limit);
  if (
    end > 0 &&
    isHighSurrogate(text.charCodeAt(end - 1)) &&
    isLowSurrogate(text.charCodeAt(end))
  ) {
    end -= 1;
  }
  return text.slice(0, end);
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}
