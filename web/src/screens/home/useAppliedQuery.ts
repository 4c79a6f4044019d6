// The search text becomes the applied query 250 ms after it last changed, trimmed; text that
// trims to the query already applied reloads nothing.
import { useEffect, useState } from "react";

export const SEARCH_DELAY_MS = 250;

export function useAppliedQuery(searchText: string, onApply: () => void): string {
  const [applied, setApplied] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => {
      const next = searchText.trim();
      if (next === applied) return;
      onApply();
      setApplied(next);
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchText, applied, onApply]);
  return applied;
}
