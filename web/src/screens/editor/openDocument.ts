// The open document as every part of the editor page reads it: which document, who may do what,
// how its saving stands (useSyncStatus), and the page's panels and commands. The editor itself comes from
// TipTap's own `EditorContext` (`useCurrentEditor`), provided beside these.
import { createContext, type Dispatch } from "react";
import type * as Y from "yjs";
import { useRequiredContext } from "../../lib/contextHook";
import type {
  DocumentMeta,
  DocumentSyncProvider,
  SyncStatus,
} from "../../sync/DocumentSyncProvider";
import type { DocumentJson } from "../../sync/wireForms";
import type { EditorRules } from "./editorRules";
import type { PanelAction, PanelState } from "./pagePanels";
import type { PageCommands } from "./usePageCommands";

export interface OpenDocument extends EditorRules {
  documentId: string;
  /** The document JSON: the load answer, then the rename, restore, star and share changes. */
  doc: DocumentJson;
  meta: DocumentMeta;
  /** When the stored snapshot was last written (ISO time), null before the first. */
  lastSnapshotAt: string | null;
  /** The last snapshot save failed or was refused (none has succeeded since). */
  snapshotFailed: boolean;
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
}

export interface PageControls {
  panels: PanelState;
  dispatch: Dispatch<PanelAction>;
  commands: PageCommands;
}

export const OpenDocumentContext = createContext<OpenDocument | null>(null);
/**
 * How saving stands. Apart from the rest: it changes with nearly every keystroke, and only the
 * save state in the top bar shows it, so nothing else is drawn again for it.
 */
export const SyncStatusContext = createContext<SyncStatus | null>(null);
export const PageControlsContext = createContext<PageControls | null>(null);

export function useOpenDocument(): OpenDocument {
  return useRequiredContext(OpenDocumentContext, "useOpenDocument", "EditorPage");
}

export function useSyncStatus(): SyncStatus {
  return useRequiredContext(SyncStatusContext, "useSyncStatus", "DocumentRoute");
}

export function usePageControls(): PageControls {
  return useRequiredContext(PageControlsContext, "usePageControls", "EditorPage");
}
