// The looks of buttons and text fields, shared by every screen (class names for Tailwind).

const BUTTON_BASE =
  "inline-flex h-9 items-center justify-center gap-1.5 rounded-[10px] text-[13px] transition-colors disabled:opacity-50";

export const buttonStyles = {
  primary: `${BUTTON_BASE} bg-brand px-4 font-semibold text-on-brand hover:bg-brand-hover disabled:cursor-not-allowed`,
  secondary: `${BUTTON_BASE} border border-line-strong bg-surface px-4 font-medium text-ink hover:bg-warm disabled:cursor-not-allowed`,
  ghost: `${BUTTON_BASE} px-2.5 text-mid hover:bg-warm`,
  danger: `${BUTTON_BASE} bg-red-600 px-4 font-semibold text-white hover:bg-red-700`,
} as const;

export type ButtonKind = keyof typeof buttonStyles;

export const inputStyle =
  "h-10 w-full rounded-[10px] border border-field bg-surface px-3 text-sm text-ink placeholder:text-subtle focus:border-brand-fg focus:outline-none focus:ring-4 focus:ring-brand-fg/15";
