// The screens of deferred.ts as the rest of the page uses them: each renders the real one once
// its script has been loaded and suspends (to the nearest Suspense boundary) until then.
import { use } from "react";

type Deferred = typeof import("./deferred");

let loaded: Deferred | null = null;
let loading: Promise<Deferred> | null = null;

/** Starts loading the deferred script, once; resolves when its screens can be shown. */
export function loadDeferredScreens(): Promise<Deferred> {
  loading ??= import("./deferred").then((module) => {
    performance.mark("qv:deferred-loaded");
    return (loaded = module);
  });
  return loading;
}

/** Loads the deferred script once the next frame has been drawn. */
export function loadDeferredScreensAfterPaint(): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      performance.mark("qv:deferred-requested");
      void loadDeferredScreens();
    }),
  );
}

// Once loaded, the screens render at once: no fallback is shown for a script already there.
function useDeferred(): Deferred {
  return loaded ?? use(loadDeferredScreens());
}

export function DocumentRoute({ documentId }: { documentId: string }) {
  const { DocumentRoute: Route } = useDeferred();
  return <Route documentId={documentId} />;
}

export function AssistantPanel() {
  const { AssistantPanel: Panel } = useDeferred();
  return <Panel />;
}
