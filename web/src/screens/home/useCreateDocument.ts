// Creating a document (blank or from a template) and opening it. One creation at a time: a
// held Ctrl+N or a double click cannot make several documents. Keys typed while a blank one is
// on its way are held for its editor (lib/typeAhead).
import { useCallback, useRef, useState } from "react";
import type { DocumentTemplate } from "../../editor/documentTemplates";
import { errorMessage } from "../../lib/api/errorMessages";
import { useNavigator } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import { documentRoute, DOCUMENTS_PATH } from "../../lib/api/documentPaths";
import { holdTypedKeys } from "../../lib/typeAhead";
import type { DocumentApi } from "./useDocumentList";

export const BLANK = "blank";

export interface CreateDocument {
  /** "blank" or the template's id while that document is being created, else null. */
  creating: string | null;
  create(template?: DocumentTemplate): Promise<void>;
}

export function useCreateDocument(api: DocumentApi): CreateDocument {
  const { t } = useI18n();
  const toast = useToast();
  const navigator = useNavigator();
  const [creating, setCreating] = useState<string | null>(null);
  // State lags a render behind; a second request in the same tick must already see the first.
  const busy = useRef(false);

  const create = useCallback(
    async (template?: DocumentTemplate) => {
      if (busy.current) return;
      busy.current = true;
      setCreating(template?.id ?? BLANK);
      // What is typed while a blank document is on its way goes into it (a template fills its
      // own document instead).
      const typing = template ? null : holdTypedKeys();
      try {
        const title = template?.title ?? t("doc.untitled");
        const made = await api<{ id: string }>(DOCUMENTS_PATH, { method: "POST", body: { title } });
        typing?.forDocument(made.id);
        // Still creating while the page is left for the new document.
        navigator.push(documentRoute(made.id, template?.id));
      } catch (error) {
        typing?.cancel();
        toast(errorMessage(t, error), "error");
        busy.current = false;
        setCreating(null);
      }
    },
    [api, navigator, t, toast],
  );

  return { creating, create };
}
