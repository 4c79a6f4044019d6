// The request body of one assistant turn: the recent conversation, the UI language and, while a
// document is open, what the assistant may see of it.
import { cutText } from "../text/cutText";

export const TURN_MESSAGE_LIMIT = 24;
export const MESSAGE_CHARACTER_LIMIT = 8_000;

export type ChatRole = "user" | "assistant";

export interface TurnMessage {
  role: ChatRole;
  content: string;
}

export interface TurnContextParts {
  resourceId?: string;
  path?: string;
  client?: Record<string, unknown> | null;
}

export interface TurnBody {
  messages: TurnMessage[];
  locale: string;
  context?: { resourceId?: string; path?: string; client?: Record<string, unknown> };
}

/** The conversation as sent: no blank messages, each cut, ending with the user's, the last 24. */
export function turnMessages(conversation: readonly TurnMessage[]): TurnMessage[] {
  const messages = conversation
    .filter((message) => message.content.trim() !== "")
    .map((message) => ({
      role: message.role,
      content: cutText(message.content, MESSAGE_CHARACTER_LIMIT),
    }));
  while (messages.length > 0 && messages[messages.length - 1]?.role !== "user") messages.pop();
  return messages.slice(-TURN_MESSAGE_LIMIT);
}

export function buildTurnBody(
  conversation: readonly TurnMessage[],
  locale: string,
  parts: TurnContextParts = {},
): TurnBody {
  const body: TurnBody = { messages: turnMessages(conversation), locale };
  const context: NonNullable<TurnBody["context"]> = {};
  if (parts.resourceId) context.resourceId = parts.resourceId;
  if (parts.path) context.path = parts.path;
  if (parts.client && Object.keys(parts.client).length > 0) context.client = parts.client;
  if (Object.keys(context).length > 0) body.context = context;
  return body;
}
