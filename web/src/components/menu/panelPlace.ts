// Where a pop-up panel goes so that all of it stays inside the window: below its trigger when it
// fits there, above when it does not and there is more room above, and shifted sideways off an
// edge it would cross. A panel taller than either room gets the larger one and scrolls.

/** The least room kept between a panel and the window's edge. */
export const MARGIN = 8;
/** The gap between the trigger and the panel. */
export const GAP = 4;
/** The tallest a panel may be, as a share of the window's height. */
export const TALLEST = 0.7;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface PanelPlace {
  /** Which side of the trigger the panel opens on. */
  side: "below" | "above";
  /** The panel's left edge, in window coordinates. */
  left: number;
  /** The panel's top edge (below) or bottom edge (above), in window coordinates. */
  edge: number;
  maxHeight: number;
}

/**
 * The place of a panel `width` wide whose content is `height` tall, for a trigger at `trigger`
 * in a window `view` large, aligned to the trigger's left or right edge.
 */
export function panelPlace(
  trigger: Box,
  width: number,
  height: number,
  align: "left" | "right",
  view: { width: number; height: number },
): PanelPlace {
  const tallest = Math.floor(view.height * TALLEST);
  const below = view.height - trigger.bottom - GAP - MARGIN;
  const above = trigger.top - GAP - MARGIN;
  const needed = Math.min(height, tallest);
  const side = needed <= below || below >= above ? "below" : "above";
  const room = Math.max(0, side === "below" ? below : above);
  const aligned = align === "right" ? trigger.right - width : trigger.left;
  const rightmost = view.width - width - MARGIN;
  return {
    side,
    left: Math.max(MARGIN, Math.min(aligned, rightmost)),
    edge: side === "below" ? trigger.bottom + GAP : trigger.top - GAP,
    maxHeight: Math.min(tallest, room),
  };
}
