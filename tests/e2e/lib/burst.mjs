// A burst of local API calls (each creating a document) fired at once from page script, as a page in a hurry would, and
// what the window does meanwhile: the calls go through the page's own message handler with ids
// of their own, every answer is counted by id, a page-side timer records the longest gap between
// its ticks once the posting loop (the page's own long task) is done, and WebDriver script calls sent during the burst are timed from here.
import { readFileSync } from "node:fs";

const START = `
  const [count] = arguments;
  const page = window.__qv;
  const burst = {count, answers: {}, twice: 0, rejected: 0, answered: 0, longestGapMs: 0,
                 started: performance.now(), lastAnswerMs: null};
  window.__qvBurst = burst;
  let last = null;  // set once the posting (the page's own long task) is done
  const tick = () => {
    const now = performance.now();
    if (last !== null) burst.longestGapMs = Math.max(burst.longestGapMs, now - last);
    last = now;
    if (burst.lastAnswerMs === null) setTimeout(tick, 4);
  };
  setTimeout(tick, 4);
  window.__qv = {
    deliver(kind, id, payload) {
      if (typeof id !== 'string' || !id.startsWith('burst-')) return page.deliver(kind, id, payload);
      if (burst.answers[id]) burst.twice++;
      burst.answers[id] = kind;
      if (kind !== 'resolve') burst.rejected++;
      if (++burst.answered === count) {
        burst.lastAnswerMs = performance.now() - burst.started;
        window.__qv = page;
      }
    },
  };
  const handler = window.webkit.messageHandlers.qv;
  for (let i = 0; i < count; i++) {
    handler.postMessage(JSON.stringify({id: 'burst-' + i, cmd: 'local_api',
        args: {method: 'POST', path: 'documents', body: {title: 'Burst ' + i}},
        key: window.__qvKey}));
  }
  last = performance.now();
  return last - burst.started;`;

const STATE = `
  const b = window.__qvBurst;
  return {answered: b.answered, distinct: Object.keys(b.answers).length, twice: b.twice,
          rejected: b.rejected, lastAnswerMs: b.lastAnswerMs, longestGapMs: b.longestGapMs};`;

function threads(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^Threads:\s+(\d+)/m)[1]);
  } catch {
    return 0;
  }
}

// Fires `count` calls and probes until every one is answered (or `limitMs` passes). Resolves
// with the page's counts, the longest WebDriver round trip during the burst and, when `pid` is
// given, the program's peak thread count.
export async function runBurst(session, count, { pid = null, limitMs = 180_000 } = {}) {
  let peakThreads = pid ? threads(pid) : 0;
  const sampler = pid
    ? setInterval(() => (peakThreads = Math.max(peakThreads, threads(pid))), 5)
    : null;
  const postingMs = await session.execute(START, count);
  const probesMs = [];
  const deadline = Date.now() + limitMs;
  let state;
  try {
    for (;;) {
      const sent = performance.now();
      state = await session.execute(STATE);
      probesMs.push(performance.now() - sent);
      if (state.lastAnswerMs !== null || Date.now() > deadline) break;
      await new Promise((r) => setTimeout(r, 20));
    }
  } finally {
    if (sampler) clearInterval(sampler);
  }
  return {
    ...state,
    postingMs,
    longestProbeMs: Math.max(...probesMs),
    probes: probesMs.length,
    peakThreads,
  };
}
