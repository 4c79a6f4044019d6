// Typing as the desktop's keyboard does, through the X server (qv-e2e-user-input): each key
// reaches the window with the time it was pressed, whatever the page is busy with. The driver's
// own key actions are sent one at a time once the page has handled the one before, so they
// cannot show a page that falls behind the typist.
import path from "node:path";

import { run } from "./processes.mjs";
import { program } from "./run.mjs";

const userInput =
  process.env.QV_USER_INPUT ?? path.join(path.dirname(program), "qv-e2e-user-input");

// The program's shown window (GTK's hidden 10 × 10 leader window left out).
async function programWindow(env) {
  const tree = await run("xwininfo", ["-root", "-tree"], env);
  const shown = [
    ...tree.matchAll(/^\s*(0x[0-9a-f]+) "[^"]*": \("ai\.quorvane\.docs"[^)]*\)\s+(\d+)x/gm),
  ].filter((m) => Number(m[2]) > 10);
  return shown[0]?.[1];
}

// The key names qv-e2e-user-input takes for a character: letters, digits, a blank, a full stop, a
// new line (Enter), capitals with shift.
function keyName(char) {
  if (char === " ") return "space";
  if (char === ".") return "period";
  if (char === "\n") return "Return";
  if (/^[A-Z]$/.test(char)) return `shift+${char.toLowerCase()}`;
  if (/^[a-z0-9]$/.test(char)) return char;
  throw new Error(`no key for ${JSON.stringify(char)}`);
}

/** Types `text` into the focused element of the program's window, then `chords` as given
 * ("ctrl+z"), then `then`, in one go at the keyboard's pace. */
export async function typeOnKeyboard(env, { text = "", chords = [], then = "" } = {}) {
  const window = await programWindow(env);
  const keys = (typed) => [...typed].map(keyName);
  await run(userInput, [window, ...keys(text), ...chords, ...keys(then)], env);
}
