// One thread in the comments panel: its quote, the root comment with resolve or reopen, who
// resolved it, the replies and the reply box. The card itself focuses the thread.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { buttonStyles } from "../../../components/ui/controlStyles";
import { FilledText } from "../../../components/ui/FilledText";
import { formatRelativeTime } from "../../../lib/format/dates";
import { displayName } from "../../../lib/people/displayName";
import { preferredScrollBehavior } from "../../../lib/scroll";
import { cutCharacters } from "../../../lib/text/cutCharacters";
import { useI18n } from "../../../providers/LocaleProvider";
import { CommentComposer } from "./CommentComposer";
import { CommentItem } from "./CommentItem";
import type { CommentThread } from "./commentTypes";

const LABEL_QUOTE_LIMIT = 80;

export interface CommentThreadCardProps {
  thread: CommentThread;
  active: boolean;
  /** The key of a flash of this thread, or null. */
  flashKey: number | null;
  canComment: boolean;
  isOwner: boolean;
  busy: boolean;
  onFocus(): void;
  onResolve(resolved: boolean): void;
  onReply(text: string): Promise<boolean>;
  onEdit(commentId: string, text: string): Promise<boolean>;
  onDelete(commentId: string): void;
}

export function CommentQuote({ quote }: { quote: string }) {
  return (
    <p className="line-clamp-3 border-l-2 border-brand-fg/60 pl-2 text-xs text-mid">“{quote}”</p>
  );
}

export function CommentThreadCard(props: CommentThreadCardProps) {
  const { thread, active, flashKey, canComment, isOwner, busy } = props;
  const { t, intl } = useI18n();
  const card = useRef<HTMLDivElement>(null);
  const [replying, setReplying] = useState(false);
  const resolved = Boolean(thread.resolvedAt);

  useEffect(() => {
    if (active) card.current?.scrollIntoView?.({ block: "nearest" });
  }, [active]);
  useEffect(() => {
    if (flashKey !== null) {
      card.current?.scrollIntoView?.({ block: "center", behavior: preferredScrollBehavior() });
    }
  }, [flashKey]);

  // Clicks on the thread's own controls (reply box, resolve, menus) do not focus it.
  const fromControl = (target: EventTarget) =>
    target instanceof Element && target.closest("[data-thread-control]") !== null;
  const onClick = (event: MouseEvent) => {
    if (!fromControl(event.target)) props.onFocus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    props.onFocus();
  };

  const quote = thread.quote ?? "";
  const resolveButton = canComment ? (
    <button
      type="button"
      data-thread-control=""
      disabled={busy}
      onClick={() => props.onResolve(!resolved)}
      className={`${buttonStyles.ghost} h-7 px-2 text-xs`}
    >
      {t(resolved ? "comments.reopen" : "comments.resolve")}
    </button>
  ) : null;

  return (
    <div
      ref={card}
      role="group"
      tabIndex={0}
      aria-current={active ? "true" : undefined}
      aria-label={
        quote ? t("a11y.commentOn", { quote: cutCharacters(quote, LABEL_QUOTE_LIMIT) }) : undefined
      }
      data-thread-id={thread.id}
      onClick={onClick}
      onKeyDown={onKeyDown}
      className={`flex flex-col gap-3 rounded-xl border bg-surface p-3 transition-shadow focus-visible:ring-4 focus-visible:ring-brand-fg/20 focus-visible:outline-none ${
        active ? "border-brand-fg shadow-md" : "border-line"
      } ${flashKey !== null ? "ring-4 ring-brand-fg/30" : ""}`}
    >
      {quote ? <CommentQuote quote={quote} /> : null}
      <CommentItem
        comment={thread}
        isOwner={isOwner}
        busy={busy}
        action={resolveButton}
        onEdit={(text) => props.onEdit(thread.id, text)}
        onDelete={() => props.onDelete(thread.id)}
      />
      {resolved && thread.resolvedBy ? (
        <p className="text-[11px] text-muted">
          <FilledText
            text={t("comments.resolvedBy")}
            values={{
              name: <bdi>{displayName(thread.resolvedBy, t("common.unnamed"))}</bdi>,
              when: formatRelativeTime(thread.resolvedAt, intl),
            }}
          />
        </p>
      ) : null}
      {thread.replies.map((reply) => (
        <div key={reply.id} className="border-t border-line pt-3">
          <CommentItem
            comment={reply}
            isOwner={isOwner}
            busy={busy}
            onEdit={(text) => props.onEdit(reply.id, text)}
            onDelete={() => props.onDelete(reply.id)}
          />
        </div>
      ))}
      {canComment && !resolved ? (
        <div data-thread-control="">
          {replying || active ? (
            <CommentComposer
              placeholder={t("comments.replyPlaceholder")}
              submitLabel={t("comments.replySubmit")}
              compact
              autoFocus={replying}
              busy={busy}
              onCancel={() => setReplying(false)}
              onSubmit={async (text) => {
                const done = await props.onReply(text);
                if (done) setReplying(false);
                return done;
              }}
            />
          ) : (
            <button
              type="button"
              className={`${buttonStyles.ghost} h-8 px-2 text-xs`}
              onClick={() => setReplying(true)}
            >
              {t("comments.replySubmit")}
            </button>
          )}
        </div>
      ) : null}
    </div>
  );
}
