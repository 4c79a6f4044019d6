// The rows of the keyboard shortcuts dialog: the description's key under "shortcuts.", and the
// keys as shown. The last row shows the Markdown input rules in place of keys.

export interface ShortcutRow {
  description: string;
  keys: string | null;
}

export const SHORTCUT_ROWS: readonly ShortcutRow[] = [
  { description: "formatting", keys: "Ctrl+B / Ctrl+I / Ctrl+U" },
  { description: "strike", keys: "Ctrl+Shift+S" },
  { description: "headings", keys: "Ctrl+Alt+1~4" },
  { description: "normal", keys: "Ctrl+Alt+0" },
  { description: "lists", keys: "Ctrl+Shift+7 / 8 / 9" },
  { description: "link", keys: "Ctrl+K" },
  { description: "comment", keys: "Ctrl+Alt+M" },
  { description: "slash", keys: "/" },
  { description: "focusMode", keys: "Ctrl+." },
  { description: "find", keys: "Ctrl+F / Ctrl+H" },
  { description: "undo", keys: "Ctrl+Z / Ctrl+Y" },
  { description: "print", keys: "Ctrl+P" },
  { description: "help", keys: "Ctrl+/" },
  { description: "markdown", keys: null },
];
