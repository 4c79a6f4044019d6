// The side list of the version history: the current state, then each saved version, each
// selectable, with the field that names the current state or renames a version under its entry.
import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { LoaderCircle, Pencil, Tag } from "lucide-react";
import { buttonStyles, inputStyle } from "../../../components/ui/controlStyles";
import { IconButton } from "../../../components/ui/IconButton";
import { useInitialFocus } from "../../../hooks/useInitialFocus";
import { formatDateTime, formatNumber } from "../../../lib/format/dates";
import { displayName } from "../../../lib/people/displayName";
import { useI18n } from "../../../providers/LocaleProvider";
import type { HistorySelection, VersionSummary } from "./versionTypes";

export const VERSION_NAME_MAX = 100;

export interface VersionListProps {
  versions: VersionSummary[] | null;
  autoVersionLimit: number | null;
  error: string | null;
  selection: HistorySelection;
  canName: boolean;
  busy: boolean;
  onSelect(selection: HistorySelection): void;
  /** Names the current state or renames a version; answers whether it worked. */
  onName(target: HistorySelection, name: string): Promise<boolean>;
}

export function VersionList(props: VersionListProps) {
  const { t, intl } = useI18n();
  const [naming, setNaming] = useState<HistorySelection | null>(null);
  const [text, setText] = useState("");

  const openField = (target: HistorySelection, initial: string) => {
    setNaming(target);
    setText(initial);
  };
  const closeField = () => {
    setNaming(null);
    setText("");
  };
  const submit = async () => {
    const name = text.trim();
    if (naming === null || name === "") return;
    if (await props.onName(naming, name)) closeField();
  };

  const field = (target: HistorySelection) =>
    naming === target ? (
      <NameField
        text={text}
        busy={props.busy}
        onChange={setText}
        onSubmit={() => void submit()}
        onCancel={closeField}
      />
    ) : null;

  let body: ReactNode;
  if (props.error !== null) {
    body = (
      <p role="alert" className="px-4 py-3 text-sm text-red-600 dark:text-red-400">
        {props.error}
      </p>
    );
  } else if (props.versions === null) {
    body = (
      <p className="flex items-center gap-2 px-4 py-3 text-sm text-muted">
        <LoaderCircle size={16} aria-hidden="true" className="animate-spin" />
        {t("common.loading")}
      </p>
    );
  } else {
    body = (
      <>
        {props.versions.length === 0 ? (
          <p className="px-4 py-3 text-sm leading-relaxed text-muted">{t("versions.empty")}</p>
        ) : null}
        <ul className="flex flex-col">
          {props.versions.map((version) => {
            const when = formatDateTime(version.createdAt, intl);
            const author = version.isAuto
              ? t("versions.auto")
              : `${displayName(version.createdBy, t("common.unnamed"))} · ${t("versions.words", {
                  count: formatNumber(version.wordCount, intl),
                })}`;
            return (
              <Entry
                key={version.id}
                title={version.name ?? when}
                line={version.name ? `${when} · ${author}` : author}
                selected={props.selection === version.id}
                onSelect={() => props.onSelect(version.id)}
                action={
                  props.canName
                    ? {
                        label: t("versions.rename"),
                        icon: <Pencil size={14} aria-hidden="true" />,
                        run: () => openField(version.id, version.name ?? ""),
                      }
                    : null
                }
              >
                {field(version.id)}
              </Entry>
            );
          })}
        </ul>
        {props.autoVersionLimit !== null ? (
          <p className="px-4 py-3 text-xs text-subtle">
            {t("versions.autoLimit", { count: formatNumber(props.autoVersionLimit, intl) })}
          </p>
        ) : null}
      </>
    );
  }

  return (
    <aside
      aria-label={t("versions.title")}
      className="flex w-[300px] shrink-0 flex-col overflow-y-auto border-l border-line bg-surface"
    >
      <h2 className="px-4 pt-4 pb-2 text-sm font-semibold text-ink">{t("versions.title")}</h2>
      <ul className="flex flex-col">
        <Entry
          title={t("versions.current")}
          line={t("versions.currentSub")}
          selected={props.selection === "current"}
          onSelect={() => props.onSelect("current")}
          action={
            props.canName
              ? {
                  label: t("versions.nameCurrent"),
                  icon: <Tag size={14} aria-hidden="true" />,
                  run: () => openField("current", ""),
                }
              : null
          }
        >
          {field("current")}
        </Entry>
      </ul>
      <div className="pb-4">{body}</div>
    </aside>
  );
}

interface EntryProps {
  title: string;
  line: string;
  selected: boolean;
  onSelect(): void;
  action: { label: string; icon: ReactNode; run(): void } | null;
  children: ReactNode;
}

function Entry({ title, line, selected, onSelect, action, children }: EntryProps) {
  return (
    <li className="group relative">
      <button
        type="button"
        aria-current={selected ? "true" : undefined}
        onClick={onSelect}
        className={`block w-full border-l-[3px] px-4 py-2.5 pr-11 text-left hover:bg-warm ${
          selected ? "border-brand-fg bg-warm" : "border-transparent"
        }`}
      >
        <span className="block truncate text-sm font-medium text-ink">{title}</span>
        <span className="block text-xs break-words text-muted">{line}</span>
      </button>
      {action ? (
        <span className="absolute top-2 right-2 opacity-0 group-hover:opacity-100 focus-within:opacity-100">
          <IconButton label={action.label} size="sm" icon={action.icon} onClick={action.run} />
        </span>
      ) : null}
      {children}
    </li>
  );
}

interface NameFieldProps {
  text: string;
  busy: boolean;
  onChange(text: string): void;
  onSubmit(): void;
  onCancel(): void;
}

function NameField({ text, busy, onChange, onSubmit, onCancel }: NameFieldProps) {
  const { t } = useI18n();
  const form = useRef<HTMLFormElement>(null);
  useInitialFocus(form);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  return (
    <form ref={form} onSubmit={submit} className="flex gap-2 px-4 pt-1 pb-3">
      <input
        data-autofocus=""
        value={text}
        maxLength={VERSION_NAME_MAX}
        placeholder={t("versions.namePlaceholder")}
        aria-label={t("versions.namePlaceholder")}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          // Only the field closes; the panel around it stays.
          event.preventDefault();
          event.stopPropagation();
          onCancel();
        }}
        className={`${inputStyle} h-9`}
      />
      <button type="submit" disabled={busy || text.trim() === ""} className={buttonStyles.primary}>
        {t("common.save")}
      </button>
    </form>
  );
}
