// The button that opens and closes the assistant panel, shown wherever the assistant may be used.
import { Lock, Sparkles } from "lucide-react";
import { ASSISTANT_PANEL_ID, useAssistant } from "../../providers/AssistantShell";
import { useI18n } from "../../providers/LocaleProvider";

export function AssistantToggle({
  className = "",
  showLabel = false,
}: {
  className?: string;
  showLabel?: boolean;
}) {
  const { t } = useI18n();
  const { available, enabled, open, toggle } = useAssistant();
  if (!available) return null;
  const label = !enabled
    ? t("desktop.ai.lockedToggle")
    : open
      ? t("assistant.close")
      : t("assistant.open");
  return (
    <button
      type="button"
      aria-pressed={open}
      aria-controls={open ? ASSISTANT_PANEL_ID : undefined}
      aria-label={label}
      title={label}
      onClick={toggle}
      className={`relative inline-flex h-9 items-center justify-center gap-1.5 rounded-full px-2.5 text-[13px] font-medium text-mid hover:bg-warm aria-pressed:bg-brand-tint aria-pressed:text-brand-ink ${className}`}
    >
      <span className={`relative inline-flex ${enabled ? "" : "opacity-50"}`}>
        <Sparkles size={17} aria-hidden="true" />
        {!enabled ? (
          <Lock
            size={9}
            aria-hidden="true"
            className="absolute -right-1 -bottom-1 rounded-full bg-surface"
          />
        ) : null}
      </span>
      {showLabel ? <span>{t("assistant.navLabel")}</span> : null}
    </button>
  );
}
