// Stands in for a screen that is not part of the page yet: it names the route it answers, so
// navigation can be followed before the screen exists, and carries the preferences menu that
// the screens' headers hold, so theme and language can be chosen meanwhile.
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
