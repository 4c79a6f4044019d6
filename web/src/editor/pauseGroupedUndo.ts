// The open document's undo history, one step per burst of writing. A burst ends where the writer
// paused: two changes are one step when the input events that caused them came less than
// `PAUSE_MS` apart, by the times those events carry (when the key went down), not by when the
// editor got round to them. On a busy machine the editor can take longer over one key than the
// pause itself, and a timer read while handling the change would split a word that was typed in
// one go.
import * as Y from "yjs";
import { defaultDeleteFilter, defaultProtectedNodes, ySyncPluginKey } from "@tiptap/y-tiptap";

/** The shortest pause between two changes that makes them two undo steps. */
export const PAUSE_MS = 500;

// What a user does to change the document: keys (typing, an input method, shortcuts) and presses
// of the mouse (toolbar buttons, menu items, a drop, a spelling fix). These carry the time the
// desktop gave the key or the button; events the engine makes while handling them (such as
// "beforeinput") carry the time they were made, which is how late the editor got to them.
const INPUT_EVENTS = ["keydown", "mousedown"] as const;

// The time of the latest input event received by a target (the page's document), as the events
// carry it: only the gaps between them are read. One listener for each target: every open
// document reads the same user.
interface InputClock {
  latest: number;
}
const clocks = new WeakMap<EventTarget, InputClock>();

function inputClock(target: EventTarget): InputClock {
  const clock = clocks.get(target);
  if (clock) return clock;
  const made: InputClock = { latest: Number.NEGATIVE_INFINITY };
  const note = (event: Event) => {
    made.latest = Math.max(made.latest, event.timeStamp);
  };
  for (const type of INPUT_EVENTS) {
    target.addEventListener(type, note, { capture: true, passive: true });
  }
  clocks.set(target, made);
  return made;
}

/**
 * An undo manager over `fragment` for the collaboration binding, as the binding would make it
 * (its own changes tracked, paragraphs kept, changes marked out of history left out), whose
 * steps end at the writer's pauses.
 */
export class PauseGroupedUndoManager extends Y.UndoManager {
  // The input time of the last change taken into history.
  private lastAt = Number.NEGATIVE_INFINITY;
  private usedInput = Number.NEGATIVE_INFINITY;
  private readonly input: InputClock;

  constructor(fragment: Y.XmlFragment, inputTarget: EventTarget = document) {
    super(fragment, {
      trackedOrigins: new Set([ySyncPluginKey]),
      deleteFilter: (item) => defaultDeleteFilter(item, defaultProtectedNodes),
      captureTransaction: (transaction) => transaction.meta.get("addToHistory") !== false,
      // Steps are ended here, by `stopCapturing`, and never by the manager's own clock.
      captureTimeout: Number.POSITIVE_INFINITY,
    });
    this.input = inputClock(inputTarget);
    // The pause is judged before the manager files the change. Its handler is also what the
    // collaboration binding detaches and attaches again around a view's life, so it is replaced
    // rather than joined by a second one.
    const capture = this.afterTransactionHandler;
    this.doc.off("afterTransaction", capture);
    this.afterTransactionHandler = (transaction) => {
      this.endStepAtPause(transaction);
      capture(transaction);
    };
    this.doc.on("afterTransaction", this.afterTransactionHandler);
  }

  private endStepAtPause(transaction: Y.Transaction) {
    if (this.undoing || this.redoing || !this.trackedOrigins.has(transaction.origin)) return;
    if (!this.captureTransaction(transaction)) return;
    // The scope may hold a whole document, which is never one of the changed types: the map is
    // asked about any key.
    const changed: ReadonlyMap<unknown, unknown> = transaction.changedParentTypes;
    if (!this.scope.some((type) => changed.has(type))) return;
    // A change with no new input event behind it is the editor's own follow-up to the last one
    // (or a command that ends its step itself, as the assistant's edits do): it joins that step
    // however long after it comes.
    const latest = this.input.latest;
    const at = latest > this.usedInput ? latest : this.lastAt;
    this.usedInput = latest;
    if (!(at - this.lastAt < PAUSE_MS)) this.stopCapturing();
    this.lastAt = at;
  }
}

// One manager for each document, however often the editor's kit is built for it: a second one
// would file every change twice. The collaboration binding detaches it when its editor goes and
// attaches it again to the next editor of the same document.
const managers = new WeakMap<Y.Doc, PauseGroupedUndoManager>();

/** The undo manager of the document's field `field`, made on first use. */
export function pauseGroupedUndoFor(ydoc: Y.Doc, field: string): PauseGroupedUndoManager {
  let manager = managers.get(ydoc);
  if (!manager) {
    manager = new PauseGroupedUndoManager(ydoc.getXmlFragment(field));
    managers.set(ydoc, manager);
  }
  return manager;
}
