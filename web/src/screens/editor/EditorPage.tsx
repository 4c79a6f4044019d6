// The open document: the editor bound to the shared Yjs document, who may edit or comment, the
// snapshot saves, the keys of the page, and the places of its bars, panels and layers. The parts
// read the document, the editor and the page's commands from context (openDocument.ts).
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useReducer,
  useRef,
  useState,
  type MouseEvent,
} from "react";
import { EditorContext, useEditor } from "@tiptap/react";
import { Selection } from "@tiptap/pm/state";
import type * as Y from "yjs";
import { buildEditorExtensions, type CollaborationUser } from "../../editor/buildEditorExtensions";
import { contentForEditor } from "../../editor/schemaGate";
import { DocumentOutline } from "./chrome/DocumentOutline";
import { EditorMount } from "../../editor/EditorMount";
import { runEditorCommand } from "../../editor/editorCommands";
import { findTemplate } from "../../editor/documentTemplates";
import { typeText } from "../../editor/typeText";
import { takeTypedAhead } from "../../lib/typeAhead";
import { FindBar } from "./chrome/FindBar";
import { SlashMenu } from "./chrome/SlashMenu";
import { documentRoute } from "../../lib/api/documentPaths";
import { useAuth } from "../../providers/AuthProvider";
import { useNavigator, useQueryParams } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import type { DocumentMeta, DocumentSyncProvider } from "../../sync/DocumentSyncProvider";
import type { DocumentJson } from "../../sync/wireForms";
import { AssistantRegistration } from "./AssistantRegistration";
import { collaborationUserFor } from "./caretColor";
import { editorRules } from "./editorRules";
import { LocalShareNotice } from "../../components/upload/LocalShareNotice";
import { ShareDialog } from "../share/ShareDialog";
import { CommentsPanel } from "./comments/CommentsPanel";
import { FloatingCommentButton } from "./comments/FloatingCommentButton";
import { useDocumentComments } from "./comments/useDocumentComments";
import { VersionHistory } from "./history/VersionHistory";
import { DocumentTopBar } from "./chrome/DocumentTopBar";
import { EditorDialogs } from "./chrome/EditorDialogs";
import { FormattingToolbar } from "./chrome/FormattingToolbar";
import { LinkImagePrompt } from "./chrome/LinkImagePrompt";
import { StatusBar } from "./chrome/StatusBar";
import { UnsavedEditsDialog } from "./chrome/UnsavedEditsDialog";
import { HeldEditsNotice, type HeldEdits } from "./chrome/HeldEditsNotice";
import { useCollaborators } from "./chrome/useCollaborators";
import {
  OpenDocumentContext,
  PageControlsContext,
  type OpenDocument,
  type PageControls,
} from "./openDocument";
import { useLeaveGuard } from "./leaveGuard";
import { useDocumentTitle, useUnsentChangesGuard } from "./pageGuards";
import { readPageless } from "./pageless";
import { initialPanels, panelsReducer } from "./pagePanels";
import { shortcutFor, type ShortcutAction } from "./shortcuts";
import { usePageCommands } from "./usePageCommands";
import { useSnapshots } from "./useSnapshots";
import { shownTitle } from "../../lib/text/shownTitle";

export interface EditorPageProps {
  documentId: string;
  initialDoc: DocumentJson;
  meta: DocumentMeta;
  /** Read-only whatever the role: the store refused this page's edits, or a fresh copy loads. */
  locked: boolean;
  /** Edits that could not be kept, shown over the page until dismissed (when it may be). */
  notice?: HeldEdits | null;
  onDismissNotice?(): void;
  onTitleChange(title: string): void;
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
}

// The sync status reaches the top bar through its own context (DocumentRoute provides it), so a
// keystroke's "saving" does not draw the whole page again.
export const EditorPage = memo(function EditorPage({
  documentId,
  initialDoc,
  meta,
  locked,
  notice = null,
  onDismissNotice,
  onTitleChange,
  ydoc,
  provider,
}: EditorPageProps) {
  const { t, intl } = useI18n();
  const navigator = useNavigator();
  const query = useQueryParams();
  const { status, me, api } = useAuth();
  const rules = editorRules(documentId, meta, status, locked);
  const { editable } = rules;

  const [doc, setDoc] = useState<DocumentJson>(initialDoc);
  const [panels, dispatch] = useReducer(panelsReducer, undefined, () =>
    initialPanels(readPageless()),
  );
  const [lastSnapshotAt, setLastSnapshotAt] = useState<string | null>(
    typeof initialDoc.lastEditedAt === "string" ? initialDoc.lastEditedAt : null,
  );

  const user = useMemo(() => collaborationUserFor(me, t), [me, t]);
  const placeholder = t("editor.placeholder");
  const bodyLabel = t("editor.body");

  const editor = useEditor(
    {
      immediatelyRender: false,
      // The editor's base style is in the page's style sheet (styles/editorView.css).
      injectCSS: false,
      editable,
      extensions: buildEditorExtensions({
        collaboration: { ydoc, provider, user },
        comments: { ydoc, onActivate: (id) => dispatch({ type: "activateComment", id }) },
        placeholder,
      }),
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

  const collaborators = useCollaborators(provider.awareness, provider.awareness.clientID);
  // A save the store refused or could not take: the save state says so until one succeeds.
  const [snapshotFailed, setSnapshotFailed] = useState(false);
  const onSnapshotSaved = useCallback((savedAt: string) => {
    setLastSnapshotAt(savedAt);
    setSnapshotFailed(false);
  }, []);
  const onSnapshotFailed = useCallback(() => setSnapshotFailed(true), []);
  const snapshots = useSnapshots(
    editor,
    documentId,
    api,
    provider,
    onSnapshotSaved,
    onSnapshotFailed,
  );
  const commands = usePageCommands({
    editor,
    documentId,
    meta,
    rules,
    doc,
    setDoc,
    provider,
    panels,
    dispatch,
    snapshots,
    onTitleChange,
  });

  const comments = useDocumentComments({
    editor,
    documentId,
    local: rules.local,
    activeCommentId: panels.activeCommentId,
    dispatch,
  });

  // A link to a comment opens its thread once; the query goes either way.
  const commentId = query.get("comment");
  const { focusComment } = comments;
  useEffect(() => {
    if (commentId === null) return;
    navigator.replace(documentRoute(documentId));
    if (!rules.local) void focusComment(commentId);
  }, [commentId, navigator, documentId, rules.local, focusComment]);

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

  // The editor publishes its caret's user as it is made; a later change (another user signed
  // in, another language's name for no one) is told again. Not told twice: every telling is a
  // transaction through every plugin.
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const published = provider.awareness.getLocalState()?.user as CollaborationUser | undefined;
    if (published?.name === user.name && published.color === user.color) return;
    editor.commands.updateUser(user);
  }, [editor, provider, user]);

  useDocumentTitle(`${shownTitle(meta.title) || t("doc.untitled")} - Quorvane Docs`);
  useUnsentChangesGuard(provider);
  const { hasUnsaved, saveSnapshot } = snapshots;
  const closingSnapshot = useMemo(
    () => ({ hasUnsaved, save: saveSnapshot }),
    [hasUnsaved, saveSnapshot],
  );
  const leaveGuard = useLeaveGuard(documentId, provider, closingSnapshot);

  // A template named in the query fills a new, empty document once; the query goes either way.
  const templateId = query.get("template");
  useEffect(() => {
    if (templateId === null || !editor) return;
    const template = findTemplate(t, templateId);
    if (template && editable && editor.isEmpty) {
      editor.commands.setContent(contentForEditor(template.content, editor.schema).json);
    }
    navigator.replace(documentRoute(documentId));
  }, [templateId, editor, editable, t, navigator, documentId]);

  // An editable document opens with the caret at the start of its body (a new one, a template,
  // a copy), so what the user types first goes into it. Once per editor: later changes of the
  // editable state leave the focus where the user put it. Focused at once, not on the next frame
  // as the editor's own focus command does: a frame late, it would take the keyboard back from
  // whatever the user opened in the meantime (the find bar).
  // What was typed while a new document was on its way goes in first, in the same turn, so that
  // no key comes between.
  const openedEditable = useRef(editable);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const typed = takeTypedAhead(documentId);
    if (!openedEditable.current) return;
    const { view } = editor;
    // Most often the caret is there already: a transaction that changes nothing still runs
    // through every plugin.
    const start = Selection.atStart(view.state.doc);
    if (!view.state.selection.eq(start)) view.dispatch(view.state.tr.setSelection(start));
    view.focus();
    if (typed) typeText(editor, typed);
  }, [editor, documentId]);

  const actions = useRef<Record<ShortcutAction, () => void>>(null!);
  actions.current = {
    exitFocus: commands.exitFocus,
    toggleFocus: commands.toggleFocus,
    find: () => commands.openFind("find"),
    replace: () => commands.openFind("replace"),
    save: commands.save,
    comment: commands.startComment,
    shortcuts: () => commands.openDialog("shortcuts"),
    link: () => {
      if (editor) runEditorCommand(editor, "link", { intl });
    },
    print: commands.print,
    clearFormatting: () => {
      if (editor) runEditorCommand(editor, "clearFormatting", { intl });
    },
  };
  const keyState = useRef({ focusMode: panels.focusMode, editable });
  keyState.current = { focusMode: panels.focusMode, editable };

  useEffect(() => {
    const onPageKeyDown = (event: KeyboardEvent) => {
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
    window.addEventListener("keydown", onPageKeyDown);
    return () => window.removeEventListener("keydown", onPageKeyDown);
  }, [editor]);

  // The rules are made anew on every render: their four values are what the memo follows.
  const { local, canComment, canViewHistory } = rules;
  const openDocument = useMemo<OpenDocument>(
    () => ({
      local,
      editable,
      canComment,
      canViewHistory,
      documentId,
      doc,
      meta,
      lastSnapshotAt,
      snapshotFailed,
      ydoc,
      provider,
    }),
    [
      local,
      editable,
      canComment,
      canViewHistory,
      documentId,
      doc,
      meta,
      lastSnapshotAt,
      snapshotFailed,
      ydoc,
      provider,
    ],
  );
  const controls = useMemo<PageControls>(
    () => ({ panels, dispatch, commands }),
    [panels, commands],
  );
  const editorContext = useMemo(() => ({ editor }), [editor]);

  const onSheetClick = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget && editable && editor) editor.commands.focus("end");
  };

  const { focusMode, findMode, overlay, side } = panels;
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
  const sheet = panels.pageless
    ? "max-w-[1000px] px-6 py-10 sm:px-16"
    : "max-w-[816px] rounded-lg bg-surface px-6 py-10 shadow-sheet sm:min-h-[1056px] sm:px-[88px] sm:py-20";

  return (
    <OpenDocumentContext.Provider value={openDocument}>
      <PageControlsContext.Provider value={controls}>
        <EditorContext.Provider value={editorContext}>
          <AssistantRegistration />
          <div className="print-reset flex h-screen flex-col bg-canvas">
            {focusMode ? null : (
              <div className="no-print">
                <DocumentTopBar collaborators={collaborators} />
                {editable && editor ? (
                  <FormattingToolbar
                    editor={editor}
                    canComment={rules.canComment}
                    onComment={commands.startComment}
                    onPrint={commands.print}
                  />
                ) : null}
                {notice ? (
                  <HeldEditsNotice notice={notice} onDismiss={onDismissNotice} />
                ) : banner === "trash" ? (
                  <div
                    role="status"
                    className="flex items-center justify-center gap-3 bg-warm px-4 py-2 text-sm text-ink"
                  >
                    {t("editor.trashBannerOwner")}
                    <button
                      type="button"
                      className="rounded-md px-2 py-1 font-semibold text-brand-fg hover:bg-surface"
                      onClick={() => void commands.fileAction("restore")}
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
            <div className="relative flex min-h-0 flex-1">
              {panels.outline && !focusMode && editor ? (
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
                    onModeChange={commands.openFind}
                    onClose={() => dispatch({ type: "closeFind" })}
                  />
                ) : null}
                <div className={`print-page relative mx-auto ${sheet}`} onClick={onSheetClick}>
                  <EditorMount editor={editor} />
                  {editor && rules.canComment ? (
                    <FloatingCommentButton editor={editor} onComment={commands.startComment} />
                  ) : null}
                </div>
              </div>
              {/* The side panels, one at a time, none in focus mode: panels.side says which. */}
              {side === "comments" && !focusMode && !rules.local ? (
                <CommentsPanel
                  documentId={documentId}
                  editor={editor}
                  ydoc={ydoc}
                  threads={comments.threads}
                  activeId={panels.activeCommentId}
                  flash={comments.flash}
                  pending={panels.commentDraft}
                  canComment={rules.canComment}
                  isOwner={owner}
                  onActivate={(id) => dispatch({ type: "activateComment", id })}
                  onPendingDone={() => dispatch({ type: "clearCommentDraft" })}
                  onChanged={comments.loadComments}
                  onClose={() => dispatch({ type: "closeSide" })}
                />
              ) : null}
            </div>
            {focusMode ? (
              <button
                type="button"
                className="no-print fixed right-4 top-4 z-30 flex items-center gap-2 rounded-full border border-line bg-surface px-3 py-1.5 text-xs text-mid shadow"
                onClick={commands.exitFocus}
              >
                {t("editor.exitFocus")}
                <kbd className="font-mono text-[11px] text-subtle">Esc</kbd>
              </button>
            ) : null}
            {editor ? (
              <StatusBar
                editor={editor}
                collaborators={collaborators}
                showOutline={panels.outline}
                focusMode={focusMode}
                onToggleOutline={commands.toggleOutline}
                onToggleFocus={commands.toggleFocus}
              />
            ) : null}
            {editable && editor ? <SlashMenu editor={editor} /> : null}
            {/* The layers over the page, at most one at a time: panels.overlay says which. */}
            {overlay === "history" && rules.canViewHistory && editor ? (
              <VersionHistory
                documentId={documentId}
                title={meta.title}
                canRestore={editable}
                currentContent={editor.getJSON()}
                prepare={commands.saveSnapshot}
                onRestore={commands.restoreVersion}
                onClose={commands.closeOverlay}
              />
            ) : null}
            {/* The share dialog, or the local share notice: overlay === "share". */}
            {overlay === "share" && rules.local ? (
              <LocalShareNotice
                documentId={documentId}
                prepare={() => {
                  snapshots.markUnsaved();
                  provider.flush();
                  return snapshots.saveSnapshot();
                }}
                onClose={commands.closeOverlay}
              />
            ) : overlay === "share" ? (
              <ShareDialog
                documentId={documentId}
                title={meta.title}
                role={meta.role}
                onClose={commands.closeOverlay}
                onChanged={commands.mergeDoc}
              />
            ) : null}
            {editor &&
            (overlay === "shortcuts" || overlay === "wordcount" || overlay === "details") ? (
              <EditorDialogs
                dialog={overlay}
                editor={editor}
                local={rules.local}
                onClose={commands.closeOverlay}
              />
            ) : null}
            <LinkImagePrompt />
            {leaveGuard.question ? (
              <UnsavedEditsDialog
                unsent={leaveGuard.question.unsent}
                signOut={leaveGuard.question.signOut}
                onStay={leaveGuard.stay}
                onLeave={leaveGuard.leaveAnyway}
              />
            ) : null}
          </div>
        </EditorContext.Provider>
      </PageControlsContext.Provider>
    </OpenDocumentContext.Provider>
  );
});
