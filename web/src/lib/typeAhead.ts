// Keys typed while a new document is on its way. Between the request to create it and the moment
// its editor takes the keyboard, the keys reach no field (the home page is leaving, the editor is
// not there yet) and would be lost: someone who presses Ctrl+N and types at once loses the first
// letters. They are held here, in order, and handed to the editor of that document when it opens.
//
// One hold at a time for the window; a new one replaces the one before. A hold that no editor
// takes ends by itself after TYPE_AHEAD_LIMIT_MS, so that keys are never held back for long.

/** The longest a hold waits for its document's editor. */
export const TYPE_AHEAD_LIMIT_MS = 30_000;

/** A hold of typed keys, as its starter sees it. */
export interface TypeAhead {
  /** The document the keys are for, once it is known. */
  forDocument(documentId: string): void;
  /** Ends the hold (the document could not be made): the keys go on to the page as before. */
  cancel(): void;
}

interface Hold {
  /** The keys held so far, as the text they type: "\n" for Enter. */
  text: string;
  documentId: string | null;
  timer: ReturnType<typeof setTimeout>;
  target: EventTarget;
  listener: (event: Event) => void;
}

let current: Hold | null = null;

function endHold(hold: Hold): void {
  clearTimeout(hold.timer);
  hold.target.removeEventListener("keydown", hold.listener, true);
  if (current === hold) current = null;
}

function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.closest("input, textarea, select, [contenteditable='true']") !== null;
}

/** What a key does to the held text: a character to add, Enter, Backspace, or nothing held. */
export function heldKey(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "isComposing">,
): string | "Backspace" | null {
  if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key === "Enter") return "\n";
  if (event.key === "Backspace") return "Backspace";
  // One character (a letter, a blank, a sign; an emoji is one character of two code units).
  return [...event.key].length === 1 ? event.key : null;
}

/**
 * Starts holding the keys typed from now on that reach no field, until the editor of the new
 * document takes them (takeTypedAhead) or the hold ends.
 */
export function holdTypedKeys(target: EventTarget = window): TypeAhead {
  if (current) endHold(current);
  const hold: Hold = {
    text: "",
    documentId: null,
    timer: setTimeout(() => endHold(hold), TYPE_AHEAD_LIMIT_MS),
    target,
    listener: (event: Event) => {
      const key = event as KeyboardEvent;
      if (key.defaultPrevented || isEditableTarget(key.target)) return;
      const held = heldKey(key);
      if (held === null) return;
      key.preventDefault();
      if (held === "Backspace") {
        hold.text = [...hold.text].slice(0, -1).join("");
      } else {
        hold.text += held;
      }
    },
  };
  current = hold;
  target.addEventListener("keydown", hold.listener, true);
  return {
    forDocument: (documentId) => {
      hold.documentId = documentId;
    },
    cancel: () => endHold(hold),
  };
}

/**
 * The keys held for `documentId`, as text, ending the hold; null when no hold is for it (another
 * document's hold goes on).
 */
export function takeTypedAhead(documentId: string): string | null {
  const hold = current;
  if (!hold || hold.documentId !== documentId) return null;
  endHold(hold);
  return hold.text;
}
