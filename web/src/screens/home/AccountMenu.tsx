// The account corner of the top bar: a placeholder while the session loads, the preferences and
// "Sign in" when signed out, and the user's avatar opening the account menu when signed in.
import { ExternalLink, Globe, LogOut, User } from "lucide-react";
import { MenuItem, MenuSeparator } from "../../components/menu/MenuItem";
import { PopupMenu } from "../../components/menu/PopupMenu";
import { AppLink } from "../../components/navigation/AppLink";
import { Avatar } from "../../components/people/Avatar";
import { PreferencesMenu } from "../../components/preferences/PreferencesMenu";
import { PreferencesPanel } from "../../components/preferences/PreferencesPanel";
import { buttonStyles } from "../../components/ui/controlStyles";
import { openExternal } from "../../lib/navigation/openExternal";
import { signInPath } from "../../lib/navigation/returnPath";
import { displayName } from "../../lib/people/displayName";
import { mainSiteUrl, platformSiteUrl } from "../../lib/sites";
import { useAuth } from "../../providers/AuthProvider";
import { useCurrentPath } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";

export function AccountMenu() {
  const { t } = useI18n();
  const { status, me, signOut } = useAuth();
  const path = useCurrentPath();

  if (status === "loading") {
    return <span aria-hidden="true" className="block h-8 w-8 rounded-full bg-warm" />;
  }
  if (status !== "authenticated" || me === null) {
    return (
      <div className="flex items-center gap-1">
        <PreferencesMenu />
        <AppLink href={signInPath(path)} className={buttonStyles.primary}>
          {t("auth.signIn")}
        </AppLink>
      </div>
    );
  }

  const name = displayName(me, t("common.unnamed"));
  const links = [
    { key: "account.profile", href: `${mainSiteUrl}/profile`, Icon: User },
    { key: "account.goToQuorvane", href: mainSiteUrl, Icon: Globe },
    { key: "account.platform", href: platformSiteUrl, Icon: ExternalLink },
  ];
  return (
    <PopupMenu
      kind="dialog"
      align="right"
      width={290}
      label={t("account.menu")}
      triggerClassName="inline-flex rounded-full"
      trigger={() => <Avatar person={me} size={32} title="" />}
    >
      {(close) => (
        <>
          <div className="flex items-center gap-3 px-3.5 py-2.5">
            <Avatar person={me} size={36} />
            <div className="min-w-0">
              <p className="truncate text-[13px] font-semibold text-ink">{name}</p>
              <p className="truncate text-[12px] text-muted">{me.email}</p>
            </div>
          </div>
          <MenuSeparator />
          <PreferencesPanel close={close} />
          <MenuSeparator />
          {links.map(({ key, href, Icon }) => (
            <MenuItem
              key={key}
              icon={<Icon size={15} />}
              onSelect={() => {
                close();
                void openExternal(href);
              }}
            >
              {t(key)}
              {key === "account.platform" ? (
                <span className="sr-only"> {t("account.opensInNewTab")}</span>
              ) : null}
            </MenuItem>
          ))}
          <MenuItem
            icon={<LogOut size={15} />}
            onSelect={() => {
              close();
              void signOut();
            }}
          >
            {t("account.signOut")}
          </MenuItem>
        </>
      )}
    </PopupMenu>
  );
}
