// What this computer holds, asked for when the dialog opens and again whenever `busy` changes
// (so once more after a wipe). Only the newest call's answer counts, and none after closing; a
// failed call leaves what was known.
import { useEffect, useState } from "react";
import { localInfo } from "../../bridge/commands";
import type { LocalInfo } from "../../bridge/types";

export function useLocalInfo(busy: boolean): LocalInfo | null {
  const [info, setInfo] = useState<LocalInfo | null>(null);
  useEffect(() => {
    let newest = true;
    localInfo().then(
      (answer) => {
        if (newest) setInfo(answer);
      },
      () => {},
    );
    return () => {
      newest = false;
    };
  }, [busy]);
  return info;
}
