// The comments side panel of an account document: the open and resolved threads, the comment
// being started from a selection, and the calls that change threads. After each call the editor
// page fetches the list again; the panel shows what that list holds.
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { X } from "lucide-react";
import type * as Y from "yjs";
import { IconButton } from "../../../components/ui/IconButton";
import { anchorRange } from "../../../editor/commentHighlight";
import { useBusyCall } from "../../useBusyCall";
import { documentApiPath } from "../../../lib/api/documentPaths";
import { preferredScrollBehavior } from "../../../lib/scroll";
import { useAuth } from "../../../providers/AuthProvider";
import { useI18n } from "../../../providers/LocaleProvider";
import { useToast } from "../../../providers/ToastProvider";
import { CommentComposer } from "./CommentComposer";
import { CommentQuote, CommentThreadCard } from "./CommentThreadCard";
import {
  type CommentFlash,
  type CommentTab,
  type CommentThread,
  type PendingComment,
} from "./commentTypes";
import { threadsInTab } from "./threadOrder";

export interface CommentsPanelProps {
  documentId: string;
  editor: Editor | null;
  ydoc: Y.Doc;
  threads: CommentThread[];
  activeId: string | null;
  flash: CommentFlash | null;
  pending: PendingComment | null;
  canComment: boolean;
  isOwner: boolean;
  onActivate(id: string | null): void;
  onPendingDone(): void;
  /** Fetches the list again; resolves when it is in. */
  onChanged(): Promise<unknown>;
  onClose(): void;
}

/** Where a thread's anchor is in the editor now, or null when it has none that resolves. */
function rangeOf(editor: Editor | null, ydoc: Y.Doc, thread: CommentThread) {
  if (!editor || editor.isDestroyed || !thread.anchor) return null;
  return anchorRange(editor.state, ydoc, thread.anchor);
}

export function CommentsPanel(props: CommentsPanelProps) {
  const { documentId, editor, ydoc, threads, pending, canComment } = props;
  const { t } = useI18n();
  const toast = useToast();
  const { api } = useAuth();
  const [tab, setTab] = useState<CommentTab>("open");
  const lastFlashKey = useRef<number | null>(null);

  // A comment being started is written on the open tab; it would be hidden on the other.
  useEffect(() => {
    if (pending) setTab("open");
  }, [pending]);

  useEffect(() => {
    const flash = props.flash;
    if (!flash || flash.key === lastFlashKey.current) return;
    lastFlashKey.current = flash.key;
    const thread = threads.find((candidate) => candidate.id === flash.id);
    if (thread) setTab(thread.resolvedAt ? "resolved" : "open");
  }, [props.flash, threads]);

  const startOf = (thread: CommentThread) => rangeOf(editor, ydoc, thread)?.from ?? null;
  const tabs = {
    open: threadsInTab(threads, "open", startOf),
    resolved: threadsInTab(threads, "resolved", startOf),
  };
  const shown = tabs[tab];

  /** Runs one comment call; answers whether it worked. */
  const { busy, run: runBusy } = useBusyCall();
  /** Runs one comment call, then fetches the list again and tells of success. */
  const run = (call: () => Promise<unknown>, successKey?: string) =>
    runBusy(async () => {
      await call();
      await props.onChanged();
      if (successKey) toast(t(successKey));
    });

  const post = (body: Record<string, unknown>) =>
    api(documentApiPath(documentId, "comments"), { method: "POST", body });

  const submitPending = async (content: string) => {
    if (!pending) return false;
    const body: Record<string, unknown> = { content };
    if (pending.quote) body.quote = pending.quote;
    if (pending.anchor) body.anchor = { from: pending.anchor.from, to: pending.anchor.to };
    const done = await run(() => post(body));
    if (done) props.onPendingDone();
    return done;
  };

  const focusThread = (thread: CommentThread) => {
    props.onActivate(thread.id);
    const range = rangeOf(editor, ydoc, thread);
    if (!editor || !range) return;
    editor.commands.setTextSelection(range.from);
    const { node } = editor.view.domAtPos(range.from);
    const element = node instanceof Element ? node : node.parentElement;
    element?.scrollIntoView?.({ block: "center", behavior: preferredScrollBehavior() });
  };

  const tabButton = (which: CommentTab, labelKey: string) => {
    const count = tabs[which].length;
    return (
      <button
        type="button"
        aria-pressed={tab === which}
        onClick={() => setTab(which)}
        className={`inline-flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-[13px] ${
          tab === which ? "bg-warm font-semibold text-ink" : "text-mid hover:bg-warm"
        }`}
      >
        {t(labelKey)}
        {count > 0 ? <span className="text-xs text-muted">{` ${count}`}</span> : null}
      </button>
    );
  };

  const showPending = pending !== null && tab === "open";
  let empty: string | null = null;
  if (shown.length === 0 && !showPending) {
    empty =
      tab === "resolved"
        ? t("comments.emptyResolved")
        : t(canComment ? "comments.emptyCanComment" : "comments.empty");
  }

  return (
    <aside
      aria-label={t("menu.comments")}
      className="no-print absolute inset-y-0 right-0 z-20 flex w-full max-w-[360px] flex-col border-l border-line bg-canvas shadow-lg lg:static lg:shrink-0 lg:shadow-none"
    >
      <div className="flex h-[52px] shrink-0 items-center gap-1 border-b border-line bg-surface px-3">
        {tabButton("open", "comments.openTab")}
        {tabButton("resolved", "comments.resolvedTab")}
        <IconButton
          label={t("comments.close")}
          size="sm"
          icon={<X size={16} aria-hidden="true" />}
          onClick={props.onClose}
          className="ml-auto"
        />
      </div>
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-3">
        {showPending ? (
          <div className="flex flex-col gap-3 rounded-xl border border-brand-fg bg-brand-tint p-3">
            {pending.quote ? <CommentQuote quote={pending.quote} /> : null}
            <CommentComposer
              placeholder={t("comments.placeholder")}
              submitLabel={t("comments.submit")}
              autoFocus
              busy={busy}
              onCancel={props.onPendingDone}
              onSubmit={submitPending}
            />
          </div>
        ) : null}
        {empty !== null ? (
          <p className="px-2 py-8 text-center text-[13px] text-muted">{empty}</p>
        ) : (
          shown.map((thread) => (
            <CommentThreadCard
              key={thread.id}
              thread={thread}
              active={thread.id === props.activeId}
              flashKey={props.flash?.id === thread.id ? props.flash.key : null}
              canComment={canComment}
              isOwner={props.isOwner}
              busy={busy}
              onFocus={() => focusThread(thread)}
              onResolve={(resolved) =>
                void run(
                  () =>
                    api(documentApiPath(documentId, "comments", thread.id, "resolve"), {
                      method: "POST",
                      body: { resolved },
                    }),
                  resolved ? "comments.resolved" : "comments.reopened",
                )
              }
              onReply={(content) => run(() => post({ content, parentId: thread.id }))}
              onEdit={(commentId, content) =>
                run(() =>
                  api(documentApiPath(documentId, "comments", commentId), {
                    method: "PATCH",
                    body: { content },
                  }),
                )
              }
              onDelete={(commentId) =>
                void run(
                  () =>
                    api(documentApiPath(documentId, "comments", commentId), { method: "DELETE" }),
                  "comments.deleted",
                )
              }
            />
          ))
        )}
      </div>
    </aside>
  );
}
