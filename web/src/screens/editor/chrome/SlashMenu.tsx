// The block menu that opens under "/" typed in an empty top-level paragraph. While it is open it
// takes the arrow keys, Enter, Tab and Escape from the editor; Escape keeps it closed until the
// query changes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import {
  CalendarDays,
  Heading1,
  Heading2,
  Heading3,
  ImageIcon,
  List,
  ListChecks,
  ListOrdered,
  Minus,
  Quote,
  SquareCode,
  Table,
  Type,
  type LucideIcon,
} from "lucide-react";
import { isTabKey } from "../../../lib/keys";
import { useI18n } from "../../../providers/LocaleProvider";
import { slashQueryAt, type SlashQuery } from "../../../editor/slashCommand";
import { chooseSlashItem, filterSlashItems, type SlashItemId } from "../../../editor/slashItems";

export const SLASH_MENU_WIDTH = 300;
export const SLASH_MENU_MAX_HEIGHT = 360;
const MENU_ID = "docs-slash-menu";

const ICONS: Record<SlashItemId, LucideIcon> = {
  text: Type,
  h1: Heading1,
  h2: Heading2,
  h3: Heading3,
  task: ListChecks,
  bullet: List,
  ordered: ListOrdered,
  table: Table,
  image: ImageIcon,
  quote: Quote,
  code: SquareCode,
  hr: Minus,
  today: CalendarDays,
};

interface OpenMenu {
  query: SlashQuery;
  left: number;
  top: number;
}

const keyOf = (query: SlashQuery) => `${query.from}:${query.query}`;

/** Where the menu goes under (or, without room, over) the end of the query; null if unmeasurable. */
function placeFor(editor: Editor, query: SlashQuery): { left: number; top: number } | null {
  try {
    const box = editor.view.coordsAtPos(query.to);
    const left = Math.min(Math.max(box.left - 12, 8), window.innerWidth - SLASH_MENU_WIDTH - 8);
    let top = box.bottom + 8;
    if (top + SLASH_MENU_MAX_HEIGHT > window.innerHeight) {
      top = Math.max(box.top - SLASH_MENU_MAX_HEIGHT - 8, 8);
    }
    return Number.isFinite(left) && Number.isFinite(top) ? { left, top } : null;
  } catch {
    return null;
  }
}

export function SlashMenu({ editor }: { editor: Editor }) {
  const { t, intl } = useI18n();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [highlight, setHighlight] = useState(0);
  const dismissedKey = useRef<string | null>(null);
  const lastKey = useRef<string | null>(null);
  const listRef = useRef<HTMLDivElement>(null);

  // The list is filtered again only when the typed query changes, so `choose` and the key handler
  // are not made anew on every render.
  const typed = menu ? menu.query.query : null;
  const items = useMemo(() => (typed === null ? [] : filterSlashItems(typed, t)), [typed, t]);

  const evaluate = useCallback(() => {
    const found = editor.isEditable ? slashQueryAt(editor.state) : null;
    const key = found ? keyOf(found) : null;
    // A dismissal holds for one query at one place: once the text there changes (or is gone),
    // the next "/" opens the menu again.
    if (key !== dismissedKey.current) dismissedKey.current = null;
    const query = editor.isFocused ? found : null;
    const place = query && dismissedKey.current === null ? placeFor(editor, query) : null;
    if (!query || !place) {
      setMenu(null);
      return;
    }
    if (key !== lastKey.current) {
      lastKey.current = key;
      setHighlight(0);
    }
    setMenu({ query, ...place });
  }, [editor]);

  useEffect(() => {
    editor.on("transaction", evaluate);
    editor.on("blur", evaluate);
    window.addEventListener("scroll", evaluate, true);
    window.addEventListener("resize", evaluate);
    return () => {
      editor.off("transaction", evaluate);
      editor.off("blur", evaluate);
      window.removeEventListener("scroll", evaluate, true);
      window.removeEventListener("resize", evaluate);
    };
  }, [editor, evaluate]);

  const choose = useCallback(
    (index: number) => {
      if (!menu || items.length === 0) return;
      const item = items[Math.min(index, items.length - 1)]!;
      setMenu(null);
      chooseSlashItem(editor, item, menu.query, { intl });
    },
    [editor, intl, items, menu],
  );

  // The editor asks this handler about every key while the menu is open.
  useEffect(() => {
    if (!menu) return;
    const storage = editor.storage.slashCommand;
    storage.setKeyHandler((event) => {
      const count = items.length;
      switch (isTabKey(event) ? "Tab" : event.key) {
        case "ArrowDown":
        case "ArrowUp": {
          if (count > 0) {
            const step = event.key === "ArrowDown" ? 1 : -1;
            setHighlight((current) => (Math.min(current, count - 1) + step + count) % count);
          }
          return true;
        }
        case "Enter":
        case "Tab":
          if (count === 0) return false;
          choose(highlight);
          return true;
        case "Escape":
          // Only the menu closes: the key goes no further (the page would leave focus mode).
          event.stopPropagation();
          dismissedKey.current = keyOf(menu.query);
          setMenu(null);
          return true;
        default:
          return false;
      }
    });
    return () => storage.setKeyHandler(null);
  }, [editor, menu, items, highlight, choose]);

  const activeId =
    menu && items.length > 0
      ? `${MENU_ID}-${items[Math.min(highlight, items.length - 1)]!.id}`
      : null;

  useEffect(() => {
    if (editor.isDestroyed) return;
    const content = editor.view.dom;
    if (menu) {
      content.setAttribute("aria-controls", MENU_ID);
      if (activeId) content.setAttribute("aria-activedescendant", activeId);
      else content.removeAttribute("aria-activedescendant");
    }
    return () => {
      if (editor.isDestroyed) return;
      content.removeAttribute("aria-controls");
      content.removeAttribute("aria-activedescendant");
    };
  }, [editor, menu, activeId]);

  useLayoutEffect(() => {
    if (!activeId) return;
    const option = listRef.current?.querySelector(`#${CSS.escape(activeId)}`);
    option?.scrollIntoView?.({ block: "nearest" });
  }, [activeId]);

  if (!menu) return null;
  return (
    <div
      className="no-print fixed z-30 flex flex-col overflow-hidden rounded-xl border border-line bg-surface shadow-xl"
      style={{
        left: menu.left,
        top: menu.top,
        width: SLASH_MENU_WIDTH,
        maxHeight: SLASH_MENU_MAX_HEIGHT,
      }}
      onMouseDown={(event) => event.preventDefault()}
    >
      <div
        ref={listRef}
        id={MENU_ID}
        role="listbox"
        aria-label={t("slash.label")}
        className="flex-1 overflow-y-auto p-1.5"
      >
        <div className="px-2 pb-1 pt-1.5 text-[11px] font-semibold text-muted">
          {t("slash.basic")}
        </div>
        {items.length === 0 ? (
          <div className="px-2 py-3 text-[13px] text-subtle">{t("slash.empty")}</div>
        ) : (
          items.map((item, index) => {
            const Icon = ICONS[item.id];
            const selected = `${MENU_ID}-${item.id}` === activeId;
            return (
              <div
                key={item.id}
                id={`${MENU_ID}-${item.id}`}
                role="option"
                aria-selected={selected}
                onMouseEnter={() => setHighlight(index)}
                onClick={() => choose(index)}
                className={`flex cursor-pointer items-center gap-2.5 rounded-lg px-2 py-1.5 text-[13px] text-ink ${selected ? "bg-warm" : ""}`}
              >
                <Icon size={16} aria-hidden="true" className="shrink-0 text-mid" />
                <span className="flex-1 truncate">{item.label(t)}</span>
                {item.hint ? (
                  <span className="font-mono text-[11px] text-subtle">{item.hint}</span>
                ) : null}
              </div>
            );
          })
        )}
      </div>
      <div className="border-t border-line px-3 py-1.5 text-[11px] text-subtle">
        {t("slash.hint")}
      </div>
    </div>
  );
}
