// When a started program's memory is read: once its page has loaded what it loads after the
// first paint, and its processes have stopped growing.

/** Page script for executeAsync: answers once the program's deferred script has loaded, at once
 * on a page that has none (the floors). */
export const DEFERRED_LOADED = `
  const done = arguments[0];
  const look = () => {
    if (!document.querySelector('script[src*="/assets/index-"]') ||
        performance.getEntriesByName('qv:deferred-loaded').length) done(true);
    else setTimeout(look, 50);
  };
  look();`;

// Sampled every SAMPLE_MS, memory is taken once the last SETTLED_SAMPLES readings have grown by
// less than SETTLED_GROWTH_MIB altogether; after SETTLE_LIMIT_MS the last reading is taken.
const SAMPLE_MS = 250;
const SETTLED_SAMPLES = 8;
const SETTLED_GROWTH_MIB = 1;
const SETTLE_LIMIT_MS = 20000;

/** Reads `total(pid)` (MiB) until it settles: the last reading, `detail(pid)` taken with it, and
 * how long settling took (NaN when it did not settle within the limit). */
export async function settledMemory(pid, total, detail = () => undefined) {
  const readings = [];
  const start = Date.now();
  for (;;) {
    readings.push(total(pid));
    const seen = detail(pid);
    const last = readings.slice(-SETTLED_SAMPLES);
    const settled =
      last.length === SETTLED_SAMPLES && last.at(-1) - Math.min(...last) < SETTLED_GROWTH_MIB;
    if (settled || Date.now() - start > SETTLE_LIMIT_MS) {
      return {
        memory: readings.at(-1),
        detail: seen,
        settledMs: settled ? Date.now() - start : NaN,
      };
    }
    await new Promise((r) => setTimeout(r, SAMPLE_MS));
  }
}
