// A button that copies a link and shows a check mark for a moment after it did.
import type { ReactNode } from "react";
import { Check, Copy } from "lucide-react";

export interface CopyButtonProps {
  copied: boolean;
  onCopy(): void;
  className: string;
  /** The accessible name when the button has no text of its own. */
  label?: string;
  children?: ReactNode;
}

export function CopyButton({ copied, onCopy, className, label, children }: CopyButtonProps) {
  const Icon = copied ? Check : Copy;
  return (
    <button type="button" aria-label={label} title={label} onClick={onCopy} className={className}>
      <Icon size={15} aria-hidden="true" className={copied ? "text-green-600" : undefined} />
      {children}
    </button>
  );
}
