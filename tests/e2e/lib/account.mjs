// The program under test beside its own account service fake, for the files whose cases sign
// in through the page: started signed out on its home page, and ended signed out, since the
// refresh token lives in the user's keyring, which outlives the run. Files that start the
// program more than once take the fake, the display and the driver alone.
import { invoke } from "./bridge.mjs";
import { startFake } from "./fake.mjs";
import { until } from "./page.mjs";
import { appEnv, startDriver, startXvfb } from "./processes.mjs";
import { endRun, program } from "./run.mjs";
import { Session } from "./webdriver.mjs";

// The fake with `users`, a display and a driver whose program uses the fake: answers
// {fake, env, driver}.
export async function startFakeAndDriver(home, users) {
  const fake = await startFake({ users });
  const env = { ...appEnv(home, await startXvfb()), QUORVANE_API_URL: fake.url };
  const driver = await startDriver(env);
  return { fake, env, driver };
}

// Answers {fake, env, session} once the home page shows.
export async function startWithFake(home, users) {
  const { fake, env, driver } = await startFakeAndDriver(home, users);
  const session = await Session.start(driver.url, program);
  await until("the home page", () =>
    session.execute('return !!document.querySelector("input[type=search]")'),
  );
  return { fake, env, session };
}

export async function endWithFake(session, home) {
  if (session) {
    await invoke(session, "auth_logout").catch(() => {});
    await session.end();
  }
  endRun(home);
}
