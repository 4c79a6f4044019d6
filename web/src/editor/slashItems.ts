// The blocks the slash menu offers, how a query picks among them, and what choosing one does.
import type { Editor } from "@tiptap/core";
import type { Translate } from "../lib/i18n/translate";
import { requestImagePrompt } from "./promptRequest";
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

export interface SlashContext {
  /** The formatting locale of the interface language. */
  intl: string;
}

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
  run: (editor) => editor.chain().focus().setHeading({ level }).run(),
});

export const SLASH_ITEMS: readonly SlashItem[] = [
  {
    id: "text",
    label: (t) => t("toolbar.normalText"),
    keywords: ["text", "paragraph", "p"],
    hint: null,
    run: (editor) => editor.chain().focus().setParagraph().run(),
  },
  heading(1, ["h1", "heading", "title"], "#"),
  heading(2, ["h2", "heading", "subtitle"], "##"),
  heading(3, ["h3", "heading"], "###"),
  {
    id: "task",
    label: (t) => t("toolbar.checklist"),
    keywords: ["todo", "task", "check", "checklist"],
    hint: "[ ]",
    run: (editor) => editor.chain().focus().toggleTaskList().run(),
  },
  {
    id: "bullet",
    label: (t) => t("toolbar.bulletList"),
    keywords: ["bullet", "list", "ul"],
    hint: "-",
    run: (editor) => editor.chain().focus().toggleBulletList().run(),
  },
  {
    id: "ordered",
    label: (t) => t("toolbar.orderedList"),
    keywords: ["number", "ordered", "ol"],
    hint: "1.",
    run: (editor) => editor.chain().focus().toggleOrderedList().run(),
  },
  {
    id: "table",
    label: (t) => t("menu.table"),
    keywords: ["table", "grid"],
    hint: null,
    run: (editor) =>
      editor.chain().focus().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
  },
  {
    id: "image",
    label: (t) => t("menu.image"),
    keywords: ["image", "img", "picture", "photo"],
    hint: null,
    run: (editor) => requestImagePrompt(editor),
  },
  {
    id: "quote",
    label: (t) => t("menu.quote"),
    keywords: ["quote", "blockquote"],
    hint: ">",
    run: (editor) => editor.chain().focus().toggleBlockquote().run(),
  },
  {
    id: "code",
    label: (t) => t("menu.codeBlock"),
    keywords: ["code", "pre"],
    hint: "```",
    run: (editor) => editor.chain().focus().toggleCodeBlock().run(),
  },
  {
    id: "hr",
    label: (t) => t("menu.horizontalRule"),
    keywords: ["divider", "hr", "line", "rule"],
    hint: "---",
    run: (editor) => editor.chain().focus().setHorizontalRule().run(),
  },
  {
    id: "today",
    label: (t) => t("menu.today"),
    keywords: ["date", "today", "now"],
    hint: null,
    run: (editor, { intl }) => editor.chain().focus().insertContent(todayText(intl)).run(),
  },
];

/** Today's date as text, the way the menus insert it. */
export function todayText(intl: string, now: Date = new Date()): string {
  return new Intl.DateTimeFormat(intl, {
    weekday: "short",
    day: "numeric",
    month: "long",
    year: "numeric",
  }).format(now);
}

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
