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
  /** Drawn after the icon (a word on wide windows, a count badge). */
  children?: ReactNode;
}

const SIZES: Record<IconButtonSize, string> = {
  sm: "h-8 min-w-8",
  md: "h-9 min-w-9",
};

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, tooltip, icon, pressed, size = "md", className = "", children, type, ...rest },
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
      className={`relative inline-flex shrink-0 items-center justify-center gap-1.5 rounded-[10px] px-2 text-[13px] transition-colors disabled:pointer-events-none disabled:opacity-35 ${SIZES[size]} ${state} ${className}`}
      {...rest}
    >
      {icon}
      {children}
    </button>
  );
});
