// The one way a piece of the page names the control that takes the focus when it is shown: the
// control carries `data-autofocus`. The dialog frame's focus trap reads the mark; a form or field
// shown outside a dialog (the sign-in form, a comment composer, a version's name) reads it with
// this hook on the element around it.
import { useEffect, type RefObject } from "react";

export const AUTOFOCUS = "[data-autofocus]";

/** Focuses the first control marked `data-autofocus` inside `container` once it is shown. */
export function useInitialFocus(container: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    container.current?.querySelector<HTMLElement>(AUTOFOCUS)?.focus();
  }, [container]);
}
