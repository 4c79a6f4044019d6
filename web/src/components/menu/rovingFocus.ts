// Which control a key moves the focus to in a row or column of controls: the previous or next
// one (wrapping around), the first (Home) or the last (End); null for any other key.

export interface RovingKeys {
  previous: string;
  next: string;
}

export function rovingTarget(
  key: string,
  current: number,
  count: number,
  { previous, next }: RovingKeys,
): number | null {
  if (count === 0) return null;
  if (key === next) return (current + 1) % count;
  if (key === previous) return current <= 0 ? count - 1 : current - 1;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}
