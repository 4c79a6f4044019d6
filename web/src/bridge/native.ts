// The page's one door to the native program: calls go out as JSON text through the window's
// `qv` message handler, and answers and channel events come back through `window.__qv.deliver`.
// Every other module reaches native code through the wrappers in commands.ts, never through here.
// Runs on the page's single script thread.

type Delivery = "resolve" | "reject" | "event";

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

interface NativeWindow {
  webkit?: { messageHandlers?: { qv?: { postMessage(text: string): void } } };
  __qv?: { deliver(kind: Delivery, id: unknown, payload: unknown): void };
  // Set by the shell in the top-level page only; the shell hears no message without it.
  __qvKey?: string;
}

const pendingCalls = new Map<number, PendingCall>();
const openChannels = new Map<number, Channel<never>>();
let lastCallId = 0;
let lastChannelId = 0;

/** Carries the events of one native call to the page, in the order the native side sent them. */
export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};

  constructor() {
    this.id = ++lastChannelId;
    openChannels.set(this.id, this as Channel<never>);
  }

  /** Stops delivering; events that still arrive for this channel are dropped. */
  close(): void {
    openChannels.delete(this.id);
  }

  // How the channel travels inside a call's argument object.
  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

function deliver(kind: Delivery, id: unknown, payload: unknown): void {
  if (typeof id !== "number") return;
  if (kind === "event") {
    openChannels.get(id)?.onmessage(payload as never);
    return;
  }
  const call = pendingCalls.get(id);
  if (!call) return;
  pendingCalls.delete(id);
  if (kind === "resolve") call.resolve(payload);
  else call.reject(payload);
}

function nativeWindow(): NativeWindow {
  return window as unknown as NativeWindow;
}

nativeWindow().__qv = { deliver };

/**
 * Calls the native command `cmd` with one argument object. Resolves with the command's result
 * and rejects with its error value unchanged (a text for the program's own commands).
 */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const win = nativeWindow();
  const handler = win.webkit?.messageHandlers?.qv;
  if (!handler) return Promise.reject(new Error("The native bridge is not available"));
  const id = ++lastCallId;
  return new Promise<T>((resolve, reject) => {
    pendingCalls.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      handler.postMessage(JSON.stringify({ id, cmd, args, key: win.__qvKey }));
    } catch (error) {
      pendingCalls.delete(id);
      reject(error);
    }
  });
}
