// Keeps the keyboard focus inside a dialog while it is open and gives it back when it closes.
import { useEffect, useRef, type RefObject } from "react";
import { isTabKey } from "../lib/keys";

export interface FocusTrapOptions {
  onEscape?: () => void;
  /** A selector for the element to focus first. */
  initial?: string;
}

const FIRST_FIELD = "input:not([type=hidden]):not([disabled]), textarea, select";

const FOCUSABLE = [
  "a[href]",
  "area[href]",
  "button:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable]:not([contenteditable='false'])",
].join(",");

function focusableInside(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest("[inert]") && element.getClientRects().length > 0,
  );
}

function focusContainer(container: HTMLElement) {
  if (!container.hasAttribute("tabindex")) container.tabIndex = -1;
  container.focus({ preventScroll: true });
}

export function useFocusTrap(
  container: RefObject<HTMLElement | null>,
  { onEscape, initial }: FocusTrapOptions = {},
): void {
  const latestEscape = useRef(onEscape);
  latestEscape.current = onEscape;
  // The first focus is given once, when the dialog opens: a later `initial` does not move it.
  const initialAtOpen = useRef(initial);

  useEffect(() => {
    const box = container.current;
    if (!box) return;
    const previous = document.activeElement as HTMLElement | null;
    const selector = initialAtOpen.current;
    const first =
      (selector ? box.querySelector<HTMLElement>(selector) : null) ??
      box.querySelector<HTMLElement>(FIRST_FIELD);
    if (first) first.focus({ preventScroll: true });
    else focusContainer(box);

    function onKeyDown(event: KeyboardEvent) {
      if (!box) return;
      if (event.key === "Escape") {
        if (event.defaultPrevented) return;
        event.preventDefault();
        latestEscape.current?.();
        return;
      }
      if (!isTabKey(event)) return;
      const focusable = focusableInside(box);
      if (focusable.length === 0) {
        event.preventDefault();
        focusContainer(box);
        return;
      }
      const active = document.activeElement;
      // The container itself (focused when the dialog has no field) counts as outside: the next
      // Tab goes to the first control, Shift+Tab round to the last.
      const outside = active === box || !box.contains(active);
      const firstItem = focusable[0] as HTMLElement;
      const lastItem = focusable[focusable.length - 1] as HTMLElement;
      if (event.shiftKey && (outside || active === firstItem)) {
        event.preventDefault();
        lastItem.focus();
      } else if (!event.shiftKey && (outside || active === lastItem)) {
        event.preventDefault();
        firstItem.focus();
      }
    }
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      const now = document.activeElement;
      const focusLost = !now || now === document.body || box.contains(now);
      if (focusLost && previous && previous.isConnected) previous.focus({ preventScroll: true });
    };
  }, [container]);
}
