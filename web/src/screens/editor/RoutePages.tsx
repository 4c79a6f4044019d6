// What the document route shows until the editor can: a spinner, a page for a document that
// cannot be opened (or needs a sign-in), or the load's error with a way to try again.
import { FileText, LoaderCircle } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { buttonStyles } from "../../components/ui/controlStyles";
import { errorMessage } from "../../lib/api/errorMessages";
import { documentRoute } from "../../lib/api/documentPaths";
import { signInPath } from "../../lib/navigation/returnPath";
import { useI18n } from "../../providers/LocaleProvider";

export function DocumentLoadingPage() {
  const { t } = useI18n();
  return (
    <main className="flex min-h-screen items-center justify-center bg-canvas">
      <LoaderCircle size={22} aria-hidden="true" className="animate-spin text-muted" />
      <span role="status" className="sr-only">
        {t("common.loading")}
      </span>
    </main>
  );
}

export function DocumentUnavailablePage({
  documentId,
  needsLogin,
}: {
  documentId: string;
  needsLogin: boolean;
}) {
  const { t } = useI18n();
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-4 bg-canvas px-6 text-center">
      <FileText size={56} strokeWidth={1.25} aria-hidden="true" className="text-subtle" />
      <h1 className="text-xl font-semibold text-ink">
        {t(needsLogin ? "doc.needsLoginTitle" : "doc.cantOpenTitle")}
      </h1>
      <p className="max-w-md text-sm text-mid">
        {t(needsLogin ? "doc.needsLoginBody" : "doc.cantOpenBody")}
      </p>
      <div className="flex gap-2">
        <AppLink href="/" className={buttonStyles.secondary}>
          {t("doc.docsHome")}
        </AppLink>
        {needsLogin ? (
          <AppLink href={signInPath(documentRoute(documentId))} className={buttonStyles.primary}>
            {t("auth.signIn")}
          </AppLink>
        ) : null}
      </div>
    </main>
  );
}

export function DocumentErrorPage({ error }: { error: unknown }) {
  const { t } = useI18n();
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-4 bg-canvas px-6 text-center">
      <p role="alert" className="max-w-md text-sm text-ink">
        {errorMessage(t, error)}
      </p>
      <button
        type="button"
        className={buttonStyles.primary}
        onClick={() => window.location.reload()}
      >
        {t("doc.retry")}
      </button>
    </main>
  );
}
