// The home page's list: the search text applied after a pause, fresh loads whenever what it
// shows changes, "Load more" by cursor, and only the newest request's answer (or failure) counts.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type Dispatch,
  type SetStateAction,
} from "react";
import { DOCUMENTS_PATH } from "../../lib/api/documentPaths";
import type { CallOptions } from "../../lib/api/documentRouting";
import { errorMessage } from "../../lib/api/errorMessages";
import { useI18n } from "../../providers/LocaleProvider";
import { appendNew, without } from "./documentRows";
import { useAppliedQuery } from "./useAppliedQuery";
import {
  cursorText,
  listQuery,
  shiftedCursor,
  type DocumentSummary,
  type ListAnswer,
  type View,
} from "./homeModel";
import { shownTitle } from "../../lib/text/shownTitle";

export type DocumentApi = <T = unknown>(path: string, options?: CallOptions) => Promise<T>;

export interface DocumentList {
  /** The search text as applied to the list: trimmed, and only once typing paused. */
  query: string;
  documents: DocumentSummary[];
  setDocuments: Dispatch<SetStateAction<DocumentSummary[]>>;
  /** Takes a row out of the list once it left the view (so "Load more" still follows on). */
  removeDocument(id: string): void;
  nextCursor: string | null;
  loading: boolean;
  setLoading: Dispatch<SetStateAction<boolean>>;
  loadingMore: boolean;
  errorText: string;
  /** Loads a fresh list without showing "Loading…" (the rows stay until the answer). */
  reload(): void;
  retry(): void;
  loadMore(): void;
}

export function useDocumentList(api: DocumentApi, view: View, searchText: string): DocumentList {
  const { t } = useI18n();
  const [documents, setDocuments] = useState<DocumentSummary[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [errorText, setErrorText] = useState("");
  const generation = useRef(0);
  // Rows taken out of the list so far, and how many of them the last answer's cursor already
  // knew of: those taken out since then moved the rest of the list up.
  const removals = useRef(0);
  const removalsKnown = useRef(0);
  const startLoading = useCallback(() => setLoading(true), []);
  const query = useAppliedQuery(searchText, startLoading);

  const load = useCallback(
    async (cursor?: string) => {
      const mine = ++generation.current;
      const newest = () => mine === generation.current;
      // A row taken out while the request runs may or may not be in its answer: counting it as
      // taken out since the cursor at worst asks for a row again, which is left out as shown.
      const removalsBefore = removals.current;
      try {
        const answer = await api<ListAnswer | null>(
          `${DOCUMENTS_PATH}?${listQuery(view, query, cursor)}`,
        );
        if (!newest()) return;
        // Titles as the lists show them, whatever the service or an older store wrote; one
        // with nothing to see is shown as the untitled one it looks like.
        const page = (Array.isArray(answer?.documents) ? answer.documents : []).map((doc) =>
          typeof doc.title === "string"
            ? { ...doc, title: shownTitle(doc.title) || t("doc.untitled") }
            : doc,
        );
        setErrorText("");
        setDocuments((shown) => (cursor === undefined ? page : appendNew(shown, page)));
        setNextCursor(cursorText(answer?.nextCursor));
        removalsKnown.current = removalsBefore;
      } catch (error) {
        if (newest()) setErrorText(errorMessage(t, error));
      } finally {
        if (newest()) {
          setLoading(false);
          setLoadingMore(false);
        }
      }
    },
    [api, view, query, t],
  );

  // A fresh list whenever the source, the view, the query or the language changes; quick
  // successive changes cost one request.
  useEffect(() => {
    const timer = setTimeout(() => void load(), 0);
    return () => clearTimeout(timer);
  }, [load]);

  // Answers that arrive after the page was left change nothing.
  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );

  const removeDocument = useCallback((id: string) => {
    removals.current++;
    setDocuments((rows) => without(rows, id));
  }, []);

  const reload = useCallback(() => void load(), [load]);

  const retry = useCallback(() => {
    setErrorText("");
    setLoading(true);
    void load();
  }, [load]);

  const loadMore = useCallback(() => {
    if (nextCursor === null) return;
    setLoadingMore(true);
    void load(shiftedCursor(nextCursor, removals.current - removalsKnown.current));
  }, [load, nextCursor]);

  return {
    query,
    documents,
    setDocuments,
    removeDocument,
    nextCursor,
    loading,
    setLoading,
    loadingMore,
    errorText,
    reload,
    retry,
    loadMore,
  };
}
