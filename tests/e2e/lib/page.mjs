// What the end-to-end cases and the window benchmarks do with the page and the screen: wait for
// a condition, start the program on its first screen, read the windows' titles, take a
// screenshot once the page has drawn itself.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { run } from "./processes.mjs";
import { until } from "./waiting.mjs";
import { Session } from "./webdriver.mjs";

// The wait lives beside the lower helpers that use it too; the cases take it from here.
export { until };

// Loads the page again and waits for the new one to draw its first screen; `meanwhile` runs
// between the reload and that wait (what a case checks while the old page goes).
export async function reloadPage(session, label, meanwhile = async () => {}) {
  const started = await session.execute("return performance.timeOrigin");
  await session.execute("setTimeout(() => location.reload(), 0)");
  await meanwhile();
  await until(label, async () => {
    try {
      return await session.execute(
        'return performance.timeOrigin !== arguments[0] && !!document.querySelector("main")',
        started,
      );
    } catch (error) {
      // Asked just as the old page unloads: the driver answers for a frame that is going.
      if (/unload|no such frame/i.test(error.message)) return false;
      throw error;
    }
  });
}

// The program started through the driver, once the router has drawn a screen. Should the screen
// not come, the session ends here: the caller never got it to end.
export async function startPage(driver, program) {
  const session = await Session.start(driver.url, program);
  try {
    await until("the first screen", () =>
      session.execute('return !!document.querySelector("main")'),
    );
  } catch (error) {
    await session.end();
    throw error;
  }
  return session;
}

export async function windowTitles(env) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  return [...tree.matchAll(/^\s*0x[0-9a-f]+ "([^"]*)"/gm)].map((m) => m[1]);
}

// The whole screen into `file`, once the page has loaded its fonts and drawn two frames since.
// With `dark`, the same screen in the dark theme follows as "NAME-dark.png": the root takes the
// class and colour scheme the theme provider gives it in the dark, and its own back afterwards.
export async function screenshot(session, env, file, { dark = false } = {}) {
  await picture(session, env, file);
  if (!dark) return;
  const own = await session.execute(`
    const root = document.documentElement;
    const own = {dark: root.classList.contains('dark'), scheme: root.style.colorScheme};
    root.classList.add('dark');
    root.style.colorScheme = 'dark';
    return own;`);
  try {
    // Only a picture waits on this: the screen can trail a restyle of the whole page.
    await new Promise((r) => setTimeout(r, 1000));
    await picture(session, env, file.replace(/\.png$/, "-dark.png"));
  } finally {
    await session.execute(
      `
      const root = document.documentElement;
      root.classList.toggle('dark', arguments[0].dark);
      root.style.colorScheme = arguments[0].scheme;`,
      own,
    );
  }
}

async function picture(session, env, file) {
  await session.executeAsync(`
    const done = arguments[0];
    const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
    const ready = () => document.fonts.ready.then(frames);
    if (document.readyState === 'complete') ready();
    else addEventListener('load', ready, {once: true});`);
  mkdirSync(path.dirname(file), { recursive: true });
  // Under load the X server can show the window's frame a while after the page drew it: a picture
  // of a few flat colours is the window before it was painted, so it is taken again.
  for (let attempt = 0; ; attempt++) {
    await run("import", ["-window", "root", file], env);
    const colours = Number(await run("convert", [file, "-format", "%k", "info:"], env));
    if (colours >= 8 || attempt === 20) return;
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The smallest window and the first one, as [width, height]: every screen is looked at in both.
export const PICTURE_SIZES = [
  [960, 620],
  [1320, 860],
];

// `NAME-WIDTH.png` (and its "-dark" twin) at each of PICTURE_SIZES, once the page has taken the
// size; the window gets its own size back afterwards.
export async function picturesAtBothSizes(session, env, folder, name) {
  const rect = await session.rect();
  try {
    for (const [width, height] of PICTURE_SIZES) {
      await session.setRect({ ...rect, width, height });
      await until("the size", async () => (await session.execute("return innerWidth")) === width);
      await screenshot(session, env, path.join(folder, `${name}-${width}.png`), { dark: true });
    }
  } finally {
    await session.setRect(rect);
  }
}

// The colour of the screen at a point of a picture, as [r, g, b].
export async function pixelAt(env, file, [x, y]) {
  const p = `p{${Math.round(x)},${Math.round(y)}}`;
  const text = await run(
    "convert",
    [file, "-format", `%[fx:int(255*${p}.r)],%[fx:int(255*${p}.g)],%[fx:int(255*${p}.b)]`, "info:"],
    env,
  );
  return text.trim().split(",").map(Number);
}
