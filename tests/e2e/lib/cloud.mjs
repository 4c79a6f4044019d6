// Signing the program in to the account service fake, as a case that is about something else
// needs it: through the bridge, then the page loaded again so that it starts signed in. Every
// start signs in afresh: the key store's entry is the machine user's, and other runs on the same
// machine may write it meanwhile.
import assert from "node:assert/strict";

import { invoke } from "./bridge.mjs";
import { reloadPage } from "./page.mjs";

export async function signIn(session, { email, password }) {
  const answer = await invoke(session, "auth_login", { email, password });
  assert.equal(answer.kind, "resolve");
  await reloadPage(session, "the page after signing in");
}

// An account document call through the bridge; fails unless the command resolved. Answers the
// response ({status, data}).
export async function cloudApi(session, method, apiPath, body = null) {
  const answer = await invoke(session, "cloud_api", {
    method,
    path: `/api/docs-hub/${apiPath}`,
    body,
  });
  assert.equal(answer.kind, "resolve", JSON.stringify(answer.payload));
  return typeof answer.payload === "string" ? JSON.parse(answer.payload) : answer.payload;
}
