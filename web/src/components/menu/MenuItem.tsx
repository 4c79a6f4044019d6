// The rows of a pop-up panel: items, separators and section labels.
import type { CSSProperties, ReactNode } from "react";
import { Check } from "lucide-react";
import { usePopupKind } from "./popupKind";

export interface MenuItemProps {
  icon?: ReactNode;
  children: ReactNode;
  shortcut?: string;
  onSelect?: () => void;
  disabled?: boolean;
  danger?: boolean;
  /** Given: the item is a check item in a menu, or marks the current page in a dialog panel. */
  active?: boolean;
  /** The item is one choice of several (a radio item); `active` marks the chosen one. */
  choice?: boolean;
  /** Drawn in the item's own look (a style in its size, a font in its face). */
  style?: CSSProperties;
}

export function MenuItem({
  icon,
  children,
  shortcut,
  onSelect,
  disabled,
  danger,
  active,
  choice,
  style,
}: MenuItemProps) {
  const inMenu = usePopupKind() === "menu";
  const checkRole = choice ? "menuitemradio" : "menuitemcheckbox";
  const role = inMenu ? (active === undefined ? "menuitem" : checkRole) : undefined;
  // A check item that is on shows a check mark where an item's icon goes.
  const mark = role === "menuitemcheckbox" && active ? <Check size={14} /> : icon;
  const tone = danger ? "text-red-600 dark:text-red-400" : "text-ink";
  return (
    <button
      type="button"
      role={role}
      aria-checked={inMenu && active !== undefined ? active : undefined}
      aria-current={!inMenu && active ? "page" : undefined}
      tabIndex={inMenu ? -1 : undefined}
      disabled={disabled}
      onClick={() => {
        if (!disabled) onSelect?.();
      }}
      className={`flex w-full items-center gap-2 px-3.5 py-1.5 text-left text-[13px] hover:bg-warm disabled:pointer-events-none disabled:opacity-40 ${tone} ${
        active ? "bg-warm font-semibold" : ""
      }`}
    >
      <span className="flex w-4 shrink-0 justify-center text-mid" aria-hidden="true">
        {mark}
      </span>
      <span className="min-w-0 flex-1 truncate" style={style}>
        {children}
      </span>
      {shortcut ? <span className="shrink-0 text-[11px] text-subtle">{shortcut}</span> : null}
    </button>
  );
}

export function MenuSeparator() {
  return <div role="separator" className="my-1.5 h-px bg-line" />;
}

export function MenuSectionLabel({ children }: { children: ReactNode }) {
  return <div className="px-3.5 pt-1.5 pb-1 text-[11px] font-semibold text-muted">{children}</div>;
}
