// The first screen: the product's name on the page's own colours and display face.
export function App() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-canvas">
      <h1 className="font-serif-display text-5xl text-ink">Quorvane Docs</h1>
    </main>
  );
}
