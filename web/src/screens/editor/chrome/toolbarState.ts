// What the formatting toolbar shows, read from the editor in one pure selector after every
// change; the toolbar redraws only when one of these values changed.
import type { Editor } from "@tiptap/core";
import {
  currentAlignment,
  currentBlockLevel,
  isCommandActive,
  isCommandEnabled,
  type Alignment,
  type HeadingLevel,
} from "../../../editor/editorCommands";

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  link: boolean;
  bulletList: boolean;
  orderedList: boolean;
  taskList: boolean;
  /** Inside a list item or task item: the indent buttons can act. */
  inListItem: boolean;
  alignment: Alignment;
  headingLevel: HeadingLevel | 0;
  fontFamily: string | null;
  fontSize: string | null;
  color: string | null;
  canUndo: boolean;
  canRedo: boolean;
}

const text = (value: unknown): string | null =>
  typeof value === "string" && value !== "" ? value : null;

export function toolbarState(editor: Editor): ToolbarState {
  const style = editor.getAttributes("textStyle");
  return {
    bold: isCommandActive(editor, "bold"),
    italic: isCommandActive(editor, "italic"),
    underline: isCommandActive(editor, "underline"),
    strike: isCommandActive(editor, "strike"),
    link: isCommandActive(editor, "link"),
    bulletList: isCommandActive(editor, "bulletList"),
    orderedList: isCommandActive(editor, "orderedList"),
    taskList: isCommandActive(editor, "taskList"),
    inListItem: isCommandEnabled(editor, "indent"),
    alignment: currentAlignment(editor),
    headingLevel: currentBlockLevel(editor),
    fontFamily: text(style.fontFamily),
    fontSize: text(style.fontSize),
    color: text(style.color),
    canUndo: isCommandEnabled(editor, "undo"),
    canRedo: isCommandEnabled(editor, "redo"),
  };
}
