// The list of roles a person or the link can be given, by their names.
import { useI18n } from "../../providers/LocaleProvider";
import { ROLES, type Role } from "./shareState";

export const selectStyle =
  "h-9 rounded-[10px] border border-field bg-surface px-2 text-[13px] text-ink focus:border-brand-fg focus:outline-none focus:ring-4 focus:ring-brand-fg/15 disabled:opacity-60";

export interface RoleSelectProps {
  value: Role;
  label: string;
  disabled?: boolean;
  onChange(role: Role): void;
}

export function RoleSelect({ value, label, disabled = false, onChange }: RoleSelectProps) {
  const { t } = useI18n();
  return (
    <select
      aria-label={label}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value as Role)}
      className={selectStyle}
    >
      {ROLES.map((role) => (
        <option key={role} value={role}>
          {t(`roles.${role}`)}
        </option>
      ))}
    </select>
  );
}
