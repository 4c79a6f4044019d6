// The "Add comment" button beside a selection: it follows the selection's first line down the
// page sheet, so a comment can be started from where the words are.
import { useEffect, useState } from "react";
import type { Editor } from "@tiptap/core";
import { MessageSquarePlus } from "lucide-react";
import { IconButton } from "../../../components/ui/IconButton";
import { useI18n } from "../../../providers/LocaleProvider";

/**
 * Pixels from the top of the page sheet to the top of the selection's start; null when the
 * button has no place: an empty selection, no sheet around the editor, an editable editor
 * without the focus (the selection the user sees is gone), or a position that cannot be measured.
 */
export function floatingCommentTop(editor: Editor): number | null {
  const { view, state } = editor;
  if (state.selection.empty) return null;
  const page = view.dom.closest(".print-page");
  if (!page) return null;
  if (editor.isEditable && !view.hasFocus()) return null;
  try {
    const top = view.coordsAtPos(state.selection.from).top - page.getBoundingClientRect().top;
    return Number.isFinite(top) ? top : null;
  } catch {
    return null;
  }
}

export function FloatingCommentButton({
  editor,
  onComment,
}: {
  editor: Editor;
  onComment(): void;
}) {
  const { t } = useI18n();
  const [top, setTop] = useState<number | null>(null);
  useEffect(() => {
    const measure = () => setTop(floatingCommentTop(editor));
    measure();
    editor.on("selectionUpdate", measure);
    editor.on("focus", measure);
    editor.on("blur", measure);
    return () => {
      editor.off("selectionUpdate", measure);
      editor.off("focus", measure);
      editor.off("blur", measure);
    };
  }, [editor]);
  if (top === null) return null;
  return (
    <div
      className="no-print absolute right-2 hidden sm:block"
      style={{ top: Math.max(0, top - 6) }}
    >
      <IconButton
        label={t("editor.addComment")}
        tooltip={t("editor.addCommentShortcut")}
        icon={<MessageSquarePlus size={18} aria-hidden="true" />}
        className="bg-surface shadow-sm"
        // Keeps the focus, and so the selection, in the editor.
        onMouseDown={(event) => event.preventDefault()}
        onClick={onComment}
      />
    </div>
  );
}
