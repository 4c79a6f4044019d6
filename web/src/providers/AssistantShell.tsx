// The assistant's frame around the screens. The assistant panel comes with its own screens; until
// then this passes its children through.
import type { ReactNode } from "react";

export function AssistantShell({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
