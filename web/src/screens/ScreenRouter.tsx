// Chooses the screen for the current hash location.
import { Suspense } from "react";
import { DocumentRoute } from "../entry/deferredScreens";
import { matchRoute } from "../lib/navigation/matchRoute";
import { useAuth } from "../providers/AuthProvider";
import { useHashLocation } from "../providers/HashLocationProvider";
import { SignInPage } from "./auth/SignInPage";
import { SignUpPage } from "./auth/SignUpPage";
import { HomePage } from "./home/HomePage";
import { LoadingScreen } from "./LoadingScreen";

export function ScreenRouter() {
  const { status } = useAuth();
  const { pathname } = useHashLocation();
  if (status === "loading") return <LoadingScreen />;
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
