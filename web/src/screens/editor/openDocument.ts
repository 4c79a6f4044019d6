// The open document as every part of the editor page reads it: which document, who may do what,
// how its saving stands, and the page's panels and commands. The editor itself comes from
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
  syncStatus: SyncStatus;
  /** When the stored snapshot was last written (ISO time), null before the first. */
  lastSnapshotAt: string | null;
  ydoc: Y.Doc;
  provider: DocumentSyncProvider;
}

export interface PageControls {
  panels: PanelState;
  dispatch: Dispatch<PanelAction>;
  commands: PageCommands;
}

export const OpenDocumentContext = createContext<OpenDocument | null>(null);
export const PageControlsContext = createContext<PageControls | null>(null);

export function useOpenDocument(): OpenDocument {
  return useRequiredContext(OpenDocumentContext, "useOpenDocument", "EditorPage");
}

export function usePageControls(): PageControls {
  return useRequiredContext(PageControlsContext, "usePageControls", "EditorPage");
}
