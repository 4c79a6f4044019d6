// Web and mail addresses open in the desktop's default programs, never inside the window.
import { openAddress } from "../../bridge/commands";

/** Addresses the opener accepts; plain http is deliberately left out. */
export function isOpenableAddress(address: string): boolean {
  return /^(https:\/\/|mailto:)/i.test(address);
}

export async function openExternal(address: string): Promise<void> {
  if (!isOpenableAddress(address)) return;
  try {
    await openAddress(address);
  } catch (error) {
    console.error("[docs-desktop] could not open link", error);
  }
}
