// What sets a document apart: shared, uploaded from this computer, published, starred. Grid
// cards show marks (named for screen readers), list rows small labelled pills.
import { CloudCheck, Globe, Star, Users, type LucideIcon } from "lucide-react";
import { localInfoOf } from "../../lib/api/documentRouting";
import { useI18n } from "../../providers/LocaleProvider";
import { isShared, type DocumentSummary } from "./homeModel";

interface Badge {
  key: string;
  label: string;
  Icon: LucideIcon;
}

function useBadges(doc: DocumentSummary): Badge[] {
  const { t } = useI18n();
  const badges: Badge[] = [];
  if (isShared(doc)) badges.push({ key: "shared", label: t("home.shared"), Icon: Users });
  if (localInfoOf(doc)?.cloudId) {
    badges.push({ key: "uploaded", label: t("desktop.home.uploaded"), Icon: CloudCheck });
  }
  if (doc.isPublished) badges.push({ key: "published", label: t("home.published"), Icon: Globe });
  return badges;
}

export function CompactBadges({ doc }: { doc: DocumentSummary }) {
  const { t } = useI18n();
  const badges = useBadges(doc);
  if (doc.starred) badges.push({ key: "starred", label: t("home.views.starred"), Icon: Star });
  return (
    <span className="inline-flex shrink-0 items-center gap-1 text-muted">
      {badges.map(({ key, label, Icon }) => (
        <span key={key} role="img" aria-label={label} title={label}>
          <Icon
            size={13}
            aria-hidden="true"
            className={key === "starred" ? "fill-amber-400 text-amber-500" : undefined}
          />
        </span>
      ))}
    </span>
  );
}

export function FullBadges({ doc }: { doc: DocumentSummary }) {
  const badges = useBadges(doc);
  return (
    <>
      {badges.map(({ key, label, Icon }) => (
        <span
          key={key}

          className="inline-flex shrink-0 items-center gap-1 rounded-full bg-warm px-2 py-0.5 text-[11px] font-medium text-mid"
        >
          <Icon size={11} aria-hidden="true" />
          {label}
        </span>
      ))}
    </>
  );
}
