import { describe, expect, it } from "vitest";
import { MARGIN, panelPlace } from "./panelPlace";

const view = { width: 1320, height: 860 };
const at = (top: number, left: number, size = 32) => ({
  top,
  bottom: top + size,
  left,
  right: left + size,
});

describe("panelPlace", () => {
  it.each([
    // what, trigger, panel height, align, side, left, edge, max height
    ["fits below", at(100, 200), 200, "left", "below", 200, 136, 602],
    ["right-aligned below", at(100, 600), 200, "right", "below", 412, 136, 602],
    ["lowest row: opens above", at(780, 200), 230, "left", "above", 200, 776, 602],
    [
      "too tall either side: the larger room, scrolling",
      at(400, 200),
      2000,
      "left",
      "below",
      200,
      436,
      416,
    ],
    [
      "past the right edge: shifted left",
      at(100, 1300, 16),
      200,
      "left",
      "below",
      1320 - 220 - MARGIN,
      120,
      602,
    ],
    ["past the left edge: shifted right", at(100, 4), 200, "right", "below", MARGIN, 136, 602],
  ] as const)("%s", (_what, trigger, height, align, side, left, edge, maxHeight) => {
    expect(panelPlace(trigger, 220, height, align, view)).toEqual({ side, left, edge, maxHeight });
  });

  it("a panel as wide as the window keeps to the left margin", () => {
    expect(panelPlace(at(100, 300), 1400, 100, "left", view).left).toBe(MARGIN);
  });
});
