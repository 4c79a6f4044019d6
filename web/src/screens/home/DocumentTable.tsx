// The list layout: one row per document with its owner, a date and the star toggle.
import { Laptop, Star } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { Avatar } from "../../components/people/Avatar";
import { localInfoOf } from "../../lib/api/documentRouting";
import { formatShortDate } from "../../lib/format/dates";
import { displayName } from "../../lib/people/displayName";
import { useI18n } from "../../providers/LocaleProvider";
import { FullBadges } from "./DocumentBadges";
import { DocumentMenu, type DocumentMenuHandlers } from "./DocumentMenu";
import { documentRoute } from "../../lib/api/documentPaths";
import type { DocumentSummary } from "./homeModel";

const COLUMNS = "grid grid-cols-[minmax(0,1fr)_180px_150px_80px] items-center gap-3 px-4";

function Owner({ doc }: { doc: DocumentSummary }) {
  const { t } = useI18n();
  if (localInfoOf(doc) !== null) {
    return (
      <span className="flex min-w-0 items-center gap-2">
        <Laptop size={16} aria-hidden="true" className="shrink-0 text-muted" />
        <span className="truncate">{t("desktop.home.thisComputer")}</span>
      </span>
    );
  }
  return (
    <span className="flex min-w-0 items-center gap-2">
      <Avatar person={doc.owner} size={20} />
      <span className="truncate">
        {doc.role === "owner" ? t("home.me") : displayName(doc.owner, t("common.unnamed"))}
      </span>
    </span>
  );
}

function DocumentRow({
  doc,
  inTrash,
  handlers,
}: {
  doc: DocumentSummary;
  inTrash: boolean;
  handlers: DocumentMenuHandlers;
}) {
  const { t, intl } = useI18n();
  const title = inTrash ? (
    <span className="truncate font-medium text-ink">{doc.title}</span>
  ) : (
    // The link covers the whole row; the star and the menu sit above it.
    <AppLink
      href={documentRoute(doc.id)}
      className="truncate font-medium text-ink after:absolute after:inset-0 after:content-['']"
    >
      {doc.title}
    </AppLink>
  );
  const starLabel = doc.starred ? t("home.unstar") : t("home.star");
  return (
    <li
      className={`relative ${COLUMNS} py-2.5 text-[13px] text-body last:rounded-b-xl hover:bg-warm`}
    >
      <span className="flex min-w-0 items-center gap-2">
        {title}
        <FullBadges doc={doc} />
      </span>
      <Owner doc={doc} />
      <span className="truncate">
        {formatShortDate(inTrash ? doc.trashedAt : doc.lastEditedAt, intl)}
      </span>
      <span className="relative flex items-center justify-end gap-0.5">
        {inTrash ? null : (
          <button
            type="button"
            aria-label={starLabel}
            title={starLabel}
            aria-pressed={Boolean(doc.starred)}
            onClick={() => handlers.onToggleStar(doc)}
            className="inline-flex h-8 w-8 items-center justify-center rounded-full text-muted hover:bg-warm"
          >
            <Star
              size={15}
              aria-hidden="true"
              className={doc.starred ? "fill-amber-400 text-amber-500" : undefined}
            />
          </button>
        )}
        <DocumentMenu doc={doc} inTrash={inTrash} handlers={handlers} />
      </span>
    </li>
  );
}

export function DocumentTable({
  documents,
  inTrash,
  handlers,
}: {
  documents: DocumentSummary[];
  inTrash: boolean;
  handlers: DocumentMenuHandlers;
}) {
  const { t } = useI18n();
  return (
    <div className="rounded-xl border border-line bg-surface">
      <div
        className={`${COLUMNS} border-b border-line py-2 text-[11.5px] font-semibold text-muted`}
      >
        <span>{t("home.columns.title")}</span>
        <span>{t("home.columns.owner")}</span>
        <span>{inTrash ? t("home.columns.deletedAt") : t("home.columns.modified")}</span>
        <span />
      </div>
      <ul className="divide-y divide-line">
        {documents.map((doc) => (
          <DocumentRow key={doc.id} doc={doc} inTrash={inTrash} handlers={handlers} />
        ))}
      </ul>
    </div>
  );
}
