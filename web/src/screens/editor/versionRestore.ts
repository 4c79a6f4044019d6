// Restoring a version's content into the open document. The state before it is stored first,
// under a named version, so the restore can itself be undone from the history; without that, the
// restore does not happen. The content goes through the schema gate first: a version the editor
// cannot hold as stored is restored as the gate makes it, and one that would come out empty while
// it holds text is refused before anything is stored or changed.
import type { Editor, JSONContent } from "@tiptap/core";
import { contentForEditor, holdsText } from "../../editor/schemaGate";
import type { Translate } from "../../lib/i18n/translate";
import { documentApiPath } from "../../lib/api/documentPaths";
import { cutCharacters } from "../../lib/text/cutCharacters";
import type { ApiCall } from "../../sync/apiCall";
import type { Snapshots } from "./useSnapshots";

export const VERSION_NAME_LIMIT = 100;

export interface RestoreContext extends Snapshots {
  editor: Editor;
  api: ApiCall;
  documentId: string;
  t: Translate;
  /** Sends the restored content on its way at once. */
  flush(): void;
}

/** A version whose content the editor cannot hold in any form that keeps its text. */
export class RestoreRefused extends Error {
  constructor() {
    super("the version's content would restore as an empty document");
  }
}

/** Throws the first failure; the caller shows it and keeps the history open. */
export async function restoreVersionContent(
  context: RestoreContext,
  content: JSONContent,
  label: string,
): Promise<void> {
  const { editor, api, documentId, t } = context;
  const gated = contentForEditor(content, editor.schema);
  if (gated.doc.textContent.trim() === "" && holdsText(content)) throw new RestoreRefused();
  // The named version takes the stored content: the latest edits must be in it first.
  await context.storeSnapshot();
  const name = cutCharacters(t("editor.beforeRestore", { label }), VERSION_NAME_LIMIT);
  await api(documentApiPath(documentId, "versions"), {
    method: "POST",
    body: { name },
  });
  editor.commands.setContent(gated.json);
  context.markUnsaved();
  await context.saveSnapshot();
  context.flush();
}
