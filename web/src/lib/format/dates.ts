// Times and numbers written in the interface language's formatting locale (`intl`).

export type TimeInput = string | number | Date | null | undefined;

function validDate(time: TimeInput): Date | null {
  if (time === null || time === undefined || time === "") return null;
  const date = time instanceof Date ? time : new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
}

function sameDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

export function formatShortDate(time: TimeInput, locale: string, now: Date = new Date()): string {
  const date = validDate(time);
  if (!date) return "";
  if (sameDay(date, now)) {
    return date.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });
  }
  const options: Intl.DateTimeFormatOptions = { month: "long", day: "numeric" };
  if (date.getFullYear() !== now.getFullYear()) options.year = "numeric";
  return date.toLocaleDateString(locale, options);
}

export function formatDateTime(time: TimeInput, locale: string): string {
  const date = validDate(time);
  if (!date) return "";
  return date.toLocaleString(locale, {
    year: "numeric",
    month: "long",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}

export function formatRelativeTime(
  time: TimeInput,
  locale: string,
  now: Date = new Date(),
): string {
  const date = validDate(time);
  if (!date) return "";
  const minutes = Math.floor(Math.max(0, now.getTime() - date.getTime()) / 60_000);
  // Only the zero phrase uses the formatter's own word ("now"); the rest count units.
  if (minutes < 1)
    return new Intl.RelativeTimeFormat(locale, { numeric: "auto" }).format(0, "second");
  const relative = new Intl.RelativeTimeFormat(locale);
  if (minutes < 60) return relative.format(-minutes, "minute");
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return relative.format(-hours, "hour");
  const days = Math.floor(hours / 24);
  if (days < 7) return relative.format(-days, "day");
  return formatShortDate(date, locale, now);
}

export function formatNumber(value: number, locale: string): string {
  return new Intl.NumberFormat(locale).format(value);
}
