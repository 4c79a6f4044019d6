// The two home page choices that outlive the page: the source and the layout.
import { SHOW_CLOUD_EVENT } from "../../hooks/windowEvents";
import { readSetting, writeSetting } from "../../lib/storage";
import type { Layout, Source } from "./homeModel";

const SOURCE_KEY = "docs_desktop_source";
const LAYOUT_KEY = "docs_home_layout";

export function readStoredSource(): Source {
  return readSetting(SOURCE_KEY) === "cloud" ? "cloud" : "local";
}

export function writeStoredSource(source: Source): void {
  writeSetting(SOURCE_KEY, source);
}

export function readStoredLayout(): Layout {
  return readSetting(LAYOUT_KEY) === "list" ? "list" : "grid";
}

export function writeStoredLayout(layout: Layout): void {
  writeSetting(LAYOUT_KEY, layout);
}

/**
 * Asks the home page to show the account's documents: a home page on screen switches at once,
 * and one that is not mounted yet (the request came over another screen) opens on them, since
 * it reads the stored source when it mounts.
 */
export function showAccountDocuments(): void {
  writeStoredSource("cloud");
  window.dispatchEvent(new Event(SHOW_CLOUD_EVENT));
}
