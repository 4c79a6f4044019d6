// Types text into the editor as the keyboard would have: each character through the editor's
// text input (so its input rules apply, as when typed), Enter as the Enter key. For keys that
// were held while the editor was not there yet (lib/typeAhead).
import type { Editor } from "@tiptap/core";

export function typeText(editor: Editor, text: string): void {
  const { view } = editor;
  for (const char of text) {
    if (char === "\n") {
      editor.commands.keyboardShortcut("Enter");
      continue;
    }
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(char, from, to);
    const handled = view.someProp("handleTextInput", (handle) =>
      handle(view, from, to, char, insert),
    );
    if (!handled) view.dispatch(insert());
  }
}
