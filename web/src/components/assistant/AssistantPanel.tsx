// The assistant's side panel: the notes about the open document, the chat (or, signed out, the
// locked view) and the close button.
import { Laptop, Lock, X } from "lucide-react";
import { useCallback, useMemo, type ReactNode } from "react";
import type { AssistantEvent } from "../../bridge/eventStream";
import { filterDocsEdit } from "../../editor/assistant/docsEditFilter";
import { navigateTo } from "../../lib/navigation/hashLocation";
import { signInPath } from "../../lib/navigation/returnPath";
import {
  ASSISTANT_PANEL_ID,
  useAssistant,
  useAssistantInner,
} from "../../providers/AssistantShell";
import { useAuth } from "../../providers/AuthProvider";
import { useCurrentPath } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { AppLink } from "../navigation/AppLink";
import { buttonStyles } from "../ui/controlStyles";
import type { ChatLinkProps } from "../chat/ChatMessageView";
import { ServiceChatPanel } from "../chat/ServiceChatPanel";
import { shownTitle } from "../../lib/text/shownTitle";

const ENDPOINT = "/api/chat/turn";
const DOC_SUGGESTIONS = ["summarize", "proofread", "conclusion", "selection"];
const HOME_SUGGESTIONS = ["recent", "summarize", "create", "search"];

export function AssistantPanel() {
  const { t, locale } = useI18n();
  const { status, stream, sessionRefused } = useAuth();
  const { setOpen } = useAssistant();
  const { doc, narrow } = useAssistantInner();
  const path = useCurrentPath();
  const signedIn = status === "authenticated";
  const onLocalDocument = path.startsWith("/d/loc_");

  const title = doc
    ? t("assistant.titleWithDoc", { title: shownTitle(doc.title) || t("doc.untitled") })
    : t("assistant.title");
  const suggestions = useMemo(
    () =>
      doc
        ? DOC_SUGGESTIONS.map((key) => t(`assistant.suggestions.doc.${key}`))
        : HOME_SUGGESTIONS.map((key) => t(`assistant.suggestions.home.${key}`)),
    [doc, t],
  );
  const signIn = useCallback(() => navigateTo(signInPath(path)), [path]);
  // The service refused the session: the session's own reaction signs the page out first (the
  // native side has dropped the refused session already), or the sign-in page would send a page
  // it still takes for signed in straight back.
  const sessionEnded = useCallback(() => {
    sessionRefused();
    signIn();
  }, [sessionRefused, signIn]);
  const send = useCallback(
    (body: unknown, signal: AbortSignal) => stream(ENDPOINT, body, { signal }),
    [stream],
  );
  const clientContext = useCallback(
    () =>
      doc
        ? {
            docsEditor: { documentId: doc.documentId, editable: doc.editable, ...doc.readEditor() },
          }
        : null,
    [doc],
  );
  const eventFilter = useCallback(
    (event: AssistantEvent) => filterDocsEdit(event, doc, t),
    [doc, t],
  );
  const renderLink = useCallback(
    ({ href, className, children }: ChatLinkProps) =>
      href.startsWith("/") ? (
        <AppLink
          href={href}
          className={className}
          onClick={() => {
            if (narrow) setOpen(false);
          }}
        >
          {children}
        </AppLink>
      ) : (
        <a href={href} className={className} target="_blank" rel="noopener noreferrer">
          {children}
        </a>
      ),
    [narrow, setOpen],
  );

  return (
    <aside
      id={ASSISTANT_PANEL_ID}
      aria-label={t("assistant.title")}
      className="sticky top-0 z-40 flex h-screen w-[380px] shrink-0 flex-col border-l border-line bg-surface no-print max-[767px]:fixed max-[767px]:inset-y-0 max-[767px]:right-0 max-[767px]:max-w-full max-[767px]:shadow-2xl"
    >
      <button
        type="button"
        aria-label={t("assistant.close")}
        title={t("assistant.close")}
        onClick={() => setOpen(false)}
        className="absolute top-3 right-3 z-10 inline-flex h-8 w-8 items-center justify-center rounded-md text-muted hover:bg-warm"
      >
        <X size={16} aria-hidden="true" />
      </button>
      {(signedIn && onLocalDocument) || (doc && !doc.editable) ? (
        <div className="shrink-0 space-y-2 pt-3 pr-12 pl-4">
          {signedIn && onLocalDocument ? (
            <Note icon={<Laptop size={15} aria-hidden="true" />}>
              {t("desktop.ai.localDocNote")}
            </Note>
          ) : null}
          {doc && !doc.editable ? <Note>{t("assistant.readOnlyNote")}</Note> : null}
        </div>
      ) : null}
      <div className="min-h-0 flex-1">
        {signedIn ? (
          <ServiceChatPanel
            service="docs"
            endpoint={ENDPOINT}
            locale={locale}
            title={title}
            suggestions={suggestions}
            resourceId={doc?.documentId}
            path={path}
            renderLink={renderLink}
            onUnauthorized={sessionEnded}
            send={send}
            clientContext={clientContext}
            eventFilter={eventFilter}
          />
        ) : (
          <AssistantLockedView onSignIn={signIn} />
        )}
      </div>
    </aside>
  );
}

function Note({ icon, children }: { icon?: ReactNode; children: ReactNode }) {
  return (
    <p className="flex gap-2 rounded-lg bg-cream px-3 py-2 text-[12px] text-body">
      {icon ? <span className="mt-0.5 shrink-0">{icon}</span> : null}
      <span>{children}</span>
    </p>
  );
}

function AssistantLockedView({ onSignIn }: { onSignIn(): void }) {
  const { t } = useI18n();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 px-8 text-center">
      <span className="inline-flex h-11 w-11 items-center justify-center rounded-full bg-brand-tint text-brand-fg">
        <Lock size={20} aria-hidden="true" />
      </span>
      <h2 className="text-[15px] font-semibold text-ink">{t("desktop.ai.lockedTitle")}</h2>
      <p className="text-[13px] text-body">{t("desktop.ai.lockedBody")}</p>
      <button type="button" className={buttonStyles.primary} onClick={onSignIn}>
        {t("auth.signIn")}
      </button>
    </div>
  );
}
