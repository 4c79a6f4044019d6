// One comment of a thread, the root or a reply: its author, time and text, and the menu that
// edits (one's own) or deletes (one's own, or any on one's document) it.
import { useState, type ReactNode } from "react";
import { MoreHorizontal } from "lucide-react";
import { MenuItem } from "../../../components/menu/MenuItem";
import { PopupMenu } from "../../../components/menu/PopupMenu";
import { Avatar } from "../../../components/people/Avatar";
import { formatRelativeTime } from "../../../lib/format/dates";
import { displayName } from "../../../lib/people/displayName";
import { useI18n } from "../../../providers/LocaleProvider";
import { CommentComposer } from "./CommentComposer";
import type { CommentEntry } from "./commentTypes";

export interface CommentItemProps {
  comment: CommentEntry;
  isOwner: boolean;
  busy: boolean;
  /** The thread's resolve or reopen button, beside the root comment. */
  action?: ReactNode;
  onEdit(text: string): Promise<boolean>;
  onDelete(): void;
}

export function CommentItem({
  comment,
  isOwner,
  busy,
  action,
  onEdit,
  onDelete,
}: CommentItemProps) {
  const { t, intl } = useI18n();
  const [editing, setEditing] = useState(false);
  if (comment.isDeleted) {
    return <p className="text-[13px] text-muted italic">{t("comments.deletedComment")}</p>;
  }
  const edited = comment.updatedAt !== comment.createdAt;
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-center gap-2">
        <Avatar person={comment.author} size={28} />
        <div className="min-w-0 flex-1">
          <div className="truncate text-[13px] font-semibold text-ink">
            <bdi>{displayName(comment.author, t("common.unnamed"))}</bdi>
          </div>
          <div className="truncate text-[11px] text-muted">
            {formatRelativeTime(comment.createdAt, intl)}
            {edited ? ` · ${t("comments.edited")}` : ""}
          </div>
        </div>
        {action}
        {comment.isMine || isOwner ? (
          <div data-thread-control="">
            <PopupMenu
              align="right"
              width={140}
              label={t("comments.menu")}
              title={t("comments.menu")}
              triggerClassName="inline-flex h-7 w-7 items-center justify-center rounded-md text-mid hover:bg-warm"
              trigger={() => <MoreHorizontal size={16} aria-hidden="true" />}
            >
              {(close) => (
                <>
                  {comment.isMine ? (
                    <MenuItem
                      onSelect={() => {
                        close();
                        setEditing(true);
                      }}
                    >
                      {t("common.edit")}
                    </MenuItem>
                  ) : null}
                  <MenuItem
                    danger
                    onSelect={() => {
                      close();
                      onDelete();
                    }}
                  >
                    {t("common.delete")}
                  </MenuItem>
                </>
              )}
            </PopupMenu>
          </div>
        ) : null}
      </div>
      {editing ? (
        <CommentComposer
          initial={comment.content}
          submitLabel={t("common.save")}
          compact
          autoFocus
          busy={busy}
          onCancel={() => setEditing(false)}
          onSubmit={async (text) => {
            const done = await onEdit(text);
            if (done) setEditing(false);
            return done;
          }}
        />
      ) : (
        <p className="text-[13px] leading-relaxed break-words whitespace-pre-wrap text-ink">
          {comment.content}
        </p>
      )}
    </div>
  );
}
