import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import { PAUSE_MS, PauseGroupedUndoManager } from "./pauseGroupedUndo";

// A key pressed at `at` (on the page's clock), as the event that reaches the page says.
function keyAt(target: EventTarget, at: number) {
  const event = new Event("keydown");
  Object.defineProperty(event, "timeStamp", { value: at });
  target.dispatchEvent(event);
}

function typing() {
  const ydoc = new Y.Doc();
  const fragment = ydoc.getXmlFragment("default");
  const text = new Y.XmlText();
  fragment.insert(0, [text]);
  const input = new EventTarget();
  const manager = new PauseGroupedUndoManager(fragment, input);
  // Each key as the editor's binding writes it, after the key's event reached the page.
  const type = (char: string, at: number) => {
    keyAt(input, at);
    ydoc.transact(() => text.insert(text.length, char), ySyncPluginKey);
  };
  return { manager, text, type };
}

describe("PauseGroupedUndoManager", () => {
  it("keeps keys typed closer than the pause in one step, however late the editor takes them", async () => {
    // The editor is done with the first key longer than the pause after it went down (a busy
    // machine), and the next keys, pressed 60 ms apart, waited for it: what counts is when they
    // were pressed. (The wait stands for the editor's work; the keys' times are given.)
    const { manager, text, type } = typing();
    const start = performance.now();
    type("H", start);
    await new Promise((resolve) => setTimeout(resolve, PAUSE_MS + 100));
    [..."ello world"].forEach((char, i) => type(char, start + (i + 1) * 60));
    expect(text.toString()).toBe("Hello world");
    manager.undo();
    expect(text.toString()).toBe("");
  });

  it("makes a pause of the writer's own a new step", () => {
    const { manager, text, type } = typing();
    const start = performance.now();
    [..."Hello"].forEach((char, i) => type(char, start + i * 60));
    // A pause a little over the shortest one: added to a clock's reading, exactly PAUSE_MS can
    // come out a hair under it.
    [..." world"].forEach((char, i) => type(char, start + 240 + PAUSE_MS + 50 + i * 60));
    manager.undo();
    expect(text.toString()).toBe("Hello");
    manager.undo();
    expect(text.toString()).toBe("");
  });

  it("leaves changes made elsewhere out of the history", () => {
    const { manager, text, type } = typing();
    type("a", performance.now());
    text.doc?.transact(() => text.insert(1, "b"), "remote");
    manager.undo();
    expect(text.toString()).toBe("b");
  });
});
