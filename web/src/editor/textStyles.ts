// The text style values the toolbar offers, and the checks that keep every stored or shown style
// value to them: a colour, font or size from anywhere else (pasted HTML, another page through the
// shared document, an old snapshot) is treated as unset.

export interface FontFamilyChoice {
  /** Shown in the font menu; the default's label is the translation key "toolbar.defaultFont". */
  label: string;
  /** The CSS font-family value, or null for the default (no font family set). */
  value: string | null;
}

export const FONT_FAMILIES: readonly FontFamilyChoice[] = [
  { label: "toolbar.defaultFont", value: null },
  { label: "Serif", value: 'Georgia, "Noto Serif KR", serif' },
  { label: "Mono", value: "ui-monospace, SFMono-Regular, Menlo, monospace" },
  { label: "Arial", value: "Arial, Helvetica, sans-serif" },
];

export const FONT_SIZES = [
  "11px",
  "12px",
  "14px",
  "15px",
  "16px",
  "18px",
  "20px",
  "24px",
  "30px",
  "36px",
] as const;

export const TEXT_COLORS = [
  "#000000",
  "#434343",
  "#666666",
  "#999999",
  "#b7b7b7",
  "#dc2626",
  "#ea580c",
  "#ca8a04",
  "#16a34a",
  "#0891b2",
  "#2563eb",
  "#7c3aed",
  "#c026d3",
  "#db2777",
  "#92400e",
] as const;

export const HIGHLIGHT_COLORS = [
  "#fef08a",
  "#fde68a",
  "#fed7aa",
  "#fecaca",
  "#fbcfe8",
  "#e9d5ff",
  "#c7d2fe",
  "#bfdbfe",
  "#a5f3fc",
  "#bbf7d0",
] as const;

/**
 * The custom property in which drawn text of a colour of its own also names that colour, so that
 * a highlight inside it can keep it.
 */
export const OWN_TEXT_COLOR_PROPERTY = "--doc-text-color";

/**
 * The ink of highlighted text wherever a highlight is drawn (editor, preview, export). Every
 * highlight colour is light, in the dark theme as well, so the text on one takes the document's
 * ink of the light theme, unless it has a colour of its own.
 */
export const HIGHLIGHT_INK = `var(${OWN_TEXT_COLOR_PROPERTY}, #1f1f1f)`;

/** The muted colour of the templates' meta lines; content may carry it beside the offered ones. */
export const TEMPLATE_META_COLOR = "#847971";

const ALLOWED_TEXT_COLORS: readonly string[] = [...TEXT_COLORS, TEMPLATE_META_COLOR];

/** The allowed text colour that the value names (hex in any case, or rgb()), else null. */
export function pickTextColor(value: unknown): string | null {
  return pickColor(value, ALLOWED_TEXT_COLORS);
}

/** The listed highlight colour that the value names, else null. */
export function pickHighlightColor(value: unknown): string | null {
  return pickColor(value, HIGHLIGHT_COLORS);
}

/** The listed font family the value names (quotes and spacing aside), else null. */
export function pickFontFamily(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const wanted = fontKey(value);
  return FONT_FAMILIES.find((font) => font.value && fontKey(font.value) === wanted)?.value ?? null;
}

/** The listed font size the value names, else null. */
export function pickFontSize(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const wanted = value.trim().toLowerCase();
  return FONT_SIZES.find((size) => size === wanted) ?? null;
}

function fontKey(value: string): string {
  return value.replace(/["'\s]/g, "").toLowerCase();
}

function pickColor(value: unknown, list: readonly string[]): string | null {
  if (typeof value !== "string") return null;
  const hex = toHex(value.trim().toLowerCase());
  return list.find((color) => color === hex) ?? null;
}

function toHex(color: string): string {
  const rgb = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/.exec(color);
  if (!rgb) return color;
  const channels = rgb.slice(1).map(Number);
  if (channels.some((channel) => channel > 255)) return color;
  return `#${channels.map((channel) => channel.toString(16).padStart(2, "0")).join("")}`;
}
