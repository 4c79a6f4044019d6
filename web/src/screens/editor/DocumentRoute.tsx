// The route "/d/:id": builds the document's Yjs document and sync provider, loads it, and shows
// the editor page once it can, or the page for a document that is missing, needs a sign-in, or
// failed to load. A new document id or session status starts a new load (a local document's
// does not hang on the session, so signing in or out leaves it open as it is).
//
// When the service ends the session (not the user: a refused refresh) while edits of an account
// document are unsent, the open editor stays, read-only, with a notice, so that the words can be
// copied rather than vanish with it. A change too large to store that made the page load the
// document afresh leaves a notice too, quoting what was typed after it.
import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import * as Y from "yjs";
import { ApiError } from "../../lib/api/apiError";
import { isLocalId } from "../../lib/api/documentRouting";
import { documentApiPath } from "../../lib/api/documentPaths";
import { errorMessage } from "../../lib/api/errorMessages";
import { takeTypedAhead } from "../../lib/typeAhead";
import { useAuth, type SessionStatus } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import {
  DocumentSyncProvider,
  type DocumentMeta,
  type RefusalReason,
  type SyncStatus,
} from "../../sync/DocumentSyncProvider";
import type { DocumentJson } from "../../sync/wireForms";
import type { ApiCall } from "../../sync/apiCall";
import { EditorPage } from "./EditorPage";
import type { HeldEdits } from "./chrome/HeldEditsNotice";
import { SyncStatusContext } from "./openDocument";
import { DocumentErrorPage, DocumentLoadingPage, DocumentUnavailablePage } from "./RoutePages";

type RouteKind = "loading" | "ready" | "missing" | "needs-login" | "error";

interface Pair {
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
}

export function metaOf(document: DocumentJson): DocumentMeta {
  const trashed = document.trashedAt !== undefined && document.trashedAt !== null;
  return { title: String(document.title ?? ""), role: String(document.role ?? ""), trashed };
}

function sameMeta(a: DocumentMeta | null, b: DocumentMeta): boolean {
  return a !== null && a.title === b.title && a.role === b.role && a.trashed === b.trashed;
}

/** Which page a failed load leads to. */
export function failedLoadKind(
  documentId: string,
  status: SessionStatus,
  error: unknown,
): RouteKind {
  if (!(error instanceof ApiError)) return "error";
  if (error.status === 401) return "needs-login";
  if (error.status !== 404) return "error";
  // A local document that is gone was deleted here; signing in would not bring it back.
  return status === "anonymous" && !isLocalId(documentId) ? "needs-login" : "missing";
}

/** The session a document is loaded for: a local document's is any settled one. */
function loadSessionOf(documentId: string, status: SessionStatus): string {
  if (status === "loading") return "loading";
  return isLocalId(documentId) ? "settled" : status;
}

export function DocumentRoute({ documentId }: { documentId: string }) {
  const { status, refused, api } = useAuth();
  const { t } = useI18n();
  const toast = useToast();
  const [kind, setKind] = useState<RouteKind>("loading");
  const [failure, setFailure] = useState<unknown>(null);
  const [pair, setPair] = useState<Pair | null>(null);
  const [doc, setDoc] = useState<DocumentJson | null>(null);
  const [meta, setMeta] = useState<DocumentMeta | null>(null);
  const [syncStatus, setSyncStatus] = useState<SyncStatus>("connecting");
  // Read-only while the store refuses this page's edits or a fresh copy is loading: edits made
  // then would go to a Yjs document that is about to be dropped.
  const [locked, setLocked] = useState(false);
  const [loadCount, setLoadCount] = useState(0);
  const [notice, setNotice] = useState<HeldEdits | null>(null);

  // The session the open document was loaded for. It follows the session, except that a session
  // the service ended keeps an account document's editor while it holds unsent edits.
  const live = loadSessionOf(documentId, status);
  const [loadedFor, setLoadedFor] = useState(live);
  const pairRef = useRef<Pair | null>(null);
  pairRef.current = pair;
  if (live !== loadedFor) {
    const held =
      refused &&
      loadedFor === "authenticated" &&
      kind === "ready" &&
      pairRef.current?.provider.hasPendingChanges === true;
    if (!held) setLoadedFor(live);
  }
  const ended = live !== loadedFor;
  // The provider's calls are refused while the session is gone: its edits must not go to this
  // computer's store under an account document's id.
  const endedRef = useRef(ended);
  endedRef.current = ended;
  useEffect(() => {
    if (!ended) return;
    const unsent = pairRef.current?.provider.unsentText() ?? "";
    setNotice({ reason: "signed-out", text: unsent });
    return () => setNotice((current) => (current?.reason === "signed-out" ? null : current));
  }, [ended]);

  // Callbacks read the latest translator and toast without restarting the load.
  const tell = useRef({ t, toast });
  tell.current = { t, toast };
  const statusRef = useRef(status);
  statusRef.current = status;

  const reload = useCallback(() => setLoadCount((count) => count + 1), []);

  useEffect(() => {
    if (loadedFor === "loading") return;
    let current = true;
    setLocked(true);
    const ydoc = new Y.Doc();
    const call: ApiCall = (path, options) =>
      endedRef.current
        ? Promise.reject(new ApiError("Not signed in", 401, "UNAUTHORIZED"))
        : api(path, options);
    const provider = new DocumentSyncProvider(ydoc, {
      documentId,
      api: call,
      onStatus: (next) => {
        if (current) setSyncStatus(next);
      },
      onMeta: (next) => {
        if (current) setMeta((previous) => (sameMeta(previous, next) ? previous : next));
      },
      onGone: () => {
        if (current) setKind("missing");
      },
      onRefused: (reason: RefusalReason, error, detail) => {
        if (!current) return;
        if (reason === "forbidden") setLocked(true);
        // Text too large to store says so, rather than the advice about images.
        const message =
          reason === "too-large" && detail?.images === false
            ? tell.current.t("desktop.held.textTooLarge")
            : errorMessage(tell.current.t, error);
        tell.current.toast(message, "error");
      },
      onTakenBack: (lost) => {
        if (current && lost.trim() !== "") setNotice({ reason: "too-large", text: lost });
      },
      onStale: (dropped) => {
        if (!current) return;
        // Read-only until the fresh copy is in, and saying why; what was typed after the
        // refused change is handed back, not dropped unseen.
        setLocked(true);
        setNotice({ reason: "too-large", text: dropped });
        reload();
      },
    });
    provider.connect().then(
      (document) => {
        if (!current) return;
        // The editor page, its editor and its document are made in this task: rendered later,
        // the page would first be drawn as its bars around an empty sheet, a frame the opening
        // waits for before its document is laid out.
        flushSync(() => {
          setPair({ ydoc, provider });
          setDoc(document);
          setMeta(metaOf(document));
          setLocked(false);
          setKind("ready");
        });
        // Opening through this call is what marks the document as opened.
        api(documentApiPath(documentId)).catch(() => {});
      },
      (error: unknown) => {
        if (!current) return;
        // Keys held for a new document that cannot open are not held any longer.
        takeTypedAhead(documentId);
        setFailure(error);
        setKind(failedLoadKind(documentId, statusRef.current, error));
      },
    );
    return () => {
      current = false;
      const unsent = provider.hasPendingChanges;
      provider.destroy();
      ydoc.destroy();
      // The final sync tries the edits not yet stored once more; losing them is never silent.
      if (unsent) {
        void provider.settle().then((stored) => {
          if (!stored) tell.current.toast(tell.current.t("desktop.leave.notSaved"), "error");
        });
      }
    };
  }, [documentId, loadedFor, api, loadCount, reload]);

  const onTitleChange = useCallback((title: string) => {
    setMeta((previous) => (previous ? { ...previous, title } : previous));
  }, []);

  if (kind === "missing" || kind === "needs-login") {
    return <DocumentUnavailablePage documentId={documentId} needsLogin={kind === "needs-login"} />;
  }
  if (kind === "error") return <DocumentErrorPage error={failure} />;
  if (kind !== "ready" || !pair || !meta || !doc) return <DocumentLoadingPage />;
  return (
    <SyncStatusContext.Provider value={syncStatus}>
      <EditorPage
        key={documentId}
        documentId={documentId}
        initialDoc={doc}
        meta={meta}
        locked={locked || ended}
        notice={notice}
        onDismissNotice={notice?.reason === "too-large" ? () => setNotice(null) : undefined}
        onTitleChange={onTitleChange}
        ydoc={pair.ydoc}
        provider={pair.provider}
      />
    </SyncStatusContext.Provider>
  );
}
