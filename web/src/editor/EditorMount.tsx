// Where an open document's editor lives in the page. The editor builds its view, document and
// all, in an element of its own outside the page (TipTap's default); this puts that view into the
// page as it is, so the document is laid out once, in the browser's next frame. TipTap's own
// content component moves the view in and then redraws every block and restarts every plugin
// view (so the collaboration binding converts the document once more), and ProseMirror measures
// the page before and after the redraw: a long document was converted twice, drawn twice and laid
// out twice before its first frame. What that component adds on top is the rendering of React
// node views, which none of the page's extensions has.
import { useLayoutEffect, useRef } from "react";
import type { Editor } from "@tiptap/core";

export function EditorMount({ editor }: { editor: Editor | null }) {
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = holder.current;
    if (!editor || editor.isDestroyed || !element) return;
    const { view } = editor;
    const place = view.dom.parentNode;
    if (place === element) return;
    element.append(...(place ? [...place.childNodes] : [view.dom]));
    // The view looks its document root up again from where it is now.
    view.updateRoot();
  }, [editor]);
  return <div ref={holder} />;
}
