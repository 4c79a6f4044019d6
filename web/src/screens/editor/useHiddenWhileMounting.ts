// Whether the editor's content element must stay out of layout for the moment: the commit in
// which a new editor is first rendered is the one in which the content component moves the
// editor's view into the page and redraws the whole document there, and ProseMirror measures the
// content before and after that redraw. Laid out, a long document costs two full layouts before
// its first frame; hidden, it costs none, and the layout effect shows it again in a second commit
// before the browser paints, so no frame ever shows the element hidden.
import { useLayoutEffect, useState } from "react";
import type { Editor } from "@tiptap/core";

export function useHiddenWhileMounting(editor: Editor | null): boolean {
  const [shown, setShown] = useState<Editor | null>(null);
  useLayoutEffect(() => {
    setShown(editor);
  }, [editor]);
  return editor !== null && editor !== shown;
}
