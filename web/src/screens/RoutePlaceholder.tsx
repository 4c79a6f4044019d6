// Stands in for a screen that is not part of the page yet: it only names the route it answers,
// so navigation can be followed before the screen exists.
export function RoutePlaceholder({ route, param }: { route: string; param?: string }) {
  return (
    <main data-route={route} className="flex min-h-screen items-center justify-center bg-canvas">
      <code className="font-mono text-sm text-muted">
        {route}
        {param === undefined ? null : ` ${param}`}
      </code>
    </main>
  );
}
