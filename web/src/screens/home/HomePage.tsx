// The screen for "/": where documents come from, their views and search, the template gallery,
// the documents themselves with what can be done to each, and the settings dialog.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../../providers/AuthProvider";
import { useUpload } from "../../providers/UploadProvider";
import { SettingsDialog } from "../settings/SettingsDialog";
import { ContinueSection } from "./ContinueSection";
import { DeleteForeverDialog } from "./DeleteForeverDialog";
import type { DocumentMenuHandlers } from "./DocumentMenu";
import { DocumentListSection } from "./DocumentListSection";
import { HomeHeader } from "./HomeHeader";
import { HomeSidebar } from "./HomeSidebar";
import { LOCAL_CHANGED_EVENT, SHOW_CLOUD_EVENT, useWindowEvent } from "../../hooks/windowEvents";
import {
  effectiveSource,
  visibleView,
  type DocumentSummary,
  type Layout,
  type Source,
  type View,
} from "./homeModel";
import {
  readStoredLayout,
  readStoredSource,
  writeStoredLayout,
  writeStoredSource,
} from "./homeStorage";
import { RenameTitleDialog } from "./RenameTitleDialog";
import { TemplateGallery } from "./TemplateGallery";
import { useCreateDocument } from "./useCreateDocument";
import { useDocumentActions } from "./useDocumentActions";
import { useDocumentList } from "./useDocumentList";
import { useHomeShortcuts } from "./useHomeShortcuts";

const PRODUCT_TITLE = "Quorvane Docs";

export function HomePage() {
  const { status, offline, localApi, cloudApi } = useAuth();
  const { openUpload } = useUpload();
  const signedIn = status === "authenticated";
  const [storedSource, setStoredSource] = useState<Source>(readStoredSource);
  const [chosenView, setChosenView] = useState<View>("recent");
  const [searchText, setSearchText] = useState("");
  const [layout, setLayout] = useState<Layout>(readStoredLayout);
  const [renameTarget, setRenameTarget] = useState<DocumentSummary | null>(null);
  const [deleteTarget, setDeleteTarget] = useState<DocumentSummary | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const searchField = useRef<HTMLInputElement>(null);

  const source = effectiveSource(storedSource, status);
  const view = visibleView(source, chosenView);
  const api = source === "local" ? localApi : cloudApi;

  const list = useDocumentList(api, view, searchText);
  const { query, setLoading } = list;

  const actions = useDocumentActions(api, source, view, list);
  const { creating, create } = useCreateDocument(api);

  useEffect(() => {
    document.title = PRODUCT_TITLE;
  }, []);

  const select = useCallback(
    (nextSource: Source, nextView: View) => {
      if (nextSource === source && nextView === view) return;
      const nextStored = nextSource === source ? storedSource : nextSource;
      if (nextSource !== source) {
        setStoredSource(nextSource);
        writeStoredSource(nextSource);
      }
      setChosenView(nextView);
      // Only a switch that changes what is listed loads anew; signed out, the account cannot be.
      const shownSource = effectiveSource(nextStored, status);
      if (shownSource !== source || visibleView(shownSource, nextView) !== view) setLoading(true);
    },
    [source, view, storedSource, status, setLoading],
  );

  useWindowEvent(LOCAL_CHANGED_EVENT, list.reload);
  useWindowEvent(SHOW_CLOUD_EVENT, () => select("cloud", "recent"));
  useHomeShortcuts({
    focusSearch: () => {
      searchField.current?.focus();
      searchField.current?.select();
    },
    createBlank: () => void create(),
  });

  const changeLayout = (next: Layout) => {
    setLayout(next);
    writeStoredLayout(next);
  };

  const handlers = useMemo<DocumentMenuHandlers>(
    () => ({
      onRename: setRenameTarget,
      onToggleStar: (doc) => void actions.toggleStar(doc),
      onCopy: (doc) => void actions.copy(doc),
      onUpload: (doc) => openUpload([doc.id]),
      onTrash: (doc) => void actions.trash(doc),
      onRestore: (doc) => void actions.restore(doc),
      onDeleteForever: setDeleteTarget,
    }),
    [actions, openUpload],
  );

  const showContinue = view === "recent" && query === "" && !list.loading && !list.errorText;
  return (
    <div className="flex min-h-screen bg-canvas">
      <HomeSidebar
        signedIn={signedIn}
        current={{ source, view }}
        creating={creating !== null}
        onSelect={select}
        onCreate={() => void create()}
        onOpenSettings={() => setSettingsOpen(true)}
      />
      <div className="min-w-0 flex-1">
        <HomeHeader
          source={source}
          searchText={searchText}
          onSearchText={setSearchText}
          searchField={searchField}
          offline={signedIn && offline}
        />
        <main className="mx-auto max-w-[1180px] px-8 pt-7 pb-16">
          <TemplateGallery creating={creating} onCreate={(template) => void create(template)} />
          {showContinue ? <ContinueSection documents={list.documents} /> : null}
          <DocumentListSection
            source={source}
            view={view}
            query={query}
            signedIn={signedIn}
            layout={layout}
            onLayout={changeLayout}
            list={list}
            handlers={handlers}
          />
        </main>
      </div>
      {renameTarget ? (
        <RenameTitleDialog
          doc={renameTarget}
          onRename={actions.rename}
          onClose={() => setRenameTarget(null)}
        />
      ) : null}
      {deleteTarget ? (
        <DeleteForeverDialog
          doc={deleteTarget}
          onConfirm={(doc) => void actions.deleteForever(doc)}
          onClose={() => setDeleteTarget(null)}
        />
      ) : null}
      {settingsOpen ? <SettingsDialog onClose={() => setSettingsOpen(false)} /> : null}
    </div>
  );
}
