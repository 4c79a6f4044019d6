import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { heldKey, holdTypedKeys, takeTypedAhead, TYPE_AHEAD_LIMIT_MS } from "./typeAhead";

const press = (target: EventTarget, key: string, init: KeyboardEventInit = {}) => {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
};

const typeKeys = (keys: string[]) => keys.map((key) => press(document.body, key));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  takeTypedAhead("doc-1");
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("heldKey", () => {
  it.each<[string, KeyboardEventInit, string | null]>([
    ["a letter", { key: "L" }, "L"],
    ["a blank", { key: " " }, " "],
    ["an emoji of two code units", { key: "😀" }, "😀"],
    ["Enter", { key: "Enter" }, "\n"],
    ["Backspace", { key: "Backspace" }, "Backspace"],
    ["Ctrl+N", { key: "n", ctrlKey: true }, null],
    ["Alt+F", { key: "f", altKey: true }, null],
    ["Meta+K", { key: "k", metaKey: true }, null],
    ["an arrow", { key: "ArrowLeft" }, null],
    ["Shift alone", { key: "Shift" }, null],
    ["a key inside a composition", { key: "a", isComposing: true }, null],
  ])("%s", (_, init, expected) => {
    expect(heldKey(new KeyboardEvent("keydown", init))).toBe(expected);
  });
});

describe("holding typed keys for a new document", () => {
  it("holds the keys in order, with Enter and Backspace, for the document once it is known", () => {
    const hold = holdTypedKeys();
    const events = typeKeys(["L", "a", "x", "Backspace", "u", "Enter", "b"]);
    expect(events.every((event) => event.defaultPrevented)).toBe(true);
    expect(takeTypedAhead("doc-1")).toBeNull();
    hold.forDocument("doc-1");
    expect(takeTypedAhead("doc-2")).toBeNull();
    expect(takeTypedAhead("doc-1")).toBe("Lau\nb");
    // Taken once; later keys go on to the page.
    expect(press(document.body, "c").defaultPrevented).toBe(false);
    expect(takeTypedAhead("doc-1")).toBeNull();
  });

  it("leaves keys for a field and shortcuts to the page", () => {
    const hold = holdTypedKeys();
    const field = document.body.appendChild(document.createElement("input"));
    expect(press(field, "q").defaultPrevented).toBe(false);
    expect(press(document.body, "z", { ctrlKey: true }).defaultPrevented).toBe(false);
    press(document.body, "w");
    hold.forDocument("doc-1");
    expect(takeTypedAhead("doc-1")).toBe("w");
  });

  it.each<[string, (hold: ReturnType<typeof holdTypedKeys>) => void]>([
    ["cancelled", (hold) => hold.cancel()],
    ["left for longer than its limit", () => vi.advanceTimersByTime(TYPE_AHEAD_LIMIT_MS)],
  ])("ends when %s, and the keys go on to the page", (_, end) => {
    const hold = holdTypedKeys();
    press(document.body, "a");
    end(hold);
    hold.forDocument("doc-1");
    expect(press(document.body, "b").defaultPrevented).toBe(false);
    expect(takeTypedAhead("doc-1")).toBeNull();
  });

  it("a new hold replaces the one before", () => {
    const first = holdTypedKeys();
    press(document.body, "a");
    first.forDocument("doc-1");
    const second = holdTypedKeys();
    press(document.body, "b");
    second.forDocument("doc-2");
    expect(takeTypedAhead("doc-1")).toBeNull();
    expect(takeTypedAhead("doc-2")).toBe("b");
  });
});
