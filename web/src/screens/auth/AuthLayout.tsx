// The frame both account pages share: on wide windows a brand column beside the form column,
// on narrow ones the form column alone with the logo on top.
import type { ReactNode } from "react";
import { FileText, ShieldCheck, Users, type LucideIcon } from "lucide-react";
import { AppMark } from "../../components/brand/AppMark";
import { AppLink } from "../../components/navigation/AppLink";
import { PreferencesMenu } from "../../components/preferences/PreferencesMenu";
import type { Translate } from "../../lib/i18n/translate";
import { useI18n } from "../../providers/LocaleProvider";

export interface BrandPoint {
  icon: LucideIcon;
  title: string;
  sub: string;
}

export function authBrandPoints(t: Translate): BrandPoint[] {
  return [
    { icon: FileText, title: t("desktop.auth.localTitle"), sub: t("desktop.auth.localSub") },
    { icon: Users, title: t("auth.brand.teamTitle"), sub: t("auth.brand.teamSub") },
    {
      icon: ShieldCheck,
      title: t("desktop.auth.keychainTitle"),
      sub: t("desktop.auth.keychainSub"),
    },
  ];
}

/** The mark and the product's name; "light" on the brand column, "dark" on the page. */
export function AuthLogo({ tone }: { tone: "light" | "dark" }) {
  const { t } = useI18n();
  return (
    <AppLink
      href="/"
      aria-label={t("logo.home")}
      className={`inline-flex items-center gap-2 ${tone === "light" ? "text-white" : "text-brand-fg"}`}
    >
      <AppMark size={24} />
      <span className="font-serif-display text-[21px] leading-none">Quorvane</span>
      <span className="text-[15px] leading-none font-semibold opacity-70">Docs</span>
    </AppLink>
  );
}

export function BrandPanel({ headline, points }: { headline: ReactNode; points: BrandPoint[] }) {
  return (
    <div className="relative hidden flex-col justify-between overflow-hidden bg-brand-deep px-12 py-10 text-white lg:flex">
      <div
        aria-hidden="true"
        className="pointer-events-none absolute -top-40 -left-32 h-[520px] w-[520px] rounded-full bg-[radial-gradient(circle,rgba(116,174,255,0.35),transparent_65%)]"
      />
      <div
        aria-hidden="true"
        className="pointer-events-none absolute -right-40 -bottom-48 h-[560px] w-[560px] rounded-full bg-[radial-gradient(circle,rgba(47,107,255,0.4),transparent_65%)]"
      />
      <div className="relative">
        <AuthLogo tone="light" />
      </div>
      <div className="relative max-w-[440px]">
        <p className="mb-5 inline-flex items-center gap-2 text-[12px] font-semibold tracking-[0.14em] text-white/75 uppercase">
          <span aria-hidden="true" className="h-1.5 w-1.5 rounded-full bg-[#74AEFF]" />
          Quorvane Docs
        </p>
        <p className="font-serif-display text-[42px] leading-[1.15]">{headline}</p>
        <ul className="mt-10 flex flex-col gap-5">
          {points.map(({ icon: Icon, title, sub }) => (
            <li key={title} className="flex gap-3.5">
              <span className="inline-flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-white/10 ring-1 ring-white/15">
                <Icon size={18} aria-hidden="true" />
              </span>
              <span>
                <span className="block text-[15px] font-semibold">{title}</span>
                <span className="mt-0.5 block text-[13.5px] leading-snug text-white/70">{sub}</span>
              </span>
            </li>
          ))}
        </ul>
      </div>
      <p className="relative text-[12px] text-white/55">© Quorvane. All rights reserved.</p>
    </div>
  );
}

export function AuthLayout({
  brandHeadline,
  brandPoints,
  children,
}: {
  brandHeadline: ReactNode;
  brandPoints: BrandPoint[];
  children: ReactNode;
}) {
  return (
    <div className="grid min-h-screen bg-canvas lg:grid-cols-[46%_54%]">
      <BrandPanel headline={brandHeadline} points={brandPoints} />
      <div className="relative flex items-center justify-center px-6 py-16">
        <div className="absolute top-4 right-4">
          <PreferencesMenu />
        </div>
        <main
          id="main-content"
          tabIndex={-1}
          className="w-full max-w-[396px] outline-none motion-safe:animate-auth-rise"
        >
          <div className="mb-8 lg:hidden">
            <AuthLogo tone="dark" />
          </div>
          {children}
        </main>
      </div>
    </div>
  );
}
