// The home page's sticky top bar: the search field, the offline pill, the assistant's toggle and
// the account corner.
import { Search, X } from "lucide-react";
import type { RefObject } from "react";
import { AssistantToggle } from "../../components/assistant/AssistantToggle";
import { useI18n } from "../../providers/LocaleProvider";
import { AccountMenu } from "./AccountMenu";
import type { Source } from "./homeModel";

export function HomeHeader({
  source,
  searchText,
  onSearchText,
  searchField,
  offline,
}: {
  source: Source;
  searchText: string;
  onSearchText(text: string): void;
  searchField: RefObject<HTMLInputElement | null>;
  offline: boolean;
}) {
  const { t } = useI18n();
  // Opaque rather than a blurred see-through bar: a backdrop filter costs the web view about
  // 8 MiB from the first screen on (bench/README.md, start-up memory).
  return (
    <header className="sticky top-0 z-30 flex h-16 items-center gap-4 border-b border-line bg-canvas px-8">
      <div className="relative w-full max-w-[560px]">
        <Search
          size={16}
          aria-hidden="true"
          className="pointer-events-none absolute top-1/2 left-3.5 -translate-y-1/2 text-muted"
        />
        <input
          ref={searchField}
          type="search"
          value={searchText}
          onChange={(event) => onSearchText(event.target.value)}
          placeholder={
            source === "local" ? t("desktop.home.searchLocal") : t("home.searchPlaceholder")
          }
          aria-label={t("home.searchShort")}
          className="h-10 w-full rounded-full border border-line bg-surface pr-16 pl-10 text-sm text-ink placeholder:text-subtle focus:border-brand-fg focus:ring-4 focus:ring-brand-fg/15 focus:outline-none [&::-webkit-search-cancel-button]:hidden"
        />
        <span className="absolute top-1/2 right-2 -translate-y-1/2">
          {searchText ? (
            <button
              type="button"
              aria-label={t("home.clearSearch")}
              title={t("home.clearSearch")}
              onClick={() => {
                onSearchText("");
                searchField.current?.focus();
              }}
              className="inline-flex h-7 w-7 items-center justify-center rounded-full text-muted hover:bg-warm"
            >
              <X size={15} aria-hidden="true" />
            </button>
          ) : (
            <kbd className="rounded-md border border-line px-1.5 py-0.5 font-sans text-[11px] text-subtle">
              Ctrl K
            </kbd>
          )}
        </span>
      </div>
      <div className="ml-auto flex shrink-0 items-center gap-2">
        {offline ? (
          <span className="rounded-full bg-amber-100 px-2.5 py-1 text-[12px] font-medium text-amber-900 dark:bg-amber-900/40 dark:text-amber-100">
            {t("desktop.home.offline")}
          </span>
        ) : null}
        <AssistantToggle showLabel />
        <AccountMenu />
      </div>
    </header>
  );
}
