// One message of the chat: the user's bubble, or the assistant's tool activity, answer text,
// state and error.
import type { ReactNode } from "react";
import { CHAT_TEXTS, type ChatKey, type ChatTranslate } from "./chatDictionary";
import {
  endedAnswer,
  usableCardUrl,
  type ChatCard,
  type ChatMessage,
  type ToolActivity,
} from "./chatModel";

export interface ChatLinkProps {
  href: string;
  className?: string;
  children: ReactNode;
}

type RenderLink = (props: ChatLinkProps) => ReactNode;

const isChatKey = (value: string): value is ChatKey => Object.hasOwn(CHAT_TEXTS.en, value);

export function ChatMessageView({
  message: given,
  tr,
  thinking,
  renderLink,
}: {
  message: ChatMessage;
  tr: ChatTranslate;
  /** Whether this is the answer still being received. */
  thinking: boolean;
  renderLink: RenderLink;
}) {
  const message = thinking ? given : endedAnswer(given);
  if (message.role === "user") {
    return (
      <div className="flex justify-end">
        <span className="sr-only">{tr("panel.you")}</span>
        <p className="max-w-[85%] rounded-2xl rounded-br-md bg-brand px-3.5 py-2 text-[13px] whitespace-pre-wrap text-on-brand">
          {message.content}
        </p>
      </div>
    );
  }
  const tools = message.tools ?? [];
  const waiting = thinking && message.content === "" && tools.length === 0;
  return (
    <div className="space-y-2 text-[13px] text-ink" data-message-role="assistant">
      <span className="sr-only">{tr("panel.assistant")}</span>
      {tools.map((tool) => (
        <ToolChip key={tool.id} tool={tool} tr={tr} renderLink={renderLink} />
      ))}
      {message.content !== "" ? (
        <p className="leading-relaxed whitespace-pre-wrap">{message.content}</p>
      ) : null}
      {waiting ? (
        <p className="flex items-center gap-2 text-muted">
          <span aria-hidden="true" className="h-2 w-2 animate-pulse rounded-full bg-brand" />
          {tr("panel.thinking")}
        </p>
      ) : null}
      {message.stopped ? <p className="text-[12px] text-muted">{tr("panel.stopped")}</p> : null}
      {message.error ? (
        <p
          role="alert"
          className="rounded-lg bg-red-50 px-3 py-2 text-red-800 dark:bg-red-950/50 dark:text-red-200"
        >
          {isChatKey(message.error) ? tr(message.error) : message.error}
        </p>
      ) : null}
    </div>
  );
}

function ToolChip({
  tool,
  tr,
  renderLink,
}: {
  tool: ToolActivity;
  tr: ChatTranslate;
  renderLink: RenderLink;
}) {
  return (
    <div className="space-y-1.5">
      <div className="inline-flex items-center gap-2 rounded-full border border-line bg-cream px-2.5 py-1 text-[12px]">
        {tool.state === "running" ? (
          <span
            aria-hidden="true"
            className="h-3 w-3 animate-spin rounded-full border-2 border-brand-fg border-t-transparent"
          />
        ) : (
          <span
            aria-hidden="true"
            className={`h-2 w-2 rounded-full ${tool.state === "ok" ? "bg-green-600" : "bg-red-600"}`}
          />
        )}
        <span className="font-medium text-ink">{tool.label}</span>
        <span className="text-muted">
          {tr(
            tool.state === "running"
              ? "tool.running"
              : tool.state === "ok"
                ? "tool.ok"
                : "tool.error",
          )}
        </span>
      </div>
      {tool.state === "error" && tool.error ? (
        <p className="text-[12px] text-red-700 dark:text-red-300">{tool.error}</p>
      ) : null}
      {tool.card ? <ResultCard card={tool.card} tr={tr} renderLink={renderLink} /> : null}
    </div>
  );
}

function ResultCard({
  card,
  tr,
  renderLink,
}: {
  card: ChatCard;
  tr: ChatTranslate;
  renderLink: RenderLink;
}) {
  const url = usableCardUrl(card.url);
  const head = (
    <>
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium text-ink">{card.title}</span>
        {card.subtitle ? (
          <span className="block truncate text-[12px] text-muted">{card.subtitle}</span>
        ) : null}
      </span>
      {url ? (
        <span className="shrink-0 text-[12px] font-medium text-brand-fg">{tr("card.open")}</span>
      ) : null}
    </>
  );
  const headClass = "flex items-center gap-3 px-3 py-2";
  return (
    <div className="overflow-hidden rounded-xl border border-line bg-surface">
      {url ? (
        renderLink({ href: url, className: `${headClass} hover:bg-warm`, children: head })
      ) : (
        <div className={headClass}>{head}</div>
      )}
      {card.items && card.items.length > 0 ? (
        <ul className="border-t border-line">
          {card.items.map((item, index) => {
            const itemUrl = usableCardUrl(item.url);
            const body = (
              <>
                <span className={`block truncate ${itemUrl ? "text-brand-fg" : "text-ink"}`}>
                  {item.title}
                </span>
                {item.subtitle ? (
                  <span className="block truncate text-[12px] text-muted">{item.subtitle}</span>
                ) : null}
              </>
            );
            const itemClass = "block px-3 py-1.5";
            return (
              <li key={`${index}-${item.title}`}>
                {itemUrl ? (
                  renderLink({
                    href: itemUrl,
                    className: `${itemClass} hover:bg-warm`,
                    children: body,
                  })
                ) : (
                  <div className={itemClass}>{body}</div>
                )}
              </li>
            );
          })}
        </ul>
      ) : null}
    </div>
  );
}
