// The home page's left column: the product mark, "New document", the views of this computer
// and of the account (or the offer to sign in), and Settings.
import { CloudUpload, Plus, Settings } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles } from "../../components/ui/controlStyles";
import { useUpload } from "../../providers/UploadProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { SOURCE_SECTION_KEYS, SOURCE_VIEWS, type Source, type View } from "./homeModel";

function SourceSection({
  source,
  current,
  onSelect,
}: {
  source: Source;
  current: { source: Source; view: View };
  onSelect(source: Source, view: View): void;
}) {
  const { t } = useI18n();
  return (
    <ul className="flex flex-col gap-0.5">
      {SOURCE_VIEWS[source].map((view) => {
        const here = current.source === source && current.view === view;
        return (
          <li key={view}>
            <button
              type="button"
              aria-current={here ? "page" : undefined}
              onClick={() => onSelect(source, view)}
              className={`flex h-8 w-full items-center rounded-lg px-3 text-left text-[13px] ${
                here ? "bg-brand-tint font-semibold text-brand-ink" : "text-mid hover:bg-warm"
              }`}
            >
              {t(`home.views.${view}`)}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function SectionHeading({ source }: { source: Source }) {
  const { t } = useI18n();
  return (
    <h2 className="mt-6 mb-1.5 px-3 text-[11px] font-semibold tracking-wide text-muted uppercase">
      {t(SOURCE_SECTION_KEYS[source])}
    </h2>
  );
}

export function HomeSidebar({
  signedIn,
  current,
  creating,
  onSelect,
  onCreate,
  onOpenSettings,
}: {
  signedIn: boolean;
  current: { source: Source; view: View };
  creating: boolean;
  onSelect(source: Source, view: View): void;
  onCreate(): void;
  onOpenSettings(): void;
}) {
  const { t } = useI18n();
  const { pendingCount, openUpload } = useUpload();
  return (
    <aside className="sticky top-0 flex h-screen w-[252px] shrink-0 flex-col border-r border-line bg-surface px-3 py-4">
      <AppLink
        href="/"
        aria-label={t("logo.home")}
        className="mb-5 flex items-center gap-2 px-2 text-[15px] font-semibold text-ink"
      >
        <img src="/icon.svg" alt="" width={26} height={26} />
        Quorvane Docs
      </AppLink>
      <button
        type="button"
        title={t("desktop.home.newShortcut")}
        disabled={creating}
        onClick={onCreate}
        className={`${buttonStyles.primary} w-full justify-between`}
      >
        <span className="inline-flex items-center gap-1.5">
          <Plus size={16} aria-hidden="true" />
          {t("menu.new")}
        </span>
        <kbd className="font-sans text-[11px] font-normal opacity-75">Ctrl N</kbd>
      </button>
      <nav className="min-h-0 flex-1 overflow-y-auto">
        <SectionHeading source="local" />
        <SourceSection source="local" current={current} onSelect={onSelect} />
        {signedIn && pendingCount !== null && pendingCount > 0 ? (
          <button
            type="button"
            onClick={() => openUpload()}
            className="mt-1 flex h-8 w-full items-center gap-2 rounded-lg px-3 text-left text-[13px] font-medium text-brand-fg hover:bg-brand-tint"
          >
            <CloudUpload size={15} aria-hidden="true" />
            {t("desktop.home.uploadPending", { count: pendingCount })}
          </button>
        ) : null}
        <SectionHeading source="cloud" />
        {signedIn ? (
          <SourceSection source="cloud" current={current} onSelect={onSelect} />
        ) : (
          <div className="mx-1 rounded-xl border border-line bg-cream p-3">
            <p className="text-[12.5px] text-body">{t("desktop.home.signInPitch")}</p>
            <AppLink href="/signin" className={`${buttonStyles.secondary} mt-3 w-full`}>
              {t("auth.signIn")}
            </AppLink>
          </div>
        )}
      </nav>
      <button
        type="button"
        onClick={onOpenSettings}
        className="mt-3 flex h-9 items-center gap-2 rounded-lg px-3 text-[13px] text-mid hover:bg-warm"
      >
        <Settings size={16} aria-hidden="true" />
        {t("desktop.settings.title")}
      </button>
    </aside>
  );
}
