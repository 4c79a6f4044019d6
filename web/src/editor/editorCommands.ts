// Every command the menus, the toolbar, the slash menu and the page's keys run on the editor,
// once: what it does, when it is on, when it can act, and the key hint shown beside it.
import type { Editor } from "@tiptap/core";
import { yUndoPluginKey } from "@tiptap/y-tiptap";
import { HEADING_LEVELS, type HeadingLevel } from "./attributeRules";
import { requestImagePrompt, requestLinkPrompt } from "./promptRequest";

export interface CommandContext {
  /** The formatting locale of the interface language. */
  intl: string;
}

export interface EditorCommand {
  run(editor: Editor, context: CommandContext): void;
  /** On (pressed, checked) at the current selection. */
  active?(editor: Editor): boolean;
  /** Can act at the current selection; commands without it always can. */
  enabled?(editor: Editor): boolean;
  /** The key hint shown beside the command. */
  shortcut?: string;
}

export type Alignment = "left" | "center" | "right" | "justify";

export const ALIGNMENTS: readonly Alignment[] = ["left", "center", "right", "justify"];

/** The selection's alignment; left when none is set. */
export function currentAlignment(editor: Editor): Alignment {
  return (
    ALIGNMENTS.find((value) => value !== "left" && editor.isActive({ textAlign: value })) ?? "left"
  );
}

/** Today's date as text, the way the menus insert it. */
export function todayText(intl: string, now: Date = new Date()): string {
  return new Intl.DateTimeFormat(intl, {
    weekday: "short",
    day: "numeric",
    month: "long",
    year: "numeric",
  }).format(now);
}

export type { HeadingLevel };

/** A heading of that level, or a paragraph for 0. */
export function setBlockLevel(editor: Editor, level: HeadingLevel | 0): void {
  if (level === 0) editor.chain().focus().setParagraph().run();
  else editor.chain().focus().setHeading({ level }).run();
}

/** The heading level at the selection, 0 outside headings. */
export function currentBlockLevel(editor: Editor): HeadingLevel | 0 {
  return HEADING_LEVELS.find((level) => editor.isActive("heading", { level })) ?? 0;
}

/**
 * Whether undo (or redo) can act. The toolbar asks after every change; reading the shared
 * document's undo stacks costs nothing, while a dry run of the command builds every command.
 */
function canStep(editor: Editor, step: "undo" | "redo"): boolean {
  const manager = yUndoPluginKey.getState(editor.state)?.undoManager;
  if (!manager) return step === "undo" ? editor.can().undo() : editor.can().redo();
  return (step === "undo" ? manager.undoStack : manager.redoStack).length > 0;
}

const inListItem = (editor: Editor) => editor.isActive("listItem") || editor.isActive("taskItem");
const listItemType = (editor: Editor) => (editor.isActive("taskItem") ? "taskItem" : "listItem");

const mark = (name: "bold" | "italic" | "underline" | "strike" | "superscript" | "subscript") => ({
  run: (editor: Editor) => editor.chain().focus().toggleMark(name).run(),
  active: (editor: Editor) => editor.isActive(name),
});

const align = (value: Alignment): EditorCommand => ({
  run: (editor) => editor.chain().focus().setTextAlign(value).run(),
  active: (editor) => currentAlignment(editor) === value,
});

const tableOnly = (run: (editor: Editor) => void): EditorCommand => ({
  run,
  enabled: (editor) => editor.isActive("table"),
});

export const EDITOR_COMMANDS = {
  undo: {
    run: (editor) => editor.chain().focus().undo().run(),
    enabled: (editor) => canStep(editor, "undo"),
    shortcut: "Ctrl+Z",
  },
  redo: {
    run: (editor) => editor.chain().focus().redo().run(),
    enabled: (editor) => canStep(editor, "redo"),
    shortcut: "Ctrl+Y",
  },
  selectAll: { run: (editor) => editor.chain().focus().selectAll().run(), shortcut: "Ctrl+A" },
  bold: { ...mark("bold"), shortcut: "Ctrl+B" },
  italic: { ...mark("italic"), shortcut: "Ctrl+I" },
  underline: { ...mark("underline"), shortcut: "Ctrl+U" },
  strike: { ...mark("strike"), shortcut: "Ctrl+Shift+S" },
  superscript: mark("superscript"),
  subscript: mark("subscript"),
  alignLeft: align("left"),
  alignCenter: align("center"),
  alignRight: align("right"),
  alignJustify: align("justify"),
  paragraph: {
    run: (editor) => setBlockLevel(editor, 0),
    active: (editor) => editor.isActive("paragraph"),
  },
  bulletList: {
    run: (editor) => editor.chain().focus().toggleBulletList().run(),
    active: (editor) => editor.isActive("bulletList"),
  },
  orderedList: {
    run: (editor) => editor.chain().focus().toggleOrderedList().run(),
    active: (editor) => editor.isActive("orderedList"),
  },
  taskList: {
    run: (editor) => editor.chain().focus().toggleTaskList().run(),
    active: (editor) => editor.isActive("taskList"),
  },
  indent: {
    run: (editor) => editor.chain().focus().sinkListItem(listItemType(editor)).run(),
    enabled: inListItem,
  },
  outdent: {
    run: (editor) => editor.chain().focus().liftListItem(listItemType(editor)).run(),
    enabled: inListItem,
  },
  codeBlock: {
    run: (editor) => editor.chain().focus().toggleCodeBlock().run(),
    active: (editor) => editor.isActive("codeBlock"),
  },
  blockquote: {
    run: (editor) => editor.chain().focus().toggleBlockquote().run(),
    active: (editor) => editor.isActive("blockquote"),
  },
  horizontalRule: { run: (editor) => editor.chain().focus().setHorizontalRule().run() },
  table: {
    run: (editor) =>
      editor.chain().focus().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
  },
  today: { run: (editor, { intl }) => editor.chain().focus().insertContent(todayText(intl)).run() },
  link: {
    run: (editor) => requestLinkPrompt(editor),
    active: (editor) => editor.isActive("link"),
    shortcut: "Ctrl+K",
  },
  image: { run: (editor) => requestImagePrompt(editor) },
  addRowBelow: tableOnly((editor) => editor.chain().focus().addRowAfter().run()),
  addColumnRight: tableOnly((editor) => editor.chain().focus().addColumnAfter().run()),
  deleteRow: tableOnly((editor) => editor.chain().focus().deleteRow().run()),
  deleteColumn: tableOnly((editor) => editor.chain().focus().deleteColumn().run()),
  mergeCells: tableOnly((editor) => editor.chain().focus().mergeOrSplit().run()),
  deleteTable: tableOnly((editor) => editor.chain().focus().deleteTable().run()),
  clearFormatting: {
    run: (editor) => editor.chain().focus().unsetAllMarks().clearNodes().run(),
    shortcut: "Ctrl+\\",
  },
} satisfies Record<string, EditorCommand>;

export type EditorCommandId = keyof typeof EDITOR_COMMANDS;

const COMMANDS: Record<EditorCommandId, EditorCommand> = EDITOR_COMMANDS;

export function runEditorCommand(
  editor: Editor,
  id: EditorCommandId,
  context: CommandContext,
): void {
  const command = COMMANDS[id];
  if (command.enabled && !command.enabled(editor)) return;
  command.run(editor, context);
}

export function isCommandActive(editor: Editor, id: EditorCommandId): boolean {
  return COMMANDS[id].active?.(editor) ?? false;
}

export function isCommandEnabled(editor: Editor, id: EditorCommandId): boolean {
  return COMMANDS[id].enabled?.(editor) ?? true;
}

export function commandShortcut(id: EditorCommandId): string | undefined {
  return COMMANDS[id].shortcut;
}

/** The body size: picking it removes the size mark. */
export const BODY_FONT_SIZE = "15px";

/** The text style pickers' commands; null (or the body size) removes the value. */
export const STYLE_COMMANDS = {
  fontFamily(editor: Editor, value: string | null): void {
    const chain = editor.chain().focus();
    (value === null ? chain.unsetFontFamily() : chain.setFontFamily(value)).run();
  },
  fontSize(editor: Editor, value: string): void {
    const chain = editor.chain().focus();
    (value === BODY_FONT_SIZE ? chain.unsetFontSize() : chain.setFontSize(value)).run();
  },
  color(editor: Editor, value: string | null): void {
    const chain = editor.chain().focus();
    (value === null ? chain.unsetColor() : chain.setColor(value)).run();
  },
  highlight(editor: Editor, value: string | null): void {
    const chain = editor.chain().focus();
    (value === null ? chain.unsetHighlight() : chain.setHighlight({ color: value })).run();
  },
  table(editor: Editor, rows: number, cols: number): void {
    editor
      .chain()
      .focus()
      .insertTable({ rows, cols, withHeaderRow: rows > 1 })
      .run();
  },
};
