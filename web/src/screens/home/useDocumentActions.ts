// What the document menu, the star toggle and the two dialogs do to one row. Every failure is an
// error toast; the list is then left as it was (a star is put back).
import { useCallback, useMemo } from "react";
import { errorMessage } from "../../lib/api/errorMessages";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import { withChanged, withFirst } from "./documentRows";
import { announceLocalChange } from "../../hooks/windowEvents";
import { documentApiPath } from "../../lib/api/documentPaths";
import type { DocumentSummary, Source, View } from "./homeModel";
import type { DocumentApi, DocumentList } from "./useDocumentList";

export interface DocumentActions {
  toggleStar(doc: DocumentSummary): Promise<void>;
  copy(doc: DocumentSummary): Promise<void>;
  trash(doc: DocumentSummary): Promise<void>;
  restore(doc: DocumentSummary): Promise<void>;
  /** Resolves true once the new title is saved. */
  rename(doc: DocumentSummary, title: string): Promise<boolean>;
  deleteForever(doc: DocumentSummary): Promise<void>;
}

// Views a new copy does not belong in: it is neither shared with the user, starred nor trashed.
const VIEWS_WITHOUT_COPIES: readonly View[] = ["shared", "starred", "trash"];

export function useDocumentActions(
  api: DocumentApi,
  source: Source,
  view: View,
  { setDocuments, removeDocument }: Pick<DocumentList, "setDocuments" | "removeDocument">,
): DocumentActions {
  const { t } = useI18n();
  const toast = useToast();
  const fail = useCallback((error: unknown) => toast(errorMessage(t, error), "error"), [t, toast]);

  const toggleStar = useCallback(
    async (doc: DocumentSummary) => {
      const before = Boolean(doc.starred);
      const starred = !before;
      setDocuments((rows) => withChanged(rows, doc.id, { starred }));
      try {
        await api(documentApiPath(doc.id, "star"), { method: "POST", body: { starred } });
        if (view === "starred" && !starred) removeDocument(doc.id);
      } catch (error) {
        setDocuments((rows) => withChanged(rows, doc.id, { starred: before }));
        fail(error);
      }
    },
    [api, view, setDocuments, removeDocument, fail],
  );

  const copy = useCallback(
    async (doc: DocumentSummary) => {
      try {
        const made = await api<DocumentSummary>(documentApiPath(doc.id, "copy"), {
          method: "POST",
          body: { title: t("home.copyTitle", { title: doc.title }) },
        });
        toast(t("home.copied"));
        if (!VIEWS_WITHOUT_COPIES.includes(view)) setDocuments((rows) => withFirst(rows, made));
      } catch (error) {
        fail(error);
      }
    },
    [api, view, setDocuments, t, toast, fail],
  );

  const moveOut = useCallback(
    async (doc: DocumentSummary, action: "trash" | "restore", doneKey: string) => {
      try {
        await api(documentApiPath(doc.id, action), { method: "POST", body: {} });
        removeDocument(doc.id);
        toast(t(doneKey));
      } catch (error) {
        fail(error);
      }
    },
    [api, removeDocument, t, toast, fail],
  );

  const rename = useCallback(
    async (doc: DocumentSummary, title: string) => {
      try {
        await api(documentApiPath(doc.id), { method: "PATCH", body: { title } });
        setDocuments((rows) => withChanged(rows, doc.id, { title }));
        return true;
      } catch (error) {
        fail(error);
        return false;
      }
    },
    [api, setDocuments, fail],
  );

  const deleteForever = useCallback(
    async (doc: DocumentSummary) => {
      try {
        await api(documentApiPath(doc.id), { method: "DELETE" });
        removeDocument(doc.id);
        toast(t("home.deletedForever"));
        if (source === "local") announceLocalChange();
      } catch (error) {
        fail(error);
      }
    },
    [api, source, removeDocument, t, toast, fail],
  );

  return useMemo(
    () => ({
      toggleStar,
      copy,
      trash: (doc) => moveOut(doc, "trash", "home.trashed"),
      restore: (doc) => moveOut(doc, "restore", "home.restored"),
      rename,
      deleteForever,
    }),
    [toggleStar, copy, moveOut, rename, deleteForever],
  );
}
