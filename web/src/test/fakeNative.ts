// Stands in for bridge/native.ts in tests (vi.mock("…/bridge/native", () => import(…))): calls
// are recorded and answered by per-command handlers, channels are plain objects to push into.

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export const calls: RecordedCall[] = [];
const handlers = new Map<string, FakeHandler>();

/** Answers `cmd` with what `handler` returns (or throws, for a rejection). */
export function answer(cmd: string, handler: FakeHandler): void {
  handlers.set(cmd, handler);
}

export function resetFakeNative(): void {
  calls.length = 0;
  handlers.clear();
}

export function callsOf(cmd: string): Record<string, unknown>[] {
  return calls.filter((call) => call.cmd === cmd).map((call) => call.args);
}

export class Channel<T> {
  closed = false;
  onmessage: (message: T) => void = () => {};
  close(): void {
    this.closed = true;
  }
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.push({ cmd, args });
  const handler = handlers.get(cmd);
  if (!handler) throw `no fake answer for ${cmd}`;
  return (await handler(args)) as T;
}
