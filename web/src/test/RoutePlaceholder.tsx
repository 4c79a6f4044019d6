// Stands in for a screen in tests that only look at which screen was chosen: it names the route
// it answers (and its parameter), and carries the preferences menu the screens' headers hold.
import { PreferencesMenu } from "../components/preferences/PreferencesMenu";

export function RoutePlaceholder({ route, param }: { route: string; param?: string }) {
  return (
    <div className="flex min-h-screen flex-col bg-canvas">
      <header className="flex justify-end p-3">
        <PreferencesMenu />
      </header>
      <main data-route={route} className="flex flex-1 items-center justify-center">
        <code className="font-mono text-sm text-muted">
          {route}
          {param === undefined ? null : ` ${param}`}
        </code>
      </main>
    </div>
  );
}
