// The desktop settings: theme, language, the account, this computer's documents (with deleting
// them all) and the program's version.
import { useState, type ReactNode } from "react";
import { HardDrive } from "lucide-react";
import { DialogFrame } from "../../components/frame/DialogFrame";
import { LanguageList } from "../../components/preferences/LanguageList";
import { ThemeSwitch } from "../../components/preferences/ThemeSwitch";
import { useI18n } from "../../providers/LocaleProvider";
import { AccountSection } from "./AccountSection";
import { LocalDataSection } from "./LocalDataSection";
import { useLocalInfo } from "./useLocalInfo";

function Section({ heading, children }: { heading: ReactNode; children: ReactNode }) {
  return (
    <section>
      <h3 className="mb-2 flex items-center gap-1.5 text-[13px] font-semibold text-ink">
        {heading}
      </h3>
      {children}
    </section>
  );
}

export function SettingsDialog({ onClose }: { onClose(): void }) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const info = useLocalInfo(busy);
  return (
    <DialogFrame title={t("desktop.settings.title")} onClose={onClose} width={560}>
      <div className="flex flex-col gap-6">
        <Section heading={t("prefs.theme")}>
          <ThemeSwitch />
        </Section>
        <Section heading={t("prefs.language")}>
          <div className="rounded-[10px] border border-line">
            <LanguageList />
          </div>
        </Section>
        <Section heading={t("desktop.settings.account")}>
          <AccountSection onLeave={onClose} />
        </Section>
        <Section
          heading={
            <>
              <HardDrive size={14} aria-hidden="true" />
              {t("desktop.settings.localData")}
            </>
          }
        >
          <LocalDataSection info={info} busy={busy} onBusy={setBusy} />
        </Section>
        {info ? (
          <p className="text-[12px] text-muted">
            {t("desktop.settings.about", { version: info.version })}
          </p>
        ) : null}
      </div>
    </DialogFrame>
  );
}
