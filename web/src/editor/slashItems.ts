// The blocks the slash menu offers, how a query picks among them, and what choosing one does.
import type { Editor } from "@tiptap/core";
import type { Translate } from "../lib/i18n/translate";
import { EDITOR_COMMANDS, setBlockLevel, type CommandContext } from "./editorCommands";
import type { SlashQuery } from "./slashCommand";

export type SlashItemId =
  | "text"
  | "h1"
  | "h2"
  | "h3"
  | "task"
  | "bullet"
  | "ordered"
  | "table"
  | "image"
  | "quote"
  | "code"
  | "hr"
  | "today";

export type SlashContext = CommandContext;

export interface SlashItem {
  id: SlashItemId;
  label: (t: Translate) => string;
  keywords: readonly string[];
  hint: string | null;
  run: (editor: Editor, context: SlashContext) => void;
}

const heading = (level: 1 | 2 | 3, keywords: string[], hint: string): SlashItem => ({
  id: `h${level}`,
  label: (t) => t("toolbar.heading", { level }),
  keywords,
  hint,
  run: (editor) => setBlockLevel(editor, level),
});

export const SLASH_ITEMS: readonly SlashItem[] = [
  {
    id: "text",
    label: (t) => t("toolbar.normalText"),
    keywords: ["text", "paragraph", "p"],
    hint: null,
    run: EDITOR_COMMANDS.paragraph.run,
  },
  heading(1, ["h1", "heading", "title"], "#"),
  heading(2, ["h2", "heading", "subtitle"], "##"),
  heading(3, ["h3", "heading"], "###"),
  {
    id: "task",
    label: (t) => t("toolbar.checklist"),
    keywords: ["todo", "task", "check", "checklist"],
    hint: "[ ]",
    run: EDITOR_COMMANDS.taskList.run,
  },
  {
    id: "bullet",
    label: (t) => t("toolbar.bulletList"),
    keywords: ["bullet", "list", "ul"],
    hint: "-",
    run: EDITOR_COMMANDS.bulletList.run,
  },
  {
    id: "ordered",
    label: (t) => t("toolbar.orderedList"),
    keywords: ["number", "ordered", "ol"],
    hint: "1.",
    run: EDITOR_COMMANDS.orderedList.run,
  },
  {
    id: "table",
    label: (t) => t("menu.table"),
    keywords: ["table", "grid"],
    hint: null,
    run: EDITOR_COMMANDS.table.run,
  },
  {
    id: "image",
    label: (t) => t("menu.image"),
    keywords: ["image", "img", "picture", "photo"],
    hint: null,
    run: EDITOR_COMMANDS.image.run,
  },
  {
    id: "quote",
    label: (t) => t("menu.quote"),
    keywords: ["quote", "blockquote"],
    hint: ">",
    run: EDITOR_COMMANDS.blockquote.run,
  },
  {
    id: "code",
    label: (t) => t("menu.codeBlock"),
    keywords: ["code", "pre"],
    hint: "```",
    run: EDITOR_COMMANDS.codeBlock.run,
  },
  {
    id: "hr",
    label: (t) => t("menu.horizontalRule"),
    keywords: ["divider", "hr", "line", "rule"],
    hint: "---",
    run: EDITOR_COMMANDS.horizontalRule.run,
  },
  {
    id: "today",
    label: (t) => t("menu.today"),
    keywords: ["date", "today", "now"],
    hint: null,
    run: EDITOR_COMMANDS.today.run,
  },
];

/** The items a query keeps: all for an empty query, else by label or keyword start. */
export function filterSlashItems(query: string, t: Translate): SlashItem[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return [...SLASH_ITEMS];
  return SLASH_ITEMS.filter(
    (item) =>
      item.label(t).toLowerCase().includes(wanted) ||
      item.keywords.some((keyword) => keyword.startsWith(wanted)),
  );
}

/** Removes the slash and its query, then turns the emptied paragraph into the chosen block. */
export function chooseSlashItem(
  editor: Editor,
  item: SlashItem,
  query: SlashQuery,
  context: SlashContext,
): void {
  editor.chain().focus().deleteRange({ from: query.from, to: query.to }).run();
  item.run(editor, context);
}
