// The grid layout: a card per document with a preview of its text, its title, marks and one date.
// Cards do not clip their content: the document menu opens over the cards below.
import { AppLink } from "../../components/navigation/AppLink";
import { formatShortDate } from "../../lib/format/dates";
import { useI18n } from "../../providers/LocaleProvider";
import { CompactBadges } from "./DocumentBadges";
import { DocumentMenu, type DocumentMenuHandlers } from "./DocumentMenu";
import { documentRoute } from "../../lib/api/documentPaths";
import type { DocumentSummary } from "./homeModel";

function useDateLine(doc: DocumentSummary, inTrash: boolean): string {
  const { t, intl } = useI18n();
  if (inTrash) return t("home.deletedWhen", { when: formatShortDate(doc.trashedAt, intl) });
  if (doc.lastOpenedAt) {
    return t("home.openedWhen", { when: formatShortDate(doc.lastOpenedAt, intl) });
  }
  return t("home.modifiedWhen", { when: formatShortDate(doc.lastEditedAt, intl) });
}

function DocumentCard({
  doc,
  inTrash,
  handlers,
}: {
  doc: DocumentSummary;
  inTrash: boolean;
  handlers: DocumentMenuHandlers;
}) {
  const dateLine = useDateLine(doc, inTrash);
  return (
    <li className="relative flex flex-col rounded-xl border border-line bg-surface transition-shadow hover:shadow-md">
      <div
        aria-hidden="true"
        className={`h-40 overflow-hidden rounded-t-xl border-b border-line bg-cream px-4 pt-4 ${
          inTrash ? "opacity-50" : ""
        }`}
      >
        <div className="h-full rounded-t-md bg-surface px-3 pt-3 shadow-sm">
          <p className="line-clamp-2 text-[11px] font-semibold text-ink">{doc.title}</p>
          <p className="mt-1 line-clamp-8 text-[9px] leading-[1.45] text-muted">{doc.excerpt}</p>
        </div>
      </div>
      <div className="flex items-end gap-2 px-3.5 py-3">
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1.5">
            {inTrash ? (
              <span className="truncate text-[13px] font-medium text-ink">{doc.title}</span>
            ) : (
              // The link covers the whole card; the menu sits above it.
              <AppLink
                href={documentRoute(doc.id)}
                className="truncate text-[13px] font-medium text-ink after:absolute after:inset-0 after:content-['']"
              >
                {doc.title}
              </AppLink>
            )}
            <CompactBadges doc={doc} />
          </div>
          <p className="mt-0.5 truncate text-[11.5px] text-muted">{dateLine}</p>
        </div>
        <div className="relative">
          <DocumentMenu doc={doc} inTrash={inTrash} handlers={handlers} />
        </div>
      </div>
    </li>
  );
}

export function DocumentGrid({
  documents,
  inTrash,
  handlers,
}: {
  documents: DocumentSummary[];
  inTrash: boolean;
  handlers: DocumentMenuHandlers;
}) {
  return (
    <ul className="grid grid-cols-[repeat(auto-fill,minmax(196px,1fr))] gap-4">
      {documents.map((doc) => (
        <DocumentCard key={doc.id} doc={doc} inTrash={inTrash} handlers={handlers} />
      ))}
    </ul>
  );
}
