// Copies a link to the clipboard and marks which one was copied for a moment.
import { useCallback, useEffect, useRef, useState } from "react";
import { useI18n } from "../../providers/LocaleProvider";
import { useToast } from "../../providers/ToastProvider";

export const COPIED_MARK_MS = 1800;

export type CopiedLink = "link" | "published";

export function useCopiedMark() {
  const { t } = useI18n();
  const toast = useToast();
  const [copied, setCopied] = useState<CopiedLink | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(
    async (which: CopiedLink, text: string) => {
      try {
        // Missing outside a secure context: the same refusal as a denied write.
        await navigator.clipboard.writeText(text);
      } catch {
        toast(t("share.copyFailed"), "error");
        return;
      }
      clearTimeout(timer.current);
      setCopied(which);
      timer.current = setTimeout(() => setCopied(null), COPIED_MARK_MS);
    },
    [t, toast],
  );

  return { copied, copy };
}
