// The upload flow's provider. It holds no state yet: the upload of this computer's documents
// into the account comes with its own screens, and until then this passes its children through.
import type { ReactNode } from "react";

export function LocalSyncProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
