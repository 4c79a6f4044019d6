// Copying a link: a check mark replaces the copy mark for a moment after it worked.
import { Check, Copy } from "lucide-react";
import { IconButton } from "../../components/ui/IconButton";
import { buttonStyles } from "../../components/ui/controlStyles";

function CopyMark({ copied }: { copied: boolean }) {
  return copied ? (
    <Check size={15} aria-hidden="true" className="text-green-600" />
  ) : (
    <Copy size={15} aria-hidden="true" />
  );
}

/** A button with its text beside the mark. */
export function CopyTextButton({
  copied,
  onCopy,
  text,
}: {
  copied: boolean;
  onCopy(): void;
  text: string;
}) {
  return (
    <button type="button" onClick={onCopy} className={buttonStyles.secondary}>
      <CopyMark copied={copied} />
      {text}
    </button>
  );
}

/** The mark alone, named by `label`. */
export function CopyIconButton({
  copied,
  onCopy,
  label,
}: {
  copied: boolean;
  onCopy(): void;
  label: string;
}) {
  return (
    <IconButton
      label={label}
      icon={<CopyMark copied={copied} />}
      onClick={onCopy}
      className="border border-line-strong"
    />
  );
}
