// "Start a new document": a blank card and one card per template.
import { LoaderCircle, Plus } from "lucide-react";
import type { ReactNode } from "react";
import { documentTemplates, type DocumentTemplate } from "../../editor/documentTemplates";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { TemplateThumbnail } from "./TemplateThumbnail";
import { BLANK } from "./useCreateDocument";

function GalleryCard({
  label,
  description,
  busy,
  disabled,
  onPick,
  children,
}: {
  label: string;
  description?: string;
  busy: boolean;
  disabled: boolean;
  onPick(): void;
  children: ReactNode;
}) {
  return (
    <li>
      <button
        type="button"
        disabled={disabled}
        aria-busy={busy}
        onClick={onPick}
        className="group block w-full text-left disabled:cursor-default"
      >
        <span className="relative block h-[148px] overflow-hidden rounded-xl border border-line bg-surface transition-colors group-hover:border-brand-fg group-disabled:group-hover:border-line">
          {children}
          {busy ? (
            <span className="absolute inset-0 flex items-center justify-center bg-surface/70">
              <LoaderCircle size={20} aria-hidden="true" className="animate-spin text-muted" />
            </span>
          ) : null}
        </span>
        <span className="mt-2 block truncate text-[13px] font-medium text-ink">{label}</span>
        {description ? (
          <span className="block truncate text-[11.5px] text-muted">{description}</span>
        ) : null}
      </button>
    </li>
  );
}

export function TemplateGallery({
  creating,
  onCreate,
}: {
  creating: string | null;
  onCreate(template?: DocumentTemplate): void;
}) {
  const { t } = useI18n();
  const { me } = useAuth();
  const name = typeof me?.name === "string" ? me.name.trim() : "";
  return (
    <section aria-labelledby="home-start" className="mb-9">
      <h2 id="home-start" className="mb-3 text-[15px] font-semibold text-ink">
        {name ? t("home.startNewNamed", { name }) : t("home.startNew")}
      </h2>
      <ul className="grid grid-cols-[repeat(auto-fill,minmax(150px,1fr))] gap-4">
        <GalleryCard
          label={t("home.blank")}
          busy={creating === BLANK}
          disabled={creating === BLANK}
          onPick={() => onCreate()}
        >
          <span className="flex h-full items-center justify-center text-brand-fg">
            <Plus size={34} strokeWidth={1.5} aria-hidden="true" />
          </span>
        </GalleryCard>
        {documentTemplates(t).map((template) => (
          <GalleryCard
            key={template.id}
            label={template.name}
            description={template.description}
            busy={creating === template.id}
            disabled={creating === template.id}
            onPick={() => onCreate(template)}
          >
            <TemplateThumbnail content={template.content} />
          </GalleryCard>
        ))}
      </ul>
    </section>
  );
}
