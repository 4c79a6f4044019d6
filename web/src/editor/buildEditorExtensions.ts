// The editor kit: every extension an open document's editor is made of, in order, with the
// options the page sets. What the content JSON may hold follows from this list.
import type { AnyExtension } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import Collaboration from "@tiptap/extension-collaboration";
import CollaborationCaret from "@tiptap/extension-collaboration-caret";
import { TextStyle } from "@tiptap/extension-text-style";
import TextAlign from "@tiptap/extension-text-align";
import { TaskList } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import Subscript from "@tiptap/extension-subscript";
import Superscript from "@tiptap/extension-superscript";
import { CharacterCount, Focus, Placeholder } from "@tiptap/extensions";
import type { Awareness } from "y-protocols/awareness";
import type * as Y from "yjs";
import { attributeGuard } from "./attributeGuard";
import { depthGuard } from "./depthGuard";
import { repairOnInvalidContent, sharedRepair } from "./sharedRepair";
import { caretElement } from "./caretLabel";
import { HEADING_LEVELS, LINK_REL, LINK_TARGET, TEXT_ALIGNMENTS } from "./attributeRules";
import { commentHighlight } from "./commentHighlight";
import { pauseGroupedUndoFor } from "./pauseGroupedUndo";
import {
  GuardedCodeBlock,
  GuardedHeading,
  GuardedImage,
  GuardedLink,
  GuardedOrderedList,
  GuardedTableCell,
  GuardedTableHeader,
  GuardedTaskItem,
  ListedColor,
  ListedFontFamily,
  ListedFontSize,
  ListedHighlight,
} from "./guardedExtensions";
import { safeLinkHref } from "./safeAddresses";
import { searchHighlight } from "./searchHighlight";
import { slashCommand } from "./slashCommand";

/** The name and caret colour this page publishes to the others under the awareness field `user`. */
export interface CollaborationUser {
  name: string;
  color: string;
}

export interface CollaborationOptions {
  ydoc: Y.Doc;
  provider: { awareness: Awareness };
  user: CollaborationUser;
}

export interface CommentOptions {
  ydoc: Y.Doc;
  onActivate: (id: string | null) => void;
}

/**
 * The parts of the kit that only an open document needs; `false` leaves a part out. Without
 * collaboration the editor keeps its own undo history, so the same schema serves the export, the
 * version preview and the assistant's edits on a plain document.
 */
export interface EditorKitOptions {
  collaboration: CollaborationOptions | false;
  comments: CommentOptions | false;
  placeholder: string | false;
  slash?: boolean;
  search?: boolean;
}

/** The shared document's field that holds the content. */
const SHARED_FIELD = "default";

export function buildEditorExtensions(options: EditorKitOptions): AnyExtension[] {
  const { collaboration, comments, placeholder, slash = true, search = true } = options;
  const fragment = collaboration ? collaboration.ydoc.getXmlFragment(SHARED_FIELD) : null;
  const parts: (AnyExtension | false)[] = [
    // Undo and redo come from the collaboration binding when there is one. The kit's link,
    // heading, ordered list and code block are replaced by the ones below, the same extensions
    // with their attributes checked.
    StarterKit.configure({
      undoRedo: collaboration ? false : undefined,
      heading: false,
      orderedList: false,
      codeBlock: false,
      link: false,
    }),
    attributeGuard,
    depthGuard,
    GuardedHeading.configure({ levels: [...HEADING_LEVELS] }),
    GuardedOrderedList,
    GuardedCodeBlock,
    GuardedLink.configure({
      openOnClick: false,
      autolink: true,
      defaultProtocol: "https",
      // http, https and mailto are the only addresses allowed (safeLinkHref). All three are
      // schemes the link finder knows already; registering them again only makes every later
      // editor warn that the finder was set up before.
      isAllowedUri: (url) => safeLinkHref(url) !== null,
      HTMLAttributes: { rel: LINK_REL, target: LINK_TARGET },
    }),
    fragment !== null && sharedRepair.configure({ fragment }),
    collaboration &&
      fragment !== null &&
      Collaboration.configure({
        fragment,
        // Content the binding cannot draw is repaired, never deleted from the shared state. (The
        // editor's own content check instead stops taking the shared document's changes at the
        // first such content, for good.)
        ySyncOptions: { onInvalidContent: repairOnInvalidContent(fragment) },
        yUndoOptions: { undoManager: pauseGroupedUndoFor(collaboration.ydoc, SHARED_FIELD) },
      }),
    collaboration &&
      CollaborationCaret.configure({
        provider: collaboration.provider,
        user: collaboration.user,
        render: caretElement,
      }),
    TextStyle,
    ListedColor,
    ListedFontFamily,
    ListedFontSize,
    ListedHighlight.configure({ multicolor: true }),
    TextAlign.configure({
      types: ["heading", "paragraph"],
      alignments: [...TEXT_ALIGNMENTS],
      defaultAlignment: null,
    }),
    TaskList,
    GuardedTaskItem.configure({ nested: true }),
    TableKit.configure({ table: { resizable: true }, tableCell: false, tableHeader: false }),
    GuardedTableCell,
    GuardedTableHeader,
    GuardedImage.configure({ inline: false, allowBase64: false }),
    Subscript,
    Superscript,
    placeholder !== false && Placeholder.configure({ placeholder }),
    CharacterCount.configure({ limit: null }),
    Focus.configure({ className: "has-focus", mode: "shallowest" }),
    slash && slashCommand,
    comments &&
      commentHighlight.configure({ ydoc: comments.ydoc, onActivate: comments.onActivate }),
    search && searchHighlight,
  ];
  return parts.filter((part): part is AnyExtension => part !== false);
}
