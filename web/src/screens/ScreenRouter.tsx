// Chooses the screen for the current hash location.
import { Suspense, useEffect, type ComponentType } from "react";
import { matchRoute } from "../lib/navigation/matchRoute";
import { useAuth } from "../providers/AuthProvider";
import { useHashLocation } from "../providers/HashLocationProvider";
import { SignInPage } from "./auth/SignInPage";
import { SignUpPage } from "./auth/SignUpPage";
import { HomePage } from "./home/HomePage";
import { LoadingScreen } from "./LoadingScreen";

export interface ScreenRouterProps {
  /**
   * The document screen: it comes with the deferred script, so the top of the page hands it in
   * (it may suspend until that script is there).
   */
  documentScreen: ComponentType<{ documentId: string }>;
  /** Called once the first real screen is shown: the top of the page loads the deferred script. */
  onScreenShown(): void;
}

export function ScreenRouter({ documentScreen: DocumentRoute, onScreenShown }: ScreenRouterProps) {
  const { status } = useAuth();
  const { pathname } = useHashLocation();
  const shown = status !== "loading";
  // The deferred script (the document screen, the assistant's panel) is loaded once the first
  // real screen has painted: before it, its evaluation would hold up the screen the session's
  // answer brings, and a document opened after it finds the script there.
  useEffect(() => {
    if (shown) onScreenShown();
  }, [shown, onScreenShown]);
  if (!shown) return <LoadingScreen />;
  if (pathname === "/signin") return <SignInPage />;
  if (pathname === "/signup") return <SignUpPage />;
  const documentRoute = matchRoute("/d/:id", pathname);
  if (documentRoute?.id !== undefined) {
    // Keyed by id: another document gets a fresh screen, never the previous one's state. The
    // document screen's script comes after the first paint; until it is there, the loading screen.
    return (
      <Suspense fallback={<LoadingScreen />}>
        <DocumentRoute key={documentRoute.id} documentId={documentRoute.id} />
      </Suspense>
    );
  }
  return <HomePage />;
}
