// The page: the providers every screen relies on, outermost first, around the screen router.
import { DownloadNotices } from "./components/frame/DownloadNotices";
import { PageReloadedNotice } from "./components/frame/PageReloadedNotice";
import { useExternalLinks } from "./hooks/useExternalLinks";
import { useWindowTitleSync } from "./hooks/useWindowTitleSync";
import { AssistantShell } from "./providers/AssistantShell";
import { AuthProvider } from "./providers/AuthProvider";
import { HashLocationProvider } from "./providers/HashLocationProvider";
import { LocaleProvider } from "./providers/LocaleProvider";
import { LocalSyncProvider } from "./providers/LocalSyncProvider";
import { ThemeProvider } from "./providers/ThemeProvider";
import { ToastProvider } from "./providers/ToastProvider";
import { ScreenRouter } from "./screens/ScreenRouter";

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
              <LocalSyncProvider>
                <AssistantShell>
                  <ScreenRouter />
                </AssistantShell>
              </LocalSyncProvider>
            </ToastProvider>
          </AuthProvider>
        </LocaleProvider>
      </ThemeProvider>
    </HashLocationProvider>
  );
}
