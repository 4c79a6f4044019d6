// Shows the open account document to the assistant: what it may read of it and how its edits
// land. Documents of this computer are never registered, so the assistant neither sees nor
// edits them.
import { useEffect } from "react";
import { useCurrentEditor, type Editor } from "@tiptap/react";
import { documentContext } from "../../editor/assistant/documentContext";
import { applyDocsEdit } from "../../editor/assistant/docsEdit";
import { useAssistant } from "../../providers/AssistantShell";
import { useOpenDocument } from "./openDocument";

/** The selected text with a line feed between blocks; empty for an empty selection. */
function selectedText(editor: Editor): string {
  const { from, to, empty } = editor.state.selection;
  return empty ? "" : editor.state.doc.textBetween(from, to, "\n");
}

export function AssistantRegistration() {
  const { editor } = useCurrentEditor();
  const { documentId, meta, editable, local } = useOpenDocument();
  const { registerDoc, unregisterDoc } = useAssistant();
  const { title, role } = meta;

  useEffect(() => {
    if (local || !editor) return;
    registerDoc({
      documentId,
      title,
      role,
      editable,
      readEditor: () => documentContext(editor.state.doc, selectedText(editor)),
      applyEdits: (action) => applyDocsEdit(editor, action),
    });
    return () => unregisterDoc(documentId);
  }, [editor, documentId, title, role, editable, local, registerDoc, unregisterDoc]);

  return null;
}
