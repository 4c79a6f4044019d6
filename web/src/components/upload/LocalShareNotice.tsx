// Shown instead of the share dialog for a document of this computer: sharing needs the account,
// so the one way on is to upload it (or, signed out, to sign in first).
import { useState } from "react";
import { LoaderCircle, Monitor } from "lucide-react";
import { signInPath } from "../../lib/navigation/returnPath";
import { useAuth } from "../../providers/AuthProvider";
import { useUpload } from "../../providers/UploadProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { documentRoute } from "../../lib/api/documentPaths";
import { DialogFrame } from "../frame/DialogFrame";
import { AppLink } from "../navigation/AppLink";
import { buttonStyles } from "../ui/controlStyles";

export function LocalShareNotice({
  documentId,
  prepare,
  onClose,
}: {
  documentId: string;
  /** Saves the document's pending edits and snapshot, so the upload takes them along. */
  prepare(): Promise<unknown>;
  onClose(): void;
}) {
  const { t } = useI18n();
  const { status } = useAuth();
  const { openUpload } = useUpload();
  const [busy, setBusy] = useState(false);
  const signedIn = status === "authenticated";

  async function upload() {
    setBusy(true);
    try {
      await prepare();
    } catch {
      // The upload takes what the store holds; a failed save leaves the last saved state.
    }
    onClose();
    openUpload([documentId]);
  }

  return (
    <DialogFrame
      title={t("desktop.share.title")}
      onClose={onClose}
      width={460}
      initialFocus="[data-autofocus]"
      footer={
        <>
          <button type="button" className={buttonStyles.secondary} onClick={onClose}>
            {t("common.cancel")}
          </button>
          {signedIn ? (
            <button
              type="button"
              data-autofocus=""
              className={buttonStyles.primary}
              disabled={busy}
              onClick={() => void upload()}
            >
              {busy ? <LoaderCircle size={15} aria-hidden="true" className="animate-spin" /> : null}
              {t("desktop.share.upload")}
            </button>
          ) : (
            <AppLink
              href={signInPath(documentRoute(documentId))}
              data-autofocus=""
              className={buttonStyles.primary}
              onClick={onClose}
            >
              {t("auth.signIn")}
            </AppLink>
          )}
        </>
      }
    >
      <div className="flex items-start gap-3">
        <span className="inline-flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-brand-tint text-brand-ink">
          <Monitor size={19} aria-hidden="true" />
        </span>
        <p className="text-[14px] leading-relaxed text-body">
          {signedIn ? t("desktop.share.bodySignedIn") : t("desktop.share.bodyAnonymous")}
        </p>
      </div>
    </DialogFrame>
  );
}
