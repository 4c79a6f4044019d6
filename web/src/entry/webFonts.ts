// The font service's stylesheet is linked with media="print" in index.html: a stylesheet for
// another medium never holds up the first paint, so a font service that hangs costs nothing but
// its typefaces. Once the sheet has arrived it is switched on for the screen. The page's policy
// allows no inline handlers, which is why the switch lives here rather than in an onload
// attribute.

export const WEB_FONT_STYLESHEET_ORIGIN = "https://fonts.googleapis.com";

function isWebFontSheet(link: HTMLLinkElement): boolean {
  return link.href.startsWith(`${WEB_FONT_STYLESHEET_ORIGIN}/`);
}

export function activateWebFonts(scope: ParentNode): void {
  const links = scope.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"][media="print"]');
  for (const link of links) {
    if (!isWebFontSheet(link)) continue;
    const showOnScreen = () => {
      link.media = "all";
    };
    // The sheet may have arrived while the document was still being parsed.
    if (link.sheet) showOnScreen();
    else link.addEventListener("load", showOnScreen, { once: true });
  }
}
