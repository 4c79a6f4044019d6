// Page settings in local storage. Storage can be missing or refuse access; the page then
// behaves as if nothing were stored, and a write that fails is simply forgotten.

export function readSetting(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The choice then lasts until the page closes.
  }
}

export function removeSetting(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing stored that can be reached, so nothing to forget.
  }
}
