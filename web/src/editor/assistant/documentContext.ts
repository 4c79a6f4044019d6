// What the assistant sees of the open document in one turn, each part cut to its limit.
import type { Node } from "@tiptap/pm/model";
import { cutText } from "../../lib/text/cutText";
import { documentToMarkdown } from "./documentToMarkdown";
import { plainTextWithPositions } from "./plainTextWithPositions";

export const DOCUMENT_TEXT_LIMIT = 30_000;
export const SELECTION_LIMIT = 4_000;

export interface DocumentContext {
  markdown: string;
  text: string;
  truncated: boolean;
  selection: string;
}

export function documentContext(doc: Node, selectedText: string): DocumentContext {
  const markdown = documentToMarkdown(doc);
  const { text } = plainTextWithPositions(doc);
  return {
    markdown: cutText(markdown, DOCUMENT_TEXT_LIMIT),
    text: cutText(text, DOCUMENT_TEXT_LIMIT),
    truncated: markdown.length > DOCUMENT_TEXT_LIMIT || text.length > DOCUMENT_TEXT_LIMIT,
    selection: cutText(selectedText, SELECTION_LIMIT),
  };
}
