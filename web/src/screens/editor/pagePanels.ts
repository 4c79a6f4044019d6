// What the open document shows around its page, as one state: the side panel, the layer over
// the page, the outline, focus mode, the find bar and the page layout. Every control changes it
// through `dispatch`, so two panels can never be open where one belongs.
import type { CommentAnchor } from "../../editor/commentHighlight";
import type { FindMode } from "./chrome/FindBar";

export type SidePanel = "comments" | "assistant";

/** The dialogs of the editor's menus. */
export type DialogKind = "wordcount" | "details" | "shortcuts";

/** What may lie over the whole page: the version history, the share dialog or a menu's dialog. */
export type Overlay = "history" | "share" | DialogKind;

export interface CommentDraft {
  quote: string;
  anchor: CommentAnchor;
}

export interface PanelState {
  side: SidePanel | null;
  overlay: Overlay | null;
  outline: boolean;
  focusMode: boolean;
  findMode: FindMode | null;
  pageless: boolean;
  /** The comment thread shown as current, from a click on its mark or a link. */
  activeCommentId: string | null;
  /** The selection a new comment is being written for. */
  commentDraft: CommentDraft | null;
  /** Threads neither resolved nor deleted, as the comment list last reported (the top bar's badge). */
  openCommentCount: number;
}

export type PanelAction =
  | { type: "openSide"; panel: SidePanel }
  | { type: "toggleSide"; panel: SidePanel }
  | { type: "closeSide" }
  | { type: "openOverlay"; overlay: Overlay }
  | { type: "closeOverlay" }
  | { type: "toggleOutline" }
  | { type: "setFocusMode"; on: boolean }
  | { type: "openFind"; mode: FindMode }
  | { type: "closeFind" }
  | { type: "setPageless"; on: boolean }
  | { type: "startComment"; draft: CommentDraft }
  | { type: "clearCommentDraft" }
  | { type: "setOpenCommentCount"; count: number }
  /** A thread made current; given one, the comments panel opens for it. */
  | { type: "activateComment"; id: string | null };

export function initialPanels(pageless: boolean): PanelState {
  return {
    side: null,
    overlay: null,
    outline: true,
    focusMode: false,
    findMode: null,
    pageless,
    activeCommentId: null,
    commentDraft: null,
    openCommentCount: 0,
  };
}

export function panelsReducer(state: PanelState, action: PanelAction): PanelState {
  switch (action.type) {
    case "openSide":
      return { ...state, side: action.panel };
    case "toggleSide":
      return { ...state, side: state.side === action.panel ? null : action.panel };
    case "closeSide":
      return { ...state, side: null };
    case "openOverlay":
      return { ...state, overlay: action.overlay };
    case "closeOverlay":
      return { ...state, overlay: null };
    case "toggleOutline":
      return { ...state, outline: !state.outline };
    case "setFocusMode":
      return { ...state, focusMode: action.on };
    case "openFind":
      return { ...state, findMode: action.mode };
    case "closeFind":
      return { ...state, findMode: null };
    case "setPageless":
      return { ...state, pageless: action.on };
    case "startComment":
      return { ...state, commentDraft: action.draft, activeCommentId: null, side: "comments" };
    case "clearCommentDraft":
      return { ...state, commentDraft: null };
    case "setOpenCommentCount":
      return { ...state, openCommentCount: action.count };
    case "activateComment":
      return action.id === null
        ? { ...state, activeCommentId: null }
        : { ...state, activeCommentId: action.id, side: "comments" };
  }
}
