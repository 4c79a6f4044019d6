// Asking for the link or image prompt: a window event "docs:prompt" with the kind and the editor
// it is for. The prompt dialog, placed once on the editor page, listens for it.
import type { Editor } from "@tiptap/core";

export const PROMPT_EVENT = "docs:prompt";

export type PromptKind = "link" | "image";

export interface PromptRequest {
  kind: PromptKind;
  editor: Editor;
}

function requestPrompt(kind: PromptKind, editor: Editor): void {
  window.dispatchEvent(new CustomEvent<PromptRequest>(PROMPT_EVENT, { detail: { kind, editor } }));
}

export function requestLinkPrompt(editor: Editor): void {
  requestPrompt("link", editor);
}

export function requestImagePrompt(editor: Editor): void {
  requestPrompt("image", editor);
}
