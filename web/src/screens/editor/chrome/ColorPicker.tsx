// A colour menu of the toolbar: "None", then the offered colours as round swatches in five
// columns. A pick closes the menu and applies.
import type { ReactNode } from "react";
import { PopupMenu } from "../../../components/menu/PopupMenu";
import { useI18n } from "../../../providers/LocaleProvider";

export interface ColorPickerProps {
  label: string;
  icon: ReactNode;
  /** The colour of the bar under the icon. */
  barColor: string;
  colors: readonly string[];
  onPick(color: string | null): void;
}

export function ColorPicker({ label, icon, barColor, colors, onPick }: ColorPickerProps) {
  const { t } = useI18n();
  return (
    <PopupMenu
      placement="window"
      kind="dialog"
      width={190}
      label={label}
      title={label}
      triggerClassName="inline-flex h-8 w-8 flex-col items-center justify-center rounded-[10px] text-mid hover:bg-warm hover:text-ink"
      trigger={() => (
        <span className="flex flex-col items-center">
          {icon}
          {/* Ringed in the dark theme, so a dark colour still shows on the dark toolbar. */}
          <span
            aria-hidden="true"
            className="mt-0.5 h-1 w-4 rounded-sm dark:ring-1 dark:ring-field"
            style={{ background: barColor }}
          />
        </span>
      )}
    >
      {(close) => {
        const pick = (color: string | null) => {
          close();
          onPick(color);
        };
        return (
          <div className="px-2 py-1">
            <button
              type="button"
              className="mb-2 w-full rounded-md px-2 py-1 text-left text-[13px] text-ink hover:bg-warm"
              onClick={() => pick(null)}
            >
              {t("toolbar.none")}
            </button>
            <div className="grid grid-cols-5 gap-1.5 px-1 pb-1">
              {colors.map((color) => (
                <button
                  key={color}
                  type="button"
                  aria-label={t("toolbar.colorValue", { color })}
                  title={color}
                  className="h-6 w-6 rounded-full ring-1 ring-line hover:ring-2 hover:ring-brand-fg focus-visible:ring-2 focus-visible:ring-brand-fg focus-visible:outline-none"
                  style={{ background: color }}
                  onClick={() => pick(color)}
                />
              ))}
            </div>
          </div>
        );
      }}
    </PopupMenu>
  );
}
