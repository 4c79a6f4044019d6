// How many documents this computer holds and where, and deleting all of them.
import { useState } from "react";
import { Trash2 } from "lucide-react";
import { localWipe } from "../../bridge/commands";
import type { LocalInfo } from "../../bridge/types";
import { buttonStyles } from "../../components/ui/controlStyles";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";
import { announceLocalChange } from "../../hooks/windowEvents";
import { WipePanel } from "./WipePanel";

export function LocalDataSection({
  info,
  busy,
  onBusy,
}: {
  info: LocalInfo | null;
  busy: boolean;
  onBusy(busy: boolean): void;
}) {
  const { t, tCount } = useI18n();
  const toast = useToast();
  const [panelOpen, setPanelOpen] = useState(false);
  const [typed, setTyped] = useState("");

  async function wipe() {
    onBusy(true);
    try {
      await localWipe();
      toast(t("desktop.settings.wiped"));
      setPanelOpen(false);
      setTyped("");
      announceLocalChange();
    } catch {
      // The rejection is the native side's text (a store error, or the confirmation refused).
      toast(t("errors.generic"), "error");
    } finally {
      onBusy(false);
    }
  }

  return (
    <div className="rounded-[10px] border border-line p-3.5">
      <p className="text-[13px] text-ink">
        {info ? tCount("desktop.settings.localCount", info.documentCount) : t("common.loading")}
      </p>
      {info ? (
        <p className="mt-1 font-mono text-[11.5px] break-all text-muted">{info.dataDir}</p>
      ) : null}
      {panelOpen ? (
        <WipePanel
          typed={typed}
          onTyped={setTyped}
          busy={busy}
          onCancel={() => setPanelOpen(false)}
          onConfirm={() => void wipe()}
        />
      ) : (
        <button
          type="button"
          disabled={!info || info.documentCount <= 0}
          onClick={() => setPanelOpen(true)}
          className={`${buttonStyles.ghost} mt-2 -ml-2.5 text-red-600 hover:bg-red-50 disabled:pointer-events-none dark:text-red-400 dark:hover:bg-red-950/40`}
        >
          <Trash2 size={15} aria-hidden="true" />
          {t("desktop.settings.wipe")}
        </button>
      )}
    </div>
  );
}
