// "Pick up where you left off": the one or two documents worked on last, with the end of their
// text and a caret where the writing stopped. The caret stands still: the home page is where a
// returning user rests, and a blink without end would keep the web view drawing all the while.
import { AppLink } from "../../components/navigation/AppLink";
import { formatShortDate } from "../../lib/format/dates";
import { useI18n } from "../../providers/LocaleProvider";
import { continueExcerpt } from "./continueExcerpt";
import { documentRoute } from "../../lib/api/documentPaths";
import type { DocumentSummary } from "./homeModel";

export function ContinueSection({ documents }: { documents: DocumentSummary[] }) {
  const { t, intl } = useI18n();
  const latest = documents.filter((doc) => !doc.trashedAt).slice(0, 2);
  if (latest.length === 0) return null;
  return (
    <section aria-labelledby="home-continue" className="mb-9">
      <h2 id="home-continue" className="mb-3 text-[15px] font-semibold text-ink">
        {t("home.continue")}
      </h2>
      <ul className="grid gap-4 sm:grid-cols-2">
        {latest.map((doc) => (
          <li key={doc.id}>
            <AppLink
              href={documentRoute(doc.id)}
              className="block rounded-xl border border-line bg-surface px-5 py-4 transition-shadow hover:shadow-md"
            >
              <span className="block truncate text-[14px] font-semibold text-ink">{doc.title}</span>
              <span className="mt-1.5 block truncate text-[13px] text-body">
                {continueExcerpt(doc.excerpt)}
                <span
                  aria-hidden="true"
                  className="ml-0.5 inline-block h-[1.05em] w-[2px] translate-y-[2px] bg-brand"
                />
              </span>
              <span className="mt-2 block text-[11.5px] text-muted">
                {t("home.modifiedWhen", { when: formatShortDate(doc.lastEditedAt, intl) })}
              </span>
            </AppLink>
          </li>
        ))}
      </ul>
    </section>
  );
}
