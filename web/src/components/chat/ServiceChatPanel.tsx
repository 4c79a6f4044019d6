// A generic chat with one of the account service's assistants: the conversation (kept for the
// window's session), sending a turn, reading the streamed answer with its tool activity and
// cards, and stopping it. What the request carries and how events act on the app is the host's.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { readEventStream, type AssistantEvent } from "../../bridge/eventStream";
import { buildTurnBody, MESSAGE_CHARACTER_LIMIT } from "../../lib/assistant/turnBody";
import { cutText } from "../../lib/text/cutText";
import { chatTranslator } from "./chatDictionary";
import { ChatInput } from "./ChatInput";
import { ChatMessageView, type ChatLinkProps } from "./ChatMessageView";
import {
  applyEvent,
  CHAT_MESSAGE_LIMIT,
  loadHistory,
  markStopped,
  newMessageId,
  statusErrorKey,
  storeHistory,
  type ChatMessage,
} from "./chatModel";

export interface ServiceChatPanelProps {
  service: string;
  endpoint: string;
  locale: string;
  title?: string;
  suggestions?: readonly string[];
  resourceId?: string;
  path?: string;
  renderLink(props: ChatLinkProps): ReactNode;
  onUnauthorized?(): void;
  send?(body: unknown, signal: AbortSignal): Promise<Response>;
  clientContext?(): Record<string, unknown> | null | undefined;
  eventFilter?(event: AssistantEvent): AssistantEvent;
}

/** The messages with the one of that id changed. */
function changeMessage(
  messages: readonly ChatMessage[],
  id: string,
  change: (m: ChatMessage) => ChatMessage,
): ChatMessage[] {
  return messages.map((message) => (message.id === id ? change(message) : message));
}

function postTurn(endpoint: string) {
  return (body: unknown, signal: AbortSignal) =>
    fetch(endpoint, {
      method: "POST",
      headers: { "Content-Type": "application/json", Accept: "text/event-stream" },
      body: JSON.stringify(body),
      signal,
    });
}

export function ServiceChatPanel(props: ServiceChatPanelProps) {
  const { service, locale, suggestions = [] } = props;
  const tr = useMemo(() => chatTranslator(locale), [locale]);
  const title = props.title ?? tr("panel.title");
  const [messages, setMessages] = useState<ChatMessage[]>(() => loadHistory(service));
  const [loadedService, setLoadedService] = useState(service);
  const [busy, setBusy] = useState(false);
  const [input, setInput] = useState("");
  const controllerRef = useRef<AbortController | null>(null);
  // The running turn's answer, to store as stopped should the panel go away during it.
  const answerRef = useRef<{ id: string; service: string } | null>(null);
  const inputRef = useRef<HTMLTextAreaElement | null>(null);
  const listRef = useRef<HTMLDivElement | null>(null);
  // The latest inputs, read when a turn runs rather than when it was started.
  const propsRef = useRef(props);
  propsRef.current = props;
  // The messages as they are now, ahead of the next render: every change goes through `commit`.
  const messagesRef = useRef(messages);
  const commit = useCallback((next: ChatMessage[]) => {
    messagesRef.current = next;
    setMessages(next);
  }, []);

  if (loadedService !== service) {
    setLoadedService(service);
    commit(loadHistory(service));
  }

  useEffect(() => {
    if (!busy) storeHistory(service, messages);
  }, [service, messages, busy]);

  // Leaving for the sign-in page waits until the refused turn is in the stored history.
  const [signInNeeded, setSignInNeeded] = useState(0);
  useEffect(() => {
    if (signInNeeded > 0) propsRef.current.onUnauthorized?.();
  }, [signInNeeded]);

  useEffect(() => {
    const list = listRef.current;
    if (list) list.scrollTop = list.scrollHeight;
  }, [messages]);

  // Going away during an answer (the panel closed, or hidden on another screen) ends it as Stop
  // does, and stores it so: the abort's own update would land on a panel that is gone.
  useEffect(
    () => () => {
      const answer = answerRef.current;
      controllerRef.current?.abort();
      if (!answer) return;
      storeHistory(answer.service, changeMessage(messagesRef.current, answer.id, markStopped));
    },
    [],
  );

  const updateMessage = useCallback(
    (id: string, change: (m: ChatMessage) => ChatMessage) => {
      commit(changeMessage(messagesRef.current, id, change));
    },
    [commit],
  );

  const sendText = useCallback(
    async (raw: string) => {
      const text = cutText(raw.trim(), MESSAGE_CHARACTER_LIMIT);
      if (text === "" || controllerRef.current !== null) return;
      const current = propsRef.current;
      const user: ChatMessage = { id: newMessageId(), role: "user", content: text };
      const answer: ChatMessage = { id: newMessageId(), role: "assistant", content: "" };
      const conversation = [...messagesRef.current, user].slice(-CHAT_MESSAGE_LIMIT);
      commit([...conversation, answer].slice(-CHAT_MESSAGE_LIMIT));
      setInput("");
      setBusy(true);
      const controller = new AbortController();
      controllerRef.current = controller;
      answerRef.current = { id: answer.id, service: current.service };
      try {
        let client: Record<string, unknown> | null | undefined = null;
        try {
          client = current.clientContext?.();
        } catch {
          client = null;
        }
        const body = buildTurnBody(conversation, current.locale, {
          resourceId: current.resourceId,
          path: current.path,
          client,
        });
        const send = current.send ?? postTurn(current.endpoint);
        const response = await send(body, controller.signal);
        if (!response.ok) {
          if (response.status === 401) setSignInNeeded((n) => n + 1);
          const key = statusErrorKey(response.status);
          updateMessage(answer.id, (m) => ({ ...m, error: key }));
          return;
        }
        await readEventStream(response, (event) => {
          let filtered = event;
          try {
            filtered = propsRef.current.eventFilter?.(event) ?? event;
          } catch {
            filtered = event;
          }
          updateMessage(answer.id, (m) => applyEvent(m, filtered));
        });
      } catch {
        if (controller.signal.aborted) updateMessage(answer.id, markStopped);
        else updateMessage(answer.id, (m) => ({ ...m, error: "error.network" }));
      } finally {
        if (controllerRef.current === controller) {
          controllerRef.current = null;
          answerRef.current = null;
        }
        setBusy(false);
      }
    },
    [commit, updateMessage],
  );

  const stop = () => controllerRef.current?.abort();
  const clear = () => {
    controllerRef.current?.abort();
    commit([]);
    storeHistory(service, []);
    inputRef.current?.focus();
  };

  const last = messages[messages.length - 1];
  return (
    <section aria-label={title} className="flex h-full min-h-0 flex-col">
      <header className="flex h-14 shrink-0 items-center gap-2 border-b border-line pr-12 pl-4">
        <h2 className="min-w-0 flex-1 truncate text-[14px] font-semibold text-ink">{title}</h2>
        <button
          type="button"
          onClick={clear}
          disabled={messages.length === 0 && !busy}
          className="rounded-md px-2 py-1 text-[12px] text-muted hover:bg-warm disabled:opacity-40"
        >
          {tr("panel.clear")}
        </button>
      </header>
      <div
        ref={listRef}
        aria-live="polite"
        className="min-h-0 flex-1 space-y-4 overflow-y-auto px-4 py-4"
      >
        {messages.length === 0 ? (
          <div className="space-y-4 text-[13px] text-body">
            <p>{tr("panel.empty")}</p>
            {suggestions.length > 0 ? (
              <div className="space-y-2">
                <h3 className="text-[12px] font-semibold text-muted">{tr("panel.suggestions")}</h3>
                {suggestions.map((suggestion) => (
                  <button
                    key={suggestion}
                    type="button"
                    disabled={busy}
                    onClick={() => void sendText(suggestion)}
                    className="block w-full rounded-lg border border-line bg-surface px-3 py-2 text-left text-[13px] text-ink hover:border-brand-fg hover:bg-brand-tint disabled:opacity-50"
                  >
                    {suggestion}
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        ) : (
          messages.map((message) => (
            <ChatMessageView
              key={message.id}
              message={message}
              tr={tr}
              thinking={busy && message === last}
              renderLink={props.renderLink}
            />
          ))
        )}
      </div>
      <ChatInput
        tr={tr}
        value={input}
        onChange={setInput}
        busy={busy}
        onSend={() => void sendText(input)}
        onStop={stop}
        inputRef={inputRef}
      />
    </section>
  );
}
