// The list part of the home page: its heading with the layout switch, the notes for the source
// and view, and then exactly one of the error, "Loading…", the empty message or the documents.
import { LayoutGrid, List } from "lucide-react";
import { buttonStyles } from "../../components/ui/controlStyles";
import type { Translate } from "../../lib/i18n/translate";
import { useI18n } from "../../providers/LocaleProvider";
import { DocumentGrid } from "./DocumentGrid";
import type { DocumentMenuHandlers } from "./DocumentMenu";
import { DocumentTable } from "./DocumentTable";
import { SOURCE_SECTION_KEYS, type Layout, type Source, type View } from "./homeModel";
import type { DocumentList } from "./useDocumentList";

function LayoutSwitch({ layout, onChange }: { layout: Layout; onChange(layout: Layout): void }) {
  const { t } = useI18n();
  const choices = [
    { value: "list", label: t("home.listView"), Icon: List },
    { value: "grid", label: t("home.gridView"), Icon: LayoutGrid },
  ] as const;
  return (
    <div className="flex gap-0.5 rounded-[10px] bg-warm p-0.5">
      {choices.map(({ value, label, Icon }) => (
        <button
          key={value}
          type="button"
          aria-label={label}
          title={label}
          aria-pressed={layout === value}
          onClick={() => onChange(value)}
          className={`inline-flex h-7 w-8 items-center justify-center rounded-lg ${
            layout === value ? "bg-surface text-ink shadow-sm" : "text-muted hover:text-ink"
          }`}
        >
          <Icon size={15} aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}

/** The line under the heading: what the trash or this computer's recent list means. */
function listNote(
  t: Translate,
  source: Source,
  view: View,
  query: string,
  signedIn: boolean,
  hasRows: boolean,
): string {
  if (view === "trash" && hasRows) {
    return source === "local" ? t("desktop.home.localTrashNotice") : t("home.trashNotice");
  }
  if (source === "local" && view === "recent" && query === "") {
    return signedIn ? t("desktop.home.localNoteSignedIn") : t("desktop.home.localNote");
  }
  return "";
}

export function DocumentListSection({
  source,
  view,
  query,
  signedIn,
  layout,
  onLayout,
  list,
  handlers,
}: {
  source: Source;
  view: View;
  query: string;
  signedIn: boolean;
  layout: Layout;
  onLayout(layout: Layout): void;
  list: DocumentList;
  handlers: DocumentMenuHandlers;
}) {
  const { t } = useI18n();
  const { documents, loading, loadingMore, errorText, nextCursor } = list;
  const inTrash = view === "trash";
  const note = listNote(t, source, view, query, signedIn, documents.length > 0);

  let body;
  if (errorText) {
    body = (
      <div
        role="alert"
        className="flex items-center gap-3 rounded-xl bg-red-50 px-4 py-3 text-sm text-red-800 dark:bg-red-950/40 dark:text-red-200"
      >
        <span className="flex-1">{errorText}</span>
        <button type="button" className={buttonStyles.secondary} onClick={list.retry}>
          {t("home.retry")}
        </button>
      </div>
    );
  } else if (loading) {
    body = <p className="py-10 text-center text-sm text-muted">{t("common.loading")}</p>;
  } else if (documents.length === 0) {
    body = (
      <p className="py-10 text-center text-sm text-muted">
        {query ? t("home.noMatch", { query }) : t(`home.empty.${view}`)}
      </p>
    );
  } else if (layout === "grid") {
    body = <DocumentGrid documents={documents} inTrash={inTrash} handlers={handlers} />;
  } else {
    body = <DocumentTable documents={documents} inTrash={inTrash} handlers={handlers} />;
  }

  return (
    <section aria-labelledby="home-list">
      <div className="mb-3 flex items-center justify-between gap-3">
        <h2 id="home-list" className="text-[15px] font-semibold text-ink">
          {query ? t("home.searchShort") : t(`home.views.${view}`)}
          <span className="font-normal text-muted"> · {t(SOURCE_SECTION_KEYS[source])}</span>
        </h2>
        <LayoutSwitch layout={layout} onChange={onLayout} />
      </div>
      {note ? <p className="mb-4 text-[12.5px] text-muted">{note}</p> : null}
      {body}
      {nextCursor !== null && !loading ? (
        <div className="mt-6 flex justify-center">
          <button
            type="button"
            className={buttonStyles.secondary}
            disabled={loadingMore}
            onClick={list.loadMore}
          >
            {t("home.loadMore")}
          </button>
        </div>
      ) : null}
    </section>
  );
}
