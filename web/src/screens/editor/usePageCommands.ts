// The editor page's own commands, in one place for the top bar, the menus, the toolbar, the keys
// and the panels: renaming, starring, the file actions, version restore, comments, find, focus
// mode, the layout, the dialogs and saving. Each failure is shown as an error toast.
import { useCallback, useMemo, useRef, type Dispatch } from "react";
import type { Editor, JSONContent } from "@tiptap/core";
import { selectionAnchor } from "../../editor/commentHighlight";
import { downloadDocument, type ExportFormat } from "../../editor/export/downloadDocument";
import type { FindMode } from "./chrome/FindBar";
import { selectedText } from "../../editor/selectedText";
import { documentApiPath, documentRoute, DOCUMENTS_PATH } from "../../lib/api/documentPaths";
import { errorMessage } from "../../lib/api/errorMessages";
import { languageOf } from "../../lib/i18n/languages";
import { useAuth } from "../../providers/AuthProvider";
import { useNavigator } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import type { DocumentMeta, DocumentSyncProvider } from "../../sync/DocumentSyncProvider";
import type { DocumentJson } from "../../sync/wireForms";
import type { EditorRules } from "./editorRules";
import type { DialogKind, PanelAction, PanelState, SidePanel } from "./pagePanels";
import { writePageless } from "./pageless";
import type { Snapshots } from "./useSnapshots";
import { restoreVersionContent } from "./versionRestore";

export type FileAction = "new" | "copy" | "trash" | "restore";

export interface PageCommands {
  rename(title: string): Promise<void>;
  toggleStar(): Promise<void>;
  fileAction(action: FileAction): Promise<void>;
  /** Saves the snapshot first, so the history shows the current state. */
  openHistory(): Promise<void>;
  /** Restores a version's content; answers whether it worked (the history stays open if not). */
  restoreVersion(content: JSONContent, label: string): Promise<boolean>;
  openShare(): void;
  /** Merges what the share dialog changed into the document JSON. */
  mergeDoc(changes: Partial<DocumentJson>): void;
  startComment(): void;
  toggleSide(panel: SidePanel): void;
  toggleOutline(): void;
  togglePageless(): void;
  toggleFocus(): void;
  exitFocus(): void;
  openFind(mode: FindMode): void;
  openDialog(kind: DialogKind): void;
  closeOverlay(): void;
  /** Ctrl+S: sends pending changes, saves the snapshot and says that saving is automatic. */
  save(): void;
  /** Downloads the document as a file of that format (File ▸ Download). */
  download(format: ExportFormat): void;
  print(): void;
  saveSnapshot(): Promise<void>;
}

export interface PageCommandInputs {
  editor: Editor | null;
  documentId: string;
  meta: DocumentMeta;
  rules: EditorRules;
  doc: DocumentJson;
  setDoc: Dispatch<(current: DocumentJson) => DocumentJson>;
  provider: DocumentSyncProvider;
  panels: PanelState;
  dispatch: Dispatch<PanelAction>;
  snapshots: Snapshots;
  onTitleChange(title: string): void;
}

const QUOTE_LIMIT = 1_000;

export function usePageCommands(inputs: PageCommandInputs): PageCommands {
  const { t, locale } = useI18n();
  const toast = useToast();
  const navigator = useNavigator();
  const { api, localApi } = useAuth();
  // The commands stay the same objects for the page's life and read the latest inputs when run.
  const latest = useRef({ ...inputs, t, locale, toast, navigator, api, localApi });
  latest.current = { ...inputs, t, locale, toast, navigator, api, localApi };

  const showError = useCallback((error: unknown) => {
    const { t: translate, toast: tell } = latest.current;
    tell(errorMessage(translate, error), "error");
  }, []);

  return useMemo<PageCommands>(() => {
    const now = () => latest.current;
    const replaceDoc = (next: DocumentJson) => now().setDoc(() => next);

    const commands: PageCommands = {
      async rename(raw) {
        const { t: tr, api: call, documentId, onTitleChange, provider } = now();
        const title = raw.trim() || tr("doc.untitled");
        // Syncs already on their way answer with the title from before.
        const answered = provider.holdTitle(title);
        onTitleChange(title);
        try {
          replaceDoc(
            await call<DocumentJson>(documentApiPath(documentId), {
              method: "PATCH",
              body: { title },
            }),
          );
        } catch (error) {
          showError(error);
        } finally {
          answered();
        }
      },

      async toggleStar() {
        const { t: tr, api: call, documentId, doc, setDoc, toast: tell } = now();
        const starred = doc.starred !== true;
        setDoc((current) => ({ ...current, starred }));
        try {
          await call(documentApiPath(documentId, "star"), { method: "POST", body: { starred } });
          tell(tr(starred ? "editor.starred" : "editor.unstarred"));
        } catch (error) {
          setDoc((current) => ({ ...current, starred: !starred }));
          showError(error);
        }
      },

      async fileAction(action) {
        const {
          t: tr,
          api: call,
          localApi,
          documentId,
          meta,
          rules,
          snapshots,
          navigator: nav,
        } = now();
        const tell = now().toast;
        try {
          if (action === "new") {
            const create = rules.local ? localApi : call;
            const created = await create<{ id: string }>(DOCUMENTS_PATH, {
              method: "POST",
              body: { title: tr("doc.untitled") },
            });
            nav.push(documentRoute(created.id));
          } else if (action === "copy") {
            await snapshots.saveSnapshot();
            const title = tr("home.copyTitle", { title: meta.title || tr("doc.untitled") });
            const copy = await call<{ id: string }>(documentApiPath(documentId, "copy"), {
              method: "POST",
              body: { title },
            });
            tell(tr("editor.copyOpened"));
            nav.push(documentRoute(copy.id));
          } else if (action === "trash") {
            await snapshots.saveSnapshot();
            await call(documentApiPath(documentId, "trash"), { method: "POST", body: {} });
            tell(tr("editor.trashed"));
            nav.push("/");
          } else {
            replaceDoc(
              await call<DocumentJson>(documentApiPath(documentId, "restore"), {
                method: "POST",
                body: {},
              }),
            );
            tell(tr("editor.restored"));
            nav.refresh();
          }
        } catch (error) {
          showError(error);
        }
      },

      async openHistory() {
        const { rules, snapshots, dispatch } = now();
        if (!rules.canViewHistory) return;
        await snapshots.saveSnapshot();
        dispatch({ type: "openOverlay", overlay: "history" });
      },

      async restoreVersion(content, label) {
        const { editor, api: call, documentId, t: tr, snapshots, provider, dispatch } = now();
        if (!editor) return false;
        try {
          await restoreVersionContent(
            { editor, api: call, documentId, t: tr, ...snapshots, flush: () => provider.flush() },
            content,
            label,
          );
          dispatch({ type: "closeOverlay" });
          now().toast(tr("editor.versionRestored"));
          return true;
        } catch (error) {
          showError(error);
          return false;
        }
      },

      openShare() {
        now().dispatch({ type: "openOverlay", overlay: "share" });
      },

      mergeDoc(changes) {
        now().setDoc((current) => ({ ...current, ...changes }));
      },

      startComment() {
        const { editor, rules, t: tr, toast: tell, dispatch } = now();
        if (!editor || !rules.canComment) return;
        const anchor = selectionAnchor(editor);
        if (editor.state.selection.empty || !anchor) {
          tell(tr("editor.selectTextToComment"));
          return;
        }
        const quote = selectedText(editor, QUOTE_LIMIT);
        dispatch({ type: "startComment", draft: { quote, anchor } });
      },

      toggleSide(panel) {
        now().dispatch({ type: "toggleSide", panel });
      },

      toggleOutline() {
        now().dispatch({ type: "toggleOutline" });
      },

      togglePageless() {
        const { panels, dispatch } = now();
        writePageless(!panels.pageless);
        dispatch({ type: "setPageless", on: !panels.pageless });
      },

      toggleFocus() {
        const { panels, dispatch, editor } = now();
        dispatch({ type: "setFocusMode", on: !panels.focusMode });
        editor?.commands.focus();
      },

      exitFocus() {
        now().dispatch({ type: "setFocusMode", on: false });
      },

      openFind(mode) {
        now().dispatch({ type: "openFind", mode });
      },

      openDialog(kind) {
        now().dispatch({ type: "openOverlay", overlay: kind });
      },

      closeOverlay() {
        now().dispatch({ type: "closeOverlay" });
      },

      save() {
        const { provider, snapshots, toast: tell, t: tr } = now();
        provider.flush();
        void snapshots.saveSnapshot();
        tell(tr("editor.autosaved"));
      },

      download(format) {
        const { editor, meta, locale } = now();
        if (editor) downloadDocument(editor, meta.title, format, languageOf(locale).documentLang);
      },

      print() {
        window.print();
      },

      saveSnapshot() {
        return now().snapshots.saveSnapshot();
      },
    };
    return commands;
  }, [showError]);
}
