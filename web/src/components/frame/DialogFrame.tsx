// The modal dialog every screen uses: a backdrop, a titled panel with a close button, and an
// optional footer of buttons. Escape or a press on the backdrop closes it. Without `onClose` the
// dialog cannot be closed (while work it shows is running) and has no close button.
// The panel never grows past the window: a body taller than the room left scrolls inside it, so
// the title, the close button and the footer's buttons stay in view. The room below it keeps a
// toast (24 px from the bottom) off the footer.
import { useId, useRef, type ReactNode } from "react";
import { X } from "lucide-react";
import { useFocusTrap } from "../../hooks/useFocusTrap";
import { AUTOFOCUS } from "../../hooks/useInitialFocus";
import { IconButton } from "../ui/IconButton";
import { useI18n } from "../../providers/LocaleProvider";

export interface DialogFrameProps {
  title: ReactNode;
  onClose?: () => void;
  children?: ReactNode;
  /** Maximum width in pixels. */
  width?: number;
  footer?: ReactNode;
  /** Which control takes the focus first, when not the first field. */
  initialFocus?: string;
}

// Besides the first field, a dialog may mark the control that should take the focus first.
const INITIAL_FOCUS = `input:not([type=hidden]):not([disabled]), textarea, select, button${AUTOFOCUS}`;

export function DialogFrame({
  title,
  onClose,
  children,
  width = 520,
  footer,
  initialFocus = INITIAL_FOCUS,
}: DialogFrameProps) {
  const { t } = useI18n();
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useFocusTrap(panel, { onEscape: onClose, initial: initialFocus });
  return (
    <div
      className="no-print fixed inset-0 z-50 flex flex-col items-center bg-black/30 px-4 pt-[10vh] pb-[max(10vh,72px)] dark:bg-black/60"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose?.();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="flex max-h-full w-full flex-col rounded-2xl bg-surface shadow-2xl dark:ring-1 dark:ring-line"
        style={{ maxWidth: width }}
      >
        <div className="flex shrink-0 items-center justify-between gap-3 px-6 pt-5 pb-3">
          <h2 id={titleId} className="text-lg font-semibold text-ink">
            {title}
          </h2>
          {onClose ? (
            <IconButton
              label={t("common.close")}
              icon={<X size={16} aria-hidden="true" />}
              size="sm"
              className="rounded-full"
              onClick={onClose}
            />
          ) : null}
        </div>
        <div className="min-h-0 overflow-y-auto px-6 pb-6">{children}</div>
        {footer ? (
          <div className="flex shrink-0 justify-end gap-2 border-t border-line px-6 py-4">
            {footer}
          </div>
        ) : null}
      </div>
    </div>
  );
}
