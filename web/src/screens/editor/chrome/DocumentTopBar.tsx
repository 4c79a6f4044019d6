// The bar above an open document: the mark, the title with its star, save state and "On this
// computer" badge, the document menus under them, and at the right the people present and the
// history, comments, assistant, share and account controls.
import { memo } from "react";
import { useCurrentEditor } from "@tiptap/react";
import { History, MessageSquare, Monitor, Star } from "lucide-react";
import { ShareButton } from "../../share/ShareButton";
import { AssistantToggle } from "../../../components/assistant/AssistantToggle";
import { AppMark } from "../../../components/brand/AppMark";
import { AppLink } from "../../../components/navigation/AppLink";
import { IconButton } from "../../../components/ui/IconButton";
import { useI18n } from "../../../providers/LocaleProvider";
import { AccountMenu } from "../../home/AccountMenu";
import { useOpenDocument, usePageControls } from "../openDocument";
import { DocumentMenus } from "./DocumentMenus";
import { PresenceAvatars } from "./PresenceAvatars";
import { SaveState } from "./SyncStatusIndicator";
import { TitleField } from "./TitleField";
import type { Collaborator } from "./useCollaborators";

/** The comment badge's text: the count, or "99+" above 99. */
export function commentBadge(count: number): string {
  return count > 99 ? "99+" : String(count);
}

export const DocumentTopBar = memo(function DocumentTopBar({
  collaborators,
}: {
  collaborators: Collaborator[];
}) {
  const { t } = useI18n();
  const open = useOpenDocument();
  const { editor } = useCurrentEditor();
  const { panels, commands } = usePageControls();
  const starred = open.doc.starred === true;
  const starLabel = t(starred ? "menu.unstar" : "menu.star");
  const commentCount = panels.openCommentCount;

  return (
    // The bar's own width decides which words it shows (the variant "topbar-wide"): beside the
    // assistant panel it is narrower than the window, and below 640 px the save state, the
    // badge's words and the share button's word give way, so the title keeps room to be read.
    <header className="@container/topbar flex items-center gap-2 bg-surface px-3 pt-2 pb-1.5">
      <AppLink href="/" aria-label={t("menu.docsHome")} className="shrink-0 rounded-[10px]">
        <AppMark size={34} />
      </AppLink>
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 items-center gap-1">
          <TitleField
            title={open.meta.title}
            editable={open.editable}
            onRename={(title) => void commands.rename(title)}
            onDone={() => editor?.commands.focus()}
          />
          <IconButton
            label={starLabel}
            size="sm"
            pressed={starred}
            icon={
              <Star
                size={16}
                aria-hidden="true"
                fill={starred ? "currentColor" : "none"}
                className={starred ? "text-amber-500" : undefined}
              />
            }
            onClick={() => void commands.toggleStar()}
          />
          <SaveState
            editable={open.editable}
            lastSnapshotAt={open.lastSnapshotAt}
            snapshotFailed={open.snapshotFailed}
          />
          {open.local ? (
            <span
              className="ml-1 inline-flex shrink-0 items-center gap-1 rounded-md bg-warm px-2 py-0.5 text-xs text-mid"
              title={t("desktop.local.badgeHint")}
            >
              <Monitor size={12} aria-hidden="true" />
              <span className="sr-only topbar-wide:not-sr-only">{t("desktop.local.badge")}</span>
            </span>
          ) : null}
        </div>
        <DocumentMenus />
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <PresenceAvatars collaborators={collaborators} />
        {open.canViewHistory ? (
          <IconButton
            label={t("menu.versionHistory")}
            showFrom="md"
            icon={<History size={18} aria-hidden="true" />}
            onClick={() => void commands.openHistory()}
          />
        ) : null}
        {open.local ? null : (
          <IconButton
            label={
              commentCount > 0
                ? t("a11y.commentsWithCount", { count: commentCount })
                : t("menu.comments")
            }
            tooltip={t("menu.comments")}
            pressed={panels.side === "comments"}
            icon={<MessageSquare size={18} aria-hidden="true" />}
            onClick={() => commands.toggleSide("comments")}
          >
            {commentCount > 0 ? (
              <span
                aria-hidden="true"
                className="absolute -top-0.5 -right-0.5 min-w-4 rounded-full bg-brand px-1 text-[10px] leading-4 font-semibold text-on-brand"
              >
                {commentBadge(commentCount)}
              </span>
            ) : null}
          </IconButton>
        )}
        <AssistantToggle />
        <ShareButton />
        <AccountMenu />
      </div>
    </header>
  );
});
