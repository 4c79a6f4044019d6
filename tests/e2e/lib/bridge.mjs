// Calls native commands through the page's real bridge, as the page's own code does: a message
// {id, cmd, args, key} posted to the "qv" handler, the answer coming back through window.__qv.deliver.
// The test's calls use ids of their own and leave every other delivery to the page.
const SCRIPT = `
  const [cmd, args, done] = arguments;
  if (!window.__qvTest) {
    const page = window.__qv;
    const waiting = new Map();
    window.__qvTest = {waiting, next: 0};
    window.__qv = {
      deliver(kind, id, payload) {
        if (typeof id === 'string' && waiting.has(id)) {
          waiting.get(id)({kind, payload});
          waiting.delete(id);
        } else if (page && page.deliver) {
          page.deliver(kind, id, payload);
        }
      },
    };
  }
  const id = 'e2e-' + window.__qvTest.next++;
  window.__qvTest.waiting.set(id, done);
  window.webkit.messageHandlers.qv.postMessage(JSON.stringify({id, cmd, args, key: window.__qvKey}));
`;

// Resolves with {kind: "resolve" | "reject", payload}.
export function invoke(session, cmd, args = {}) {
  return session.executeAsync(SCRIPT, cmd, args);
}

// A local API call through the bridge; fails unless the command resolved. Answers the response
// ({status, data}).
export async function localApi(session, method, apiPath, body = null) {
  const answer = await invoke(session, "local_api", { method, path: apiPath, body });
  if (answer.kind !== "resolve") {
    throw new Error(`local_api ${method} ${apiPath}: ${JSON.stringify(answer.payload)}`);
  }
  return typeof answer.payload === "string" ? JSON.parse(answer.payload) : answer.payload;
}
