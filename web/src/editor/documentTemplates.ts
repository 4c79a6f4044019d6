// The four document templates, with their texts in the interface language. The editor page puts
// one into an empty editable document (query `template`); the home page lists them all.
import type { JSONContent } from "@tiptap/core";
import { TEMPLATE_META_COLOR } from "./textStyles";
import type { Translate } from "../lib/i18n/translate";

export interface DocumentTemplate {
  id: string;
  name: string;
  description: string;
  title: string;
  content: JSONContent;
}

const text = (value: string, marks?: JSONContent["marks"]): JSONContent =>
  marks ? { type: "text", text: value, marks } : { type: "text", text: value };

const paragraph = (...content: JSONContent[]): JSONContent =>
  content.length > 0 ? { type: "paragraph", content } : { type: "paragraph" };

const heading = (level: 1 | 2, value: string): JSONContent => ({
  type: "heading",
  attrs: { level },
  content: [text(value)],
});

const meta = (value: string): JSONContent =>
  paragraph(text(value, [{ type: "textStyle", attrs: { color: TEMPLATE_META_COLOR } }]));

const listItem = (value?: string): JSONContent => ({
  type: "listItem",
  content: [value === undefined ? paragraph() : paragraph(text(value))],
});

const taskItem = (value?: string): JSONContent => ({
  type: "taskItem",
  attrs: { checked: false },
  content: [value === undefined ? paragraph() : paragraph(text(value))],
});

const bulletList = (...items: JSONContent[]): JSONContent => ({
  type: "bulletList",
  content: items,
});

const orderedList = (...items: JSONContent[]): JSONContent => ({
  type: "orderedList",
  attrs: { start: 1 },
  content: items,
});

const taskList = (...items: JSONContent[]): JSONContent => ({ type: "taskList", content: items });

const cell = (type: "tableHeader" | "tableCell", value: string): JSONContent => ({
  type,
  attrs: { colspan: 1, rowspan: 1 },
  content: [value === "" ? paragraph() : paragraph(text(value))],
});

const row = (type: "tableHeader" | "tableCell", ...values: string[]): JSONContent => ({
  type: "tableRow",
  content: values.map((value) => cell(type, value)),
});

const doc = (...content: JSONContent[]): JSONContent => ({ type: "doc", content });

/** A bold lead-in (the key's text and one blank) followed by an ellipsis. */
const leadIn = (label: string): JSONContent =>
  paragraph(text(`${label} `, [{ type: "bold" }]), text("…"));

type TemplateBody = (k: (key: string) => string) => JSONContent;

const BODIES: Record<string, TemplateBody> = {
  meeting: (k) =>
    doc(
      heading(1, k("name")),
      meta(k("meta")),
      heading(2, k("agenda")),
      orderedList(listItem(), listItem()),
      heading(2, k("discussion")),
      bulletList(listItem()),
      heading(2, k("decisions")),
      bulletList(listItem()),
      heading(2, k("actions")),
      taskList(taskItem(k("actionItem"))),
    ),
  proposal: (k) =>
    doc(
      heading(1, k("projectName")),
      meta(k("meta")),
      heading(2, k("background")),
      paragraph(text(k("backgroundHint"))),
      heading(2, k("goals")),
      bulletList(listItem(k("goal1")), listItem(k("goal2"))),
      heading(2, k("scope")),
      leadIn(k("inScope")),
      leadIn(k("outOfScope")),
      heading(2, k("timeline")),
      {
        type: "table",
        content: [
          row("tableHeader", k("phase"), k("work"), k("due")),
          row("tableCell", "1", k("planning"), ""),
          row("tableCell", "2", k("development"), ""),
          row("tableCell", "3", k("launch"), ""),
        ],
      },
      heading(2, k("risks")),
      bulletList(listItem()),
    ),
  weekly: (k) =>
    doc(
      heading(1, k("name")),
      meta(k("meta")),
      heading(2, k("done")),
      taskList(taskItem(), taskItem()),
      heading(2, k("next")),
      bulletList(listItem()),
      heading(2, k("issues")),
      bulletList(listItem()),
    ),
  reading: (k) =>
    doc(
      heading(1, k("bookTitle")),
      meta(k("meta")),
      heading(2, k("summary")),
      paragraph(),
      heading(2, k("quotes")),
      { type: "blockquote", content: [paragraph()] },
      heading(2, k("thoughts")),
      paragraph(),
    ),
};

export function documentTemplates(t: Translate): DocumentTemplate[] {
  return Object.entries(BODIES).map(([id, body]) => {
    const k = (key: string) => t(`templates.${id}.${key}`);
    const name = k("name");
    return { id, name, description: k("description"), title: name, content: body(k) };
  });
}

export function findTemplate(t: Translate, id: string): DocumentTemplate | undefined {
  return documentTemplates(t).find((template) => template.id === id);
}
