// A button of the formatting toolbar: 32 px square, its label both tooltip and accessible name.
// Pressing the mouse on it leaves the focus, and so the selection, in the editor.
import type { ReactNode } from "react";
import { IconButton } from "../../../components/ui/IconButton";

export interface ToolbarButtonProps {
  label: string;
  icon: ReactNode;
  onPress(): void;
  pressed?: boolean;
  disabled?: boolean;
}

export function ToolbarButton({ label, icon, onPress, pressed, disabled }: ToolbarButtonProps) {
  return (
    <IconButton
      label={label}
      icon={icon}
      size="sm"
      pressed={pressed}
      disabled={disabled}
      className="px-0"
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
    />
  );
}

export function ToolbarSeparator() {
  return (
    <span
      role="separator"
      aria-orientation="vertical"
      className="mx-px h-5 w-px shrink-0 bg-line"
    />
  );
}
