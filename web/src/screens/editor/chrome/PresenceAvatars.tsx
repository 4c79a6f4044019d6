// The people present besides this page: up to four circles with their initials, then "+N".
import { avatarColors } from "../../../lib/people/avatarColors";
import { initialOf, shownName } from "../../../lib/people/displayName";
import { useI18n } from "../../../providers/LocaleProvider";
import type { Collaborator } from "./useCollaborators";

export const PRESENCE_SHOWN = 4;

const CIRCLE =
  "inline-flex h-8 w-8 items-center justify-center rounded-full text-[13px] font-bold ring-2 ring-surface select-none";

export function PresenceAvatars({ collaborators }: { collaborators: Collaborator[] }) {
  const { t } = useI18n();
  if (collaborators.length === 0) return null;
  const shown = collaborators.slice(0, PRESENCE_SHOWN);
  const more = collaborators.length - shown.length;
  return (
    <div role="group" aria-label={t("menu.presence")} className="hidden -space-x-1.5 md:flex">
      {shown.map(({ clientId, user }) => {
        const name = shownName(user.name);
        const { background, foreground } = avatarColors(name);
        return (
          <span
            key={clientId}
            role="img"
            aria-label={name}
            title={name}
            className={CIRCLE}
            style={{ background, color: foreground }}
          >
            {initialOf(name)}
          </span>
        );
      })}
      {more > 0 ? (
        <span
          role="img"
          aria-label={t("a11y.morePeople", { count: more })}
          title={t("a11y.morePeople", { count: more })}
          className={`${CIRCLE} bg-warm text-mid`}
        >
          +{more}
        </span>
      ) : null}
    </div>
  );
}
