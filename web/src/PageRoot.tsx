// The page: the providers every screen relies on, outermost first, around the screen router. The
// screens of the deferred script are handed in from here, the one place above both the providers
// and the screens.
import { DownloadNotices } from "./components/frame/DownloadNotices";
import { PageReloadedNotice } from "./components/frame/PageReloadedNotice";
import { SignOutFailedNotice } from "./components/frame/SignOutFailedNotice";
import {
  AssistantPanel,
  DocumentRoute,
  loadDeferredScreensAfterPaint,
} from "./entry/deferredScreens";
import { useExternalLinks } from "./hooks/useExternalLinks";
import { useWindowTitleSync } from "./hooks/useWindowTitleSync";
import { AssistantShell } from "./providers/AssistantShell";
import { AuthProvider } from "./providers/AuthProvider";
import { HashLocationProvider } from "./providers/HashLocationProvider";
import { LocaleProvider } from "./providers/LocaleProvider";
import { UploadProvider } from "./providers/UploadProvider";
import { ThemeProvider } from "./providers/ThemeProvider";
import { ToastProvider } from "./providers/ToastProvider";
import { ScreenRouter } from "./screens/ScreenRouter";
import { UploadDialogs } from "./screens/upload/UploadDialogs";

export function PageRoot() {
  useExternalLinks();
  useWindowTitleSync();
  return (
    <HashLocationProvider>
      <ThemeProvider>
        <LocaleProvider>
          <AuthProvider>
            <ToastProvider>
              <DownloadNotices />
              <PageReloadedNotice />
              <SignOutFailedNotice />
              <UploadProvider>
                <AssistantShell panel={AssistantPanel}>
                  <ScreenRouter
                    documentScreen={DocumentRoute}
                    onScreenShown={loadDeferredScreensAfterPaint}
                  />
                </AssistantShell>
                <UploadDialogs />
              </UploadProvider>
            </ToastProvider>
          </AuthProvider>
        </LocaleProvider>
      </ThemeProvider>
    </HashLocationProvider>
  );
}
