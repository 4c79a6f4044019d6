// Acting on the page as a user does, through the driver: waiting for what a script sees,
// clicking with the real pointer, typing into fields.
import { until } from "./waiting.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// A button by its text or its accessible label, as an XPath.
export const button = (label) =>
  `//button[normalize-space()=${JSON.stringify(label)} or @aria-label=${JSON.stringify(label)}]`;

// `session` is read at each call, so the helpers may be made before the program has started.
export function driving(session) {
  async function element(xpath) {
    const found = await session().command("POST", "/element", { using: "xpath", value: xpath });
    return found[ELEMENT];
  }
  // The element, scrolled into view as a user would first: the driver scrolls only the page
  // itself, not a dialog's body that scrolls inside it.
  async function inView(xpath) {
    const id = await element(xpath);
    await session().execute(`arguments[0].scrollIntoView({block: 'nearest', inline: 'nearest'})`, {
      [ELEMENT]: id,
    });
    return id;
  }
  return {
    element,
    // Polls a page script until it answers something truthy; fails naming `what` at the deadline.
    shows: (what, script, ...args) => until(what, () => session().execute(script, ...args)),
    // A real pointer click on the element the XPath names.
    async clickOn(xpath) {
      const id = await inView(xpath);
      await session().command("POST", `/element/${id}/click`, {});
    },
    async typeInto(xpath, text) {
      const id = await inView(xpath);
      await session().command("POST", `/element/${id}/clear`, {});
      await session().command("POST", `/element/${id}/value`, { text });
    },
  };
}
