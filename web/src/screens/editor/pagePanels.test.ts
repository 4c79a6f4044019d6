import { describe, expect, it } from "vitest";
import { initialPanels, panelsReducer, type PanelAction, type PanelState } from "./pagePanels";

const anchor = { from: { type: null, tname: null, item: null, assoc: 0 }, to: null } as never;

function run(...actions: PanelAction[]): PanelState {
  return actions.reduce(panelsReducer, initialPanels(false));
}

describe("the page's panels", () => {
  it.each<[string, PanelAction[], Partial<PanelState>]>([
    [
      "one side panel replaces the other",
      [
        { type: "openSide", panel: "comments" },
        { type: "openSide", panel: "assistant" },
      ],
      { side: "assistant" },
    ],
    [
      "toggling the open side panel closes it",
      [
        { type: "openSide", panel: "comments" },
        { type: "toggleSide", panel: "comments" },
      ],
      { side: null },
    ],
    [
      "toggling another side panel switches to it",
      [
        { type: "openSide", panel: "comments" },
        { type: "toggleSide", panel: "assistant" },
      ],
      { side: "assistant" },
    ],
    [
      "one overlay replaces the other",
      [
        { type: "openOverlay", overlay: "history" },
        { type: "openOverlay", overlay: "share" },
      ],
      { overlay: "share" },
    ],
    [
      "an overlay leaves the side panel open",
      [
        { type: "openSide", panel: "comments" },
        { type: "openOverlay", overlay: "wordcount" },
        { type: "closeOverlay" },
      ],
      { side: "comments", overlay: null },
    ],
    [
      "activating a thread opens the comments",
      [
        { type: "openSide", panel: "assistant" },
        { type: "activateComment", id: "c1" },
      ],
      { side: "comments", activeCommentId: "c1" },
    ],
    [
      "activating no thread leaves the panels as they are",
      [
        { type: "activateComment", id: "c1" },
        { type: "closeSide" },
        { type: "activateComment", id: null },
      ],
      { side: null, activeCommentId: null },
    ],
    [
      "a new comment drops the current thread",
      [
        { type: "activateComment", id: "c1" },
        { type: "startComment", draft: { quote: "q", anchor } },
      ],
      { side: "comments", activeCommentId: null, commentDraft: { quote: "q", anchor } },
    ],
  ])("%s", (_, actions, expected) => {
    expect(run(...actions)).toMatchObject(expected);
  });

  it("starts with the outline shown and the stored layout", () => {
    expect(initialPanels(true)).toMatchObject({
      outline: true,
      pageless: true,
      side: null,
      overlay: null,
      focusMode: false,
    });
  });
});
