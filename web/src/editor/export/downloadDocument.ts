// The File menu's downloads: the open document as plain text, Markdown or a web page, handed to
// the web view as a download of a named file (the window shell saves it into the user's
// download folder).
import type { Editor } from "@tiptap/core";
import { editorText } from "../contentJson";
import { documentMarkdown, titleMarkdown } from "./documentMarkdown";
import { exportFileName } from "./exportFileName";
import { documentHtml, exportHtmlPage } from "./exportHtml";

export type ExportFormat = "txt" | "md" | "html";

/** How long the file's object address outlives the click that starts its download. */
const REVOKE_AFTER_MS = 1000;

/** Starts the download of `text` as a file named `fileName`. */
export function downloadText(text: string, mediaType: string, fileName: string): void {
  const blob = new Blob([text], { type: `${mediaType};charset=utf-8` });
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), REVOKE_AFTER_MS);
}

interface ExportedFile {
  content: string;
  mediaType: string;
  extension: string;
}

/** What the download of a format holds; any format but "txt" and "md" is the web page. */
export function exportedFile(
  editor: Editor,
  title: string,
  format: string,
  documentLanguage: string,
): ExportedFile {
  switch (format) {
    case "txt":
      return { content: editorText(editor, "\n\n"), mediaType: "text/plain", extension: "txt" };
    case "md":
      return {
        content: `${titleMarkdown(title)}\n\n${documentMarkdown(editor.getJSON())}`,
        mediaType: "text/markdown",
        extension: "md",
      };
    default:
      return {
        content: exportHtmlPage(title, documentHtml(editor), documentLanguage),
        mediaType: "text/html",
        extension: "html",
      };
  }
}

export function downloadDocument(
  editor: Editor,
  title: string,
  format: string,
  documentLanguage = "en",
): void {
  const file = exportedFile(editor, title, format, documentLanguage);
  downloadText(file.content, file.mediaType, exportFileName(title, file.extension));
}
