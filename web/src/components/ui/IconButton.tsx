// A button drawn as an icon: its label is both its accessible name and its tooltip.
import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";

export type IconButtonSize = "sm" | "md";

export interface IconButtonProps extends Omit<
  ButtonHTMLAttributes<HTMLButtonElement>,
  "aria-label" | "title" | "children"
> {
  label: string;
  /** The tooltip, when it says more than the label (a count, a key). */
  tooltip?: string;
  icon: ReactNode;
  /** Given: a toggle, announced as pressed or not. */
  pressed?: boolean;
  size?: IconButtonSize;
  /** Shown only on windows at least this wide (the breakpoints of the style sheet). */
  showFrom?: Breakpoint;
  /** Drawn after the icon (a word on wide windows, a count badge). */
  children?: ReactNode;
}

export type Breakpoint = "sm" | "md" | "xl";

// The whole display rule per breakpoint, since a "hidden" given beside the button's own
// "inline-flex" would lose to it.
const DISPLAY: Record<Breakpoint | "always", string> = {
  always: "inline-flex",
  sm: "hidden sm:inline-flex",
  md: "hidden md:inline-flex",
  xl: "hidden xl:inline-flex",
};

const SIZES: Record<IconButtonSize, string> = {
  sm: "h-8 min-w-8",
  md: "h-9 min-w-9",
};

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, tooltip, icon, pressed, size = "md", showFrom, className = "", children, type, ...rest },
  ref,
) {
  const state =
    pressed === true
      ? "bg-toolbar-active text-toolbar-active-ink"
      : "text-mid hover:bg-warm hover:text-ink";
  return (
    <button
      ref={ref}
      type={type ?? "button"}
      aria-label={label}
      title={tooltip ?? label}
      aria-pressed={pressed}
      className={`relative ${DISPLAY[showFrom ?? "always"]} shrink-0 items-center justify-center gap-1.5 rounded-[10px] px-2 text-[13px] transition-colors disabled:pointer-events-none disabled:opacity-35 ${SIZES[size]} ${state} ${className}`}
      {...rest}
    >
      {icon}
      {children}
    </button>
  );
});
