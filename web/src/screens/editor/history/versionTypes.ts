// The versions of a document as the local store and the account service answer them.
import type { Person } from "../../../lib/people/displayName";

export interface VersionSummary {
  id: string;
  name: string | null;
  isAuto: boolean;
  wordCount: number;
  createdAt: string;
  createdBy: Person | null;
}

export interface VersionList {
  versions: VersionSummary[];
  autoVersionLimit?: number | null;
}

export interface VersionDetail extends VersionSummary {
  contentJson: unknown;
}

/** "current" for the state being edited, else a version id. */
export type HistorySelection = "current" | string;
