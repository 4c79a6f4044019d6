// Picking a table's size on an 8 × 8 grid: hovering or focusing a cell marks the block up to it
// and the caption names the size; a click inserts that table (with a header row above one row).
import { useState } from "react";
import { Table } from "lucide-react";
import { PopupMenu } from "../../../components/menu/PopupMenu";
import { useI18n } from "../../../providers/LocaleProvider";

export const TABLE_PICKER_SIZE = 8;

interface Size {
  rows: number;
  cols: number;
}

const INDEXES = Array.from({ length: TABLE_PICKER_SIZE }, (_, i) => i + 1);

export function TablePicker({ onPick }: { onPick(rows: number, cols: number): void }) {
  const { t } = useI18n();
  const [marked, setMarked] = useState<Size | null>(null);
  const label = t("toolbar.insertTable");
  return (
    <PopupMenu
      placement="window"
      kind="dialog"
      width={222}
      label={label}
      title={label}
      triggerClassName="inline-flex h-8 w-8 items-center justify-center rounded-[10px] text-mid hover:bg-warm hover:text-ink"
      trigger={() => <Table size={16} aria-hidden="true" />}
    >
      {(close) => (
        <div className="px-3 py-2">
          <div className="grid grid-cols-8 gap-1" onMouseLeave={() => setMarked(null)}>
            {INDEXES.map((row) =>
              INDEXES.map((col) => {
                const on = marked !== null && row <= marked.rows && col <= marked.cols;
                return (
                  <button
                    key={`${row}-${col}`}
                    type="button"
                    aria-label={t("toolbar.tableSize", { cols: col, rows: row })}
                    className={`h-5 w-5 rounded-[3px] border ${
                      on ? "border-brand-fg bg-brand-tint" : "border-line-strong bg-surface"
                    }`}
                    onMouseEnter={() => setMarked({ rows: row, cols: col })}
                    onFocus={() => setMarked({ rows: row, cols: col })}
                    onClick={() => {
                      close();
                      setMarked(null);
                      onPick(row, col);
                    }}
                  />
                );
              }),
            )}
          </div>
          <p aria-live="polite" className="mt-2 text-center text-xs text-muted">
            {marked ? `${marked.cols} × ${marked.rows}` : t("toolbar.pickTableSize")}
          </p>
        </div>
      )}
    </PopupMenu>
  );
}
