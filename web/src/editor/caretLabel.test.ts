import { expect, it } from "vitest";
import { caretElement } from "./caretLabel";

it.each([
  ["a name of 10,000 characters is cut, its colour kept", "n".repeat(10_000), "#db2777"],
  ["a colour that is not the page's own form draws none", "Ann", "red; position: fixed"],
  ["a name that is not a text draws an empty label", 42, "#db2777"],
])("%s", (_case, name, color) => {
  const caret = caretElement({ name, color });
  const label = caret.querySelector(".collaboration-carets__label") as HTMLElement;
  const shown = typeof name === "string" ? name : "";
  expect(label.textContent).toBe(shown.length > 40 ? `${shown.slice(0, 39)}…` : shown);
  expect(label.dir).toBe("auto");
  const expected = /^#[0-9a-f]{6}$/i.test(color) ? color : "transparent";
  expect([caret.style.borderColor, label.style.backgroundColor].map(normal)).toEqual([
    normal(expected),
    normal(expected),
  ]);
});

it("draws a name cleaned of controls and overrides, laid out in its own direction", () => {
  const label = caretElement({ name: "\u202e\u0007Dana\u009b\u200b Lee", color: "#db2777" })
    .firstElementChild as HTMLElement;
  expect(label.textContent).toBe("Dana Lee");
  expect(label.dir).toBe("auto");
});

/** A colour as the style sheet writes it back, to compare forms. */
function normal(color: string): string {
  const probe = document.createElement("span");
  probe.style.color = color;
  return probe.style.color;
}
