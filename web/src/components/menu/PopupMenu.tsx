// A button that opens a panel below it (or above, where the window has no room below): a menu of
// items, or a small dialog with free content.
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type CSSProperties,
  type ReactNode,
} from "react";
import { PopupKindContext, type PopupKind } from "./popupKind";
import { isTabKey } from "../../lib/keys";
import { panelPlace } from "./panelPlace";
import { rovingTarget } from "./rovingFocus";

const VERTICAL = { previous: "ArrowUp", next: "ArrowDown" };

export interface PopupMenuProps {
  trigger: (open: boolean) => ReactNode;
  children: (close: () => void) => ReactNode;
  align?: "left" | "right";
  width?: number;
  label?: string;
  title?: string;
  triggerClassName?: string;
  kind?: PopupKind;
  /**
   * "parent" (the default): the panel hangs from the trigger in the page's flow of boxes;
   * "window": it is placed against the window, for triggers inside a scrolling bar.
   */
  placement?: "parent" | "window";
}

type Landing = "first" | "last" | null;

const ITEM_SELECTOR = "[role=menuitem], [role=menuitemcheckbox], [role=menuitemradio]";

function menuItems(panel: HTMLElement | null): HTMLElement[] {
  if (!panel) return [];
  return [...panel.querySelectorAll<HTMLElement>(ITEM_SELECTOR)].filter(
    (item) => !item.hasAttribute("disabled") && item.getAttribute("aria-disabled") !== "true",
  );
}

export function PopupMenu({
  trigger,
  children,
  align = "left",
  width = 220,
  label,
  title,
  triggerClassName,
  kind = "menu",
  placement = "parent",
}: PopupMenuProps) {
  const [open, setOpen] = useState(false);
  const [landing, setLanding] = useState<Landing>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const focusWasInside = useRef(false);
  const panelId = useId();
  const isMenu = kind === "menu";

  const close = useCallback(() => {
    focusWasInside.current = panelRef.current?.contains(document.activeElement) ?? false;
    setOpen(false);
  }, []);

  const openAt = (where: Landing) => {
    setLanding(where);
    setOpen(true);
  };

  // The panel is placed once it is drawn and before it is shown, so that all of it stays inside
  // the window (panelPlace), and again when the window is resized or anything scrolls. Placed
  // against the window, it also escapes a bar that scrolls sideways (which would clip it).
  const onWindow = placement === "window";
  const wrapperRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<CSSProperties | null>(null);
  useLayoutEffect(() => {
    if (!open) {
      setPlace(null);
      return;
    }
    const measure = () => {
      const box = triggerRef.current?.getBoundingClientRect();
      const panel = panelRef.current;
      const wrapper = wrapperRef.current?.getBoundingClientRect();
      if (!box || !panel || !wrapper) return;
      const borders = panel.offsetHeight - panel.clientHeight;
      const view = { width: window.innerWidth, height: window.innerHeight };
      const at = panelPlace(box, width, panel.scrollHeight + borders, align, view);
      // Placed in the page's flow of boxes, the panel's offsets are its wrapper's.
      const origin = onWindow ? { left: 0, top: 0, bottom: view.height } : wrapper;
      setPlace({
        left: at.left - origin.left,
        maxHeight: at.maxHeight,
        ...(at.side === "below"
          ? { top: at.edge - origin.top }
          : { bottom: origin.bottom - at.edge }),
      });
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [open, onWindow, align, width]);

  // Once the panel is drawn, put the focus where the keyboard asked for it.
  useLayoutEffect(() => {
    if (!open || landing === null || place === null) return;
    const items = menuItems(panelRef.current);
    (landing === "first" ? items[0] : items[items.length - 1])?.focus();
    setLanding(null);
  }, [open, landing, place]);

  // The focus must not drop to the page's body when the panel it was in goes away.
  useEffect(() => {
    if (open || !focusWasInside.current) return;
    focusWasInside.current = false;
    const active = document.activeElement;
    if (!active || active === document.body) triggerRef.current?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    function onPointerDown(event: globalThis.MouseEvent) {
      const target = event.target as Node;
      if (triggerRef.current?.contains(target) || panelRef.current?.contains(target)) return;
      close();
    }
    function onKeyDown(event: globalThis.KeyboardEvent) {
      if (event.key === "Escape") close();
      else if (isTabKey(event) && isMenu) close();
    }
    document.addEventListener("mousedown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("mousedown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open, isMenu, close]);

  function onTriggerClick(event: MouseEvent<HTMLButtonElement>) {
    if (open) close();
    // A click without a pointer (detail 0) comes from the keyboard.
    else openAt(event.detail === 0 ? "first" : null);
  }

  function onTriggerKeyDown(event: KeyboardEvent<HTMLButtonElement>) {
    if (!isMenu || (event.key !== "ArrowDown" && event.key !== "ArrowUp")) return;
    event.preventDefault();
    openAt(event.key === "ArrowDown" ? "first" : "last");
  }

  function onPanelKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    if (!isMenu) return;
    const items = menuItems(panelRef.current);
    const current = items.indexOf(document.activeElement as HTMLElement);
    const next = rovingTarget(event.key, current, items.length, VERTICAL);
    if (next === null) return;
    event.preventDefault();
    items[next]?.focus();
  }

  return (
    <div ref={wrapperRef} className="relative inline-flex">
      <button
        ref={triggerRef}
        type="button"
        aria-haspopup={kind}
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        aria-label={label}
        title={title}
        className={triggerClassName}
        onMouseDown={(event) => event.preventDefault()}
        onClick={onTriggerClick}
        onKeyDown={onTriggerKeyDown}
      >
        {trigger(open)}
      </button>
      {open ? (
        <div
          ref={panelRef}
          id={panelId}
          role={kind}
          aria-label={label}
          className={`z-40 overflow-y-auto rounded-xl border border-line bg-surface py-1 shadow-lg ${
            onWindow ? "fixed" : "absolute"
          }`}
          style={{ width, ...(place ?? { visibility: "hidden" }) }}
          onMouseDown={(event) => event.preventDefault()}
          onKeyDown={onPanelKeyDown}
        >
          <PopupKindContext.Provider value={kind}>{children(close)}</PopupKindContext.Provider>
        </div>
      ) : null}
    </div>
  );
}
