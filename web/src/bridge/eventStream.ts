// Reading the assistant's server-sent events from a response body: frames split at blank lines,
// each frame's data lines joined and read as one JSON event.

export type AssistantEventType = "text" | "tool_call" | "tool_result" | "done" | "error";

export interface AssistantEvent {
  type: AssistantEventType;
  [member: string]: unknown;
}

const EVENT_TYPES: ReadonlySet<string> = new Set([
  "text",
  "tool_call",
  "tool_result",
  "done",
  "error",
]);
const FRAME_END = /\r?\n\r?\n/;

/** The event one frame carries, or null for a frame without data or with anything but an event. */
export function parseEventFrame(frame: string): AssistantEvent | null {
  const data: string[] = [];
  for (const raw of frame.split("\n")) {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (!line.startsWith("data:")) continue;
    data.push(line.startsWith("data: ") ? line.slice(6) : line.slice(5));
  }
  if (data.length === 0) return null;
  let value: unknown;
  try {
    value = JSON.parse(data.join("\n"));
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const type = (value as { type?: unknown }).type;
  return typeof type === "string" && EVENT_TYPES.has(type) ? (value as AssistantEvent) : null;
}

/**
 * Reads the body to its end, handing each event to `onEvent` as soon as its frame is complete.
 * Rejects with the body's error (an abort among them); a response without a body gives nothing.
 */
export async function readEventStream(
  response: Response,
  onEvent: (event: AssistantEvent) => void,
): Promise<void> {
  if (!response.body) return;
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffer = "";
  const emitFrames = () => {
    for (let match = FRAME_END.exec(buffer); match; match = FRAME_END.exec(buffer)) {
      const event = parseEventFrame(buffer.slice(0, match.index));
      buffer = buffer.slice(match.index + match[0].length);
      if (event) onEvent(event);
    }
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      emitFrames();
    }
    buffer += decoder.decode();
    emitFrames();
    if (buffer.trim() !== "") {
      const event = parseEventFrame(buffer);
      if (event) onEvent(event);
    }
  } finally {
    reader.releaseLock();
  }
}
