// The editor page's own keys. The window listener does not ask whether the editor already used a
// key: Ctrl+. (superscript), Ctrl+Shift+H (highlight) and Ctrl+Shift+S (strike) also reach the
// editor's extensions when pressed inside it, and both actions take place.
export type ShortcutAction =
  | "exitFocus"
  | "toggleFocus"
  | "find"
  | "replace"
  | "save"
  | "comment"
  | "shortcuts"
  | "link"
  | "clearFormatting"
  | "print";

export interface ShortcutState {
  focusMode: boolean;
  editable: boolean;
  /** The key was pressed inside the editor's content. */
  fromEditor: boolean;
}

export function shortcutFor(event: KeyboardEvent, state: ShortcutState): ShortcutAction | null {
  if (event.key === "Escape") {
    return state.focusMode && (state.fromEditor || !event.defaultPrevented) ? "exitFocus" : null;
  }
  if (!event.ctrlKey && !event.metaKey) return null;
  const key = event.key.toLowerCase();
  const plain = !event.shiftKey && !event.altKey;
  if (key === "." && plain) return "toggleFocus";
  if (key === "f" && plain) return "find";
  if (key === "h" && !event.altKey) return state.editable ? "replace" : null;
  if (key === "s") return "save";
  if (event.altKey && (key === "m" || event.code === "KeyM")) return "comment";
  if (key === "/") return "shortcuts";
  if (key === "k") return state.editable ? "link" : null;
  // The web view has no key of its own for printing; the toolbar and File menu show Ctrl+P.
  if (key === "p" && plain) return "print";
  // The Format menu shows Ctrl+\ beside "Clear formatting"; no extension binds it.
  if (key === "\\" && plain) return state.editable ? "clearFormatting" : null;
  return null;
}
