// Restoring a version's content into the open document. The state before it is stored first,
// under a named version, so the restore can itself be undone from the history; without that, the
// restore does not happen.
import type { Editor, JSONContent } from "@tiptap/core";
import { sanitizeContentJson } from "../../editor/contentJson";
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

/** Throws the first failure; the caller shows it and keeps the history open. */
export async function restoreVersionContent(
  context: RestoreContext,
  content: JSONContent,
  label: string,
): Promise<void> {
  const { editor, api, documentId, t } = context;
  // The named version takes the stored content: the latest edits must be in it first.
  await context.storeSnapshot();
  const name = cutCharacters(t("editor.beforeRestore", { label }), VERSION_NAME_LIMIT);
  await api(documentApiPath(documentId, "versions"), {
    method: "POST",
    body: { name },
  });
  editor.commands.setContent(sanitizeContentJson(content));
  context.markUnsaved();
  await context.saveSnapshot();
  context.flush();
}
