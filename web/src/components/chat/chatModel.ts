// The chat widget's messages: their shape, their history in the window's session storage, and
// how one assistant event changes the answer it belongs to.
import type { AssistantEvent } from "../../bridge/eventStream";
import type { ChatKey } from "./chatDictionary";

export const CHAT_MESSAGE_LIMIT = 24;

export interface ChatCardItem {
  title: string;
  subtitle?: string;
  url?: string;
}

export interface ChatCard {
  title: string;
  subtitle?: string;
  url?: string;
  items?: ChatCardItem[];
}

export type ToolState = "running" | "ok" | "error";

export interface ToolActivity {
  id: string;
  name: string;
  label: string;
  state: ToolState;
  card?: ChatCard;
  error?: string;
}

export interface ChatMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  tools?: ToolActivity[];
  /** A dictionary key (the widget's own texts) or, for a failed edit, the text itself. */
  error?: string;
  stopped?: boolean;
}

export function newMessageId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

export function historyKey(service: string): string {
  return `service-chat:${service}`;
}

/** The stored conversation: only well-formed messages, the last 24, no tool left running. */
export function loadHistory(service: string): ChatMessage[] {
  let stored: unknown;
  try {
    stored = JSON.parse(window.sessionStorage.getItem(historyKey(service)) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  return stored
    .filter(isStoredMessage)
    .slice(-CHAT_MESSAGE_LIMIT)
    .map((message) =>
      message.tools ? { ...message, tools: withRunningToolsFailed(message.tools) } : message,
    );
}

export function storeHistory(service: string, messages: readonly ChatMessage[]): void {
  try {
    const kept = messages.slice(-CHAT_MESSAGE_LIMIT);
    if (kept.length === 0) window.sessionStorage.removeItem(historyKey(service));
    else window.sessionStorage.setItem(historyKey(service), JSON.stringify(kept));
  } catch {
    // The conversation then lasts only as long as the panel.
  }
}

function isStoredMessage(value: unknown): value is ChatMessage {
  if (typeof value !== "object" || value === null) return false;
  const m = value as Record<string, unknown>;
  return (
    typeof m.id === "string" &&
    (m.role === "user" || m.role === "assistant") &&
    typeof m.content === "string" &&
    (m.tools === undefined || Array.isArray(m.tools))
  );
}

/** The text key for a refused turn, by its HTTP status. */
export function statusErrorKey(status: number): ChatKey {
  switch (status) {
    case 401:
      return "error.unauthorized";
    case 402:
      return "error.credits";
    case 429:
      return "error.rateLimited";
    case 504:
      return "error.timeout";
    case 502:
      // The service (or the native side, for no answer at all) could not be reached.
      return "error.network";
    default:
      return "error.generic";
  }
}

function eventErrorKey(code: unknown): ChatKey {
  if (code === "TIMEOUT") return "error.timeout";
  if (code === "INSUFFICIENT_TOKENS") return "error.credits";
  return "error.generic";
}

const text = (value: unknown): string | undefined =>
  typeof value === "string" ? value : undefined;

/** The assistant message after one event of its turn. */
export function applyEvent(message: ChatMessage, event: AssistantEvent): ChatMessage {
  switch (event.type) {
    case "text":
      return { ...message, content: message.content + (text(event.delta) ?? "") };
    case "tool_call": {
      const id = text(event.id) ?? "";
      const name = text(event.name) ?? "";
      const tool: ToolActivity = { id, name, label: text(event.label) ?? name, state: "running" };
      return { ...message, tools: [...(message.tools ?? []).filter((t) => t.id !== id), tool] };
    }
    case "tool_result": {
      const id = text(event.id) ?? "";
      const name = text(event.name) ?? "";
      const tools = [...(message.tools ?? [])];
      let index = tools.findIndex((tool) => tool.id === id);
      if (index < 0) index = tools.push({ id, name, label: name, state: "running" }) - 1;
      const result: ToolActivity = { ...tools[index]!, state: event.ok === true ? "ok" : "error" };
      if (isCard(event.card)) result.card = event.card;
      const error = text(event.error);
      if (error !== undefined) result.error = error;
      tools[index] = result;
      return { ...message, tools };
    }
    case "error":
      return { ...message, error: eventErrorKey(event.code) };
    default:
      return message;
  }
}

function withRunningToolsFailed(tools: ToolActivity[] | undefined): ToolActivity[] | undefined {
  return tools?.map((tool) =>
    tool.state === "running" ? { ...tool, state: "error" as const } : tool,
  );
}

/** The message as stopped: its partial answer kept, running tools failed. */
export function markStopped(message: ChatMessage): ChatMessage {
  return { ...message, stopped: true, tools: withRunningToolsFailed(message.tools) };
}

/**
 * An answer as it reads once its turn is over. A tool still running then got no result and
 * failed; an answer that brought nothing at all (no text, no tool, no error, not stopped: a
 * reply that was no event stream, or a stream without events) failed too, with the generic text.
 */
export function endedAnswer(message: ChatMessage): ChatMessage {
  if (message.role !== "assistant") return message;
  const empty =
    message.content === "" &&
    (message.tools ?? []).length === 0 &&
    !message.error &&
    !message.stopped;
  if (empty) return { ...message, error: "error.generic" };
  if (!message.tools?.some((tool) => tool.state === "running")) return message;
  return { ...message, tools: withRunningToolsFailed(message.tools) };
}

function isCard(value: unknown): value is ChatCard {
  return (
    typeof value === "object" && value !== null && typeof (value as ChatCard).title === "string"
  );
}

/** A card address the widget links to: an in-app path, or an https address; else none. */
export function usableCardUrl(url: unknown): string | null {
  if (typeof url !== "string") return null;
  if (url.startsWith("/")) return url.startsWith("//") || url.includes("\\") ? null : url;
  return /^https:\/\/[^\s]+$/i.test(url) ? url : null;
}
