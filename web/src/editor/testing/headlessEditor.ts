// A real editor with the page's extension kit on a fresh Yjs document, mounted on a detached
// element, for tests of the content model and the editor's own commands.
import { Editor } from "@tiptap/core";
import { afterEach } from "vitest";
import { Awareness } from "y-protocols/awareness";
import * as Y from "yjs";
import { buildEditorExtensions } from "../buildEditorExtensions";

export interface HeadlessEditor {
  editor: Editor;
  ydoc: Y.Doc;
  awareness: Awareness;
  activated: (string | null)[];
  destroy(): void;
}

export function headlessEditor(ydoc = new Y.Doc()): HeadlessEditor {
  const awareness = new Awareness(ydoc);
  const activated: (string | null)[] = [];
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: buildEditorExtensions({
      collaboration: { ydoc, provider: { awareness }, user: { name: "Tester", color: "#2563eb" } },
      comments: { ydoc, onActivate: (id) => activated.push(id) },
      placeholder: "Start typing here",
    }),
  });
  return {
    editor,
    ydoc,
    awareness,
    activated,
    destroy() {
      editor.destroy();
      awareness.destroy();
      element.remove();
    },
  };
}

// A factory of headless editors for one test file: each editor it made is destroyed after
// the case that made it.
export function headlessEditors(): (ydoc?: Y.Doc) => HeadlessEditor {
  const open: HeadlessEditor[] = [];
  afterEach(() => {
    for (const h of open.splice(0)) h.destroy();
  });
  return (ydoc?: Y.Doc) => {
    const h = headlessEditor(ydoc);
    open.push(h);
    return h;
  };
}
