// The open document: the editor bound to the shared Yjs document, who may edit or comment, the
// snapshot saves, the file actions, renaming and starring, version restore, focus mode, the page
// and pageless layouts and the keys of the page.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useEditor } from "@tiptap/react";
import type { JSONContent } from "@tiptap/core";
import type * as Y from "yjs";
import { buildEditorExtensions } from "../../editor/buildEditorExtensions";
import { selectionAnchor, type CommentAnchor } from "../../editor/commentHighlight";
import { sanitizeContentJson } from "../../editor/contentJson";
import { DocumentOutline } from "../../editor/DocumentOutline";
import { EditorMount } from "../../editor/EditorMount";
import { findTemplate } from "../../editor/documentTemplates";
import { FindBar, type FindMode } from "../../editor/FindBar";
import { requestLinkPrompt } from "../../editor/promptRequest";
import { SlashMenu } from "../../editor/SlashMenu";
import { errorMessage } from "../../lib/api/errorMessages";
import { documentPath } from "../../lib/navigation/matchRoute";
import { useAuth } from "../../providers/AuthProvider";
import { useNavigator, useQueryParams } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import type {
  DocumentMeta,
  DocumentSyncProvider,
  SyncStatus,
} from "../../sync/DocumentSyncProvider";
import type { DocumentJson } from "../../sync/wireForms";
import { collaborationUserFor } from "./caretColor";
import { editorRules } from "./editorRules";
import {
  InterimTopBar,
  PanelPlaceholder,
  VersionHistoryPlaceholder,
  type FileAction,
} from "./InterimParts";
import { useDocumentTitle, useUnsentChangesGuard } from "./pageGuards";
import { readPageless, writePageless } from "./pageless";
import { shortcutFor, type ShortcutAction } from "./shortcuts";
import { useSnapshots } from "./useSnapshots";
import { restoreVersionContent } from "./versionRestore";

export interface EditorPageProps {
  documentId: string;
  initialDoc: DocumentJson;
  meta: DocumentMeta;
  /** Read-only whatever the role: the store refused this page's edits, or a fresh copy loads. */
  locked: boolean;
  onTitleChange(title: string): void;
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
  syncStatus: SyncStatus;
}

const QUOTE_LIMIT = 1_000;

function cut(text: string, limit: number): string {
  return [...text].slice(0, limit).join("");
}

export function EditorPage({
  documentId,
  initialDoc,
  meta,
  locked,
  onTitleChange,
  ydoc,
  provider,
  syncStatus,
}: EditorPageProps) {
  const { t } = useI18n();
  const toast = useToast();
  const navigator = useNavigator();
  const query = useQueryParams();
  const { status, me, api, localApi } = useAuth();
  const rules = editorRules(documentId, meta, status, locked);
  const { editable } = rules;

  const [doc, setDoc] = useState<DocumentJson>(initialDoc);
  const [showOutline, setShowOutline] = useState(true);
  const [sidePanel, setSidePanel] = useState<"comments" | null>(null);
  const [pageless, setPageless] = useState(readPageless);
  const [focusMode, setFocusMode] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [findMode, setFindMode] = useState<FindMode | null>(null);
  const [dialog, setDialog] = useState<string | null>(null);
  const [, setActiveCommentId] = useState<string | null>(null);
  const [commentDraft, setCommentDraft] = useState<{ quote: string; anchor: CommentAnchor } | null>(
    null,
  );
  const [lastSnapshotAt, setLastSnapshotAt] = useState<string | null>(
    typeof initialDoc.lastEditedAt === "string" ? initialDoc.lastEditedAt : null,
  );

  const onActivateComment = useRef((id: string | null) => {
    setActiveCommentId(id);
    if (id !== null) setSidePanel("comments");
  });
  const user = useMemo(() => collaborationUserFor(me, t), [me, t]);
  const placeholder = t("editor.placeholder");
  const bodyLabel = t("editor.body");

  const editor = useEditor(
    {
      immediatelyRender: false,
      editable,
      extensions: buildEditorExtensions(
        ydoc,
        provider,
        user,
        (id) => onActivateComment.current(id),
        placeholder,
      ),
      editorProps: {
        attributes: {
          class: "doc-content",
          spellcheck: "true",
          role: "textbox",
          "aria-multiline": "true",
          "aria-label": bodyLabel,
          "aria-readonly": String(!editable),
        },
      },
    },
    [ydoc, provider],
  );

  const { saveSnapshot, markUnsaved } = useSnapshots(editor, documentId, api, setLastSnapshotAt);
  const path = `documents/${encodeURIComponent(documentId)}`;

  useEffect(() => {
    provider.setCanWrite(editable);
    if (!editor || editor.isDestroyed) return;
    if (editor.isEditable !== editable) editor.setEditable(editable);
    const dom = editor.view.dom;
    if (dom.getAttribute("aria-readonly") !== String(!editable)) {
      dom.setAttribute("aria-readonly", String(!editable));
    }
    if (dom.getAttribute("aria-label") !== bodyLabel) dom.setAttribute("aria-label", bodyLabel);
  }, [editor, provider, editable, bodyLabel]);

  useEffect(() => {
    if (editor && !editor.isDestroyed) editor.commands.updateUser(user);
  }, [editor, user]);

  useDocumentTitle(`${meta.title || t("doc.untitled")} - Quorvane Docs`);
  useUnsentChangesGuard(provider);

  // A template named in the query fills a new, empty document once; the query goes either way.
  const templateId = query.get("template");
  useEffect(() => {
    if (templateId === null || !editor) return;
    const template = findTemplate(t, templateId);
    if (template && editable && editor.isEmpty) {
      editor.commands.setContent(sanitizeContentJson(template.content));
    }
    navigator.replace(documentPath(documentId));
  }, [templateId, editor, editable, t, navigator, documentId]);

  const showError = useCallback(
    (error: unknown) => toast(errorMessage(t, error), "error"),
    [t, toast],
  );

  const rename = useCallback(
    async (raw: string) => {
      const title = raw.trim() || t("doc.untitled");
      onTitleChange(title);
      try {
        setDoc(await api<DocumentJson>(path, { method: "PATCH", body: { title } }));
      } catch (error) {
        showError(error);
      }
    },
    [api, path, onTitleChange, showError, t],
  );

  const toggleStar = useCallback(async () => {
    const starred = doc.starred !== true;
    setDoc((current) => ({ ...current, starred }));
    try {
      await api(`${path}/star`, { method: "POST", body: { starred } });
      toast(t(starred ? "editor.starred" : "editor.unstarred"));
    } catch (error) {
      setDoc((current) => ({ ...current, starred: !starred }));
      showError(error);
    }
  }, [api, doc.starred, path, showError, t, toast]);

  const fileAction = useCallback(
    async (action: FileAction) => {
      try {
        if (action === "new") {
          const create = rules.local ? localApi : api;
          const created = await create<{ id: string }>("documents", {
            method: "POST",
            body: { title: t("doc.untitled") },
          });
          navigator.push(documentPath(created.id));
        } else if (action === "copy") {
          await saveSnapshot();
          const title = t("home.copyTitle", { title: meta.title || t("doc.untitled") });
          const copy = await api<{ id: string }>(`${path}/copy`, {
            method: "POST",
            body: { title },
          });
          toast(t("editor.copyOpened"));
          navigator.push(documentPath(copy.id));
        } else if (action === "trash") {
          await saveSnapshot();
          await api(`${path}/trash`, { method: "POST", body: {} });
          toast(t("editor.trashed"));
          navigator.push("/");
        } else {
          setDoc(await api<DocumentJson>(`${path}/restore`, { method: "POST", body: {} }));
          toast(t("editor.restored"));
          navigator.refresh();
        }
      } catch (error) {
        showError(error);
      }
    },
    [api, localApi, meta.title, navigator, path, rules.local, saveSnapshot, showError, t, toast],
  );

  /** Restores a version's content; answers whether it worked (the history stays open if not). */
  const restoreVersion = useCallback(
    async (content: JSONContent, label: string): Promise<boolean> => {
      if (!editor) return false;
      try {
        const flush = () => provider.flush();
        await restoreVersionContent(
          { editor, api, documentId, t, saveSnapshot, markUnsaved, flush },
          content,
          label,
        );
        setHistoryOpen(false);
        toast(t("editor.versionRestored"));
        return true;
      } catch (error) {
        showError(error);
        return false;
      }
    },
    [api, documentId, editor, markUnsaved, provider, saveSnapshot, showError, t, toast],
  );

  const openHistory = useCallback(async () => {
    if (!rules.canViewHistory) return;
    await saveSnapshot();
    setHistoryOpen(true);
  }, [rules.canViewHistory, saveSnapshot]);

  const startComment = useCallback(() => {
    if (!editor || !rules.canComment) return;
    const { from, to, empty } = editor.state.selection;
    const anchor = selectionAnchor(editor);
    if (empty || !anchor) {
      toast(t("editor.selectTextToComment"));
      return;
    }
    setCommentDraft({
      quote: cut(editor.state.doc.textBetween(from, to, " "), QUOTE_LIMIT),
      anchor,
    });
    setActiveCommentId(null);
    setSidePanel("comments");
  }, [editor, rules.canComment, t, toast]);

  const toggleFocus = useCallback(() => {
    setFocusMode((on) => !on);
    editor?.commands.focus();
  }, [editor]);

  const togglePageless = useCallback(() => {
    setPageless((current) => {
      writePageless(!current);
      return !current;
    });
  }, []);

  const actions = useRef<Record<ShortcutAction, () => void>>(null!);
  actions.current = {
    exitFocus: () => setFocusMode(false),
    toggleFocus,
    find: () => setFindMode("find"),
    replace: () => setFindMode("replace"),
    save: () => {
      provider.flush();
      void saveSnapshot();
      toast(t("editor.autosaved"));
    },
    comment: startComment,
    shortcuts: () => setDialog("shortcuts"),
    link: () => {
      if (editor) requestLinkPrompt(editor);
    },
  };
  const keyState = useRef({ focusMode, editable });
  keyState.current = { focusMode, editable };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const fromEditor =
        editor !== null &&
        !editor.isDestroyed &&
        event.target instanceof Node &&
        editor.view.dom.contains(event.target);
      const action = shortcutFor(event, { ...keyState.current, fromEditor });
      if (!action) return;
      if (action !== "exitFocus") event.preventDefault();
      actions.current[action]();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [editor]);

  const onSheetClick = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget && editable && editor) editor.commands.focus("end");
  };

  const owner = meta.role === "owner";
  const banner = meta.trashed
    ? owner
      ? "trash"
      : null
    : !editable
      ? meta.role === "commenter"
        ? "editor.commenterBanner"
        : "editor.viewerBanner"
      : null;
  const sheet = pageless
    ? "max-w-[1000px] px-6 py-10 sm:px-16"
    : "max-w-[816px] rounded-lg bg-surface px-6 py-10 shadow-sm sm:min-h-[1056px] sm:px-[88px] sm:py-20";

  return (
    <div className="print-reset flex h-screen flex-col bg-canvas">
      {focusMode ? null : (
        <div className="no-print">
          <InterimTopBar
            meta={meta}
            starred={doc.starred === true}
            syncStatus={syncStatus}
            lastSnapshotAt={lastSnapshotAt}
            editable={editable}
            local={rules.local}
            onRename={(title) => void rename(title)}
            onToggleStar={() => void toggleStar()}
            onFileAction={(action) => void fileAction(action)}
            onFind={() => setFindMode("find")}
            onToggleOutline={() => setShowOutline((shown) => !shown)}
            onTogglePageless={togglePageless}
            onToggleFocus={toggleFocus}
            onHistory={rules.canViewHistory ? () => void openHistory() : null}
          />
          {banner === "trash" ? (
            <div
              role="status"
              className="flex items-center justify-center gap-3 bg-warm px-4 py-2 text-sm text-ink"
            >
              {t("editor.trashBannerOwner")}
              <button
                type="button"
                className={`rounded-md px-2 py-1 font-semibold text-brand-fg hover:bg-surface`}
                onClick={() => void fileAction("restore")}
              >
                {t("editor.restoreToEdit")}
              </button>
            </div>
          ) : banner ? (
            <div role="status" className="bg-warm px-4 py-2 text-center text-sm text-ink">
              {t(banner)}
            </div>
          ) : null}
        </div>
      )}
      <div className="flex min-h-0 flex-1">
        {showOutline && !focusMode && editor ? (
          <div className="no-print hidden w-[244px] shrink-0 overflow-y-auto p-3 xl:block">
            <DocumentOutline editor={editor} />
          </div>
        ) : null}
        <div
          id="main-content"
          className={`print-reset relative flex-1 overflow-y-auto px-2 pb-10 pt-2 sm:pt-6 ${focusMode ? "focus-mode" : ""}`}
        >
          {findMode && editor ? (
            <FindBar
              editor={editor}
              mode={findMode}
              canReplace={editable}
              onModeChange={setFindMode}
              onClose={() => setFindMode(null)}
            />
          ) : null}
          <div className={`print-page mx-auto ${sheet}`} onClick={onSheetClick}>
            <EditorMount editor={editor} />
          </div>
        </div>
        {sidePanel === "comments" && !focusMode ? (
          <PanelPlaceholder label={t("menu.comments")} onClose={() => setSidePanel(null)}>
            {commentDraft ? <blockquote className="italic">{commentDraft.quote}</blockquote> : null}
          </PanelPlaceholder>
        ) : null}
      </div>
      {focusMode ? (
        <button
          type="button"
          className="no-print fixed right-4 top-4 z-30 flex items-center gap-2 rounded-full border border-line bg-surface px-3 py-1.5 text-xs text-mid shadow"
          onClick={() => setFocusMode(false)}
        >
          {t("editor.exitFocus")}
          <kbd className="font-mono text-[11px] text-subtle">Esc</kbd>
        </button>
      ) : null}
      {editable && editor ? <SlashMenu editor={editor} /> : null}
      {historyOpen && rules.canViewHistory && editor ? (
        <VersionHistoryPlaceholder
          canRestore={editable}
          currentContent={editor.getJSON()}
          onRestore={restoreVersion}
          onClose={() => setHistoryOpen(false)}
        />
      ) : null}
      {dialog ? (
        <div
          className="no-print fixed inset-0 z-40 flex items-start justify-center bg-black/30 pt-[10vh]"
          onClick={() => setDialog(null)}
        >
          <PanelPlaceholder label={t("shortcuts.title")} onClose={() => setDialog(null)} />
        </div>
      ) : null}
    </div>
  );
}
