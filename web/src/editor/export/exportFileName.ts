// The file name of a downloaded document, made from its title: a name that the web view keeps as
// given, cut by whole characters as people see them, and always ending in the format's extension.
// The web view drops a download's name that holds a control character (the file would come out
// without its extension) and turns each format character (a joiner, a direction mark) into "_".

const TITLE_CHARACTERS = 120;
// A file name holds 255 bytes; the window shell puts " (9999)" at most before the extension of a
// name that is taken.
const NAME_BYTES = 255 - " (9999)".length;
// Characters that file systems refuse, and control characters (a line feed, a carriage return, a
// tab): each run of them is one blank.
const REFUSED = /[\\/:*?"<>|\p{Cc}]+/gu;
// Format characters: a joiner inside a joined emoji, direction marks and overrides. Left out, a
// joined emoji is its pieces side by side rather than pieces with "_" between them.
const FORMAT = /\p{Cf}/gu;

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
const utf8 = new TextEncoder();

/**
 * The file name for a title: trimmed ("Untitled" when empty), every run of refused characters
 * turned into one blank, cut to 120 characters (a flag or a joined emoji counts as one and is
 * never cut in two) and to what a file name holds, format characters left out, then the
 * extension. A name made only of dots and blanks ("../" gives ".. ") is "Untitled document": the
 * web view drops dots and blanks at the ends of a download's name, which would leave only the
 * extension.
 */
export function exportFileName(title: string, extension: string): string {
  const base = (title.trim() || "Untitled").replace(REFUSED, " ");
  let cut = "";
  let count = 0;
  let bytes = utf8.encode(`.${extension}`).length;
  for (const { segment } of graphemes.segment(base)) {
    bytes += utf8.encode(segment).length;
    if (count === TITLE_CHARACTERS || bytes > NAME_BYTES) break;
    cut += segment;
    count++;
  }
  const name = cut.replace(FORMAT, "");
  return `${/^[.\s]*$/.test(name) ? "Untitled document" : name}.${extension}`;
}
