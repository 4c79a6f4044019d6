// A link that stays inside the page for in-page paths and opens web and mail addresses in the
// desktop's default programs.
import type { AnchorHTMLAttributes, MouseEvent } from "react";
import { navigateTo, safeRoutePath } from "../../lib/navigation/hashLocation";
import { openExternal } from "../../lib/navigation/openExternal";

export interface AppLinkProps extends Omit<AnchorHTMLAttributes<HTMLAnchorElement>, "href"> {
  href: string;
  replace?: boolean;
  /** Accepted for callers written against other routers; has no effect here. */
  scroll?: boolean;
  /** Accepted for callers written against other routers; has no effect here. */
  prefetch?: boolean;
}

export function isExternalHref(href: string): boolean {
  return /^(https?:\/\/|mailto:)/i.test(href);
}

export function AppLink({
  href,
  replace = false,
  onClick,
  scroll: _scroll,
  prefetch: _prefetch,
  ...rest
}: AppLinkProps) {
  const external = isExternalHref(href);
  function handleClick(event: MouseEvent<HTMLAnchorElement>) {
    onClick?.(event);
    if (event.defaultPrevented || event.button !== 0) return;
    event.preventDefault();
    if (external) void openExternal(href);
    else navigateTo(href, { replace });
  }
  return <a {...rest} href={external ? href : `#${safeRoutePath(href)}`} onClick={handleClick} />;
}
