// Who has access: the owner, then every invited person with their role, and how many more the
// owner's plan allows.
import type { ReactNode } from "react";
import { UserMinus } from "lucide-react";
import { AppLink } from "../../components/navigation/AppLink";
import { Avatar } from "../../components/people/Avatar";
import { IconButton } from "../../components/ui/IconButton";
import { displayName } from "../../lib/people/displayName";
import { useNavigator } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { RoleSelect } from "./RoleSelect";
import {
  plansLink,
  type ShareMember,
  type SharePerson,
  type ShareRules,
  type SharingState,
} from "./shareState";
import type { RunChange } from "./useSharing";

interface PeopleProps {
  state: SharingState;
  rules: ShareRules;
  busy: boolean;
  run: RunChange;
  /** The signed-in user's id. */
  meId: string | null;
}

export function PeopleWithAccess({ state, rules, busy, run, meId }: PeopleProps) {
  const { t } = useI18n();
  const navigator = useNavigator();
  const max = rules.cap;

  async function remove(member: ShareMember) {
    const leaving = member.id === meId;
    const done = await run({
      action: "shares",
      below: [member.id],
      method: "DELETE",
      toast: t(leaving ? "share.left" : "share.removed"),
    });
    // The user no longer has access to the page behind the dialog.
    if (done && leaving) navigator.push("/");
  }

  return (
    <section>
      <div className="mb-1.5 flex items-baseline justify-between gap-3">
        <h3 className="text-[13px] font-semibold text-ink">{t("share.peopleWithAccess")}</h3>
        <span className="text-[12px] text-muted">
          {t("share.collaborators", { count: state.members.length, max })}
        </span>
      </div>
      {rules.fullNote ? (
        <p className="mb-2 rounded-[10px] bg-warm px-3 py-2 text-[12px] text-mid">
          {rules.fullNote === "max"
            ? t("share.collaboratorsFullMax", { max })
            : rules.fullNote === "owner"
              ? t("share.collaboratorsFullOwner", { max })
              : t("share.collaboratorsFullOther", { max })}
          {rules.fullNote === "owner" ? (
            <>
              {" "}
              <AppLink href={plansLink} className="font-semibold text-brand-fg hover:underline">
                {t("plan.seePlans")}
              </AppLink>
            </>
          ) : null}
        </p>
      ) : null}
      <ul className="max-h-[240px] overflow-y-auto">
        <PersonRow person={state.owner} meId={meId}>
          <span className="text-[13px] text-muted">{t("roles.owner")}</span>
        </PersonRow>
        {state.members.map((member) => {
          const mine = member.id === meId;
          const name = displayName(member, t("common.unnamed"));
          return (
            <PersonRow key={member.id} person={member} meId={meId}>
              {rules.mayManage ? (
                <RoleSelect
                  value={member.role}
                  label={t("share.roleOf", { name })}
                  disabled={busy}
                  onChange={(role) =>
                    void run({
                      action: "shares",
                      below: [member.id],
                      method: "PATCH",
                      body: { role },
                    })
                  }
                />
              ) : (
                <span className="text-[13px] text-muted">{t(`roles.${member.role}`)}</span>
              )}
              {rules.mayManage || mine ? (
                <IconButton
                  label={t(mine ? "share.leave" : "share.removeAccess")}
                  icon={<UserMinus size={16} aria-hidden="true" />}
                  size="sm"
                  disabled={busy}
                  onClick={() => void remove(member)}
                  className="rounded-full"
                />
              ) : null}
            </PersonRow>
          );
        })}
      </ul>
    </section>
  );
}

function PersonRow({
  person,
  meId,
  children,
}: {
  person: SharePerson;
  meId: string | null;
  children: ReactNode;
}) {
  const { t } = useI18n();
  const name = displayName(person, t("common.unnamed"));
  return (
    <li className="flex items-center gap-3 py-1.5">
      <Avatar person={person} size={34} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-[13px] font-medium text-ink">
          {name}
          {person.id === meId ? t("share.me") : ""}
        </div>
        {person.email ? (
          <div className="truncate text-[12px] text-muted">{person.email}</div>
        ) : null}
      </div>
      {children}
    </li>
  );
}
