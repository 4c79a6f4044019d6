// The font service's stylesheet is asked for only once the page has loaded, and as a sheet for
// another medium until it has arrived. A stylesheet the document still waits for holds up its
// load event, and the first paint of a small first screen waits for that event: a font service
// that hangs would keep the window blank. This way it costs nothing but its typefaces (the font
// stacks fall back to the embedded faces). The page's policy allows no inline handlers, so this
// cannot be an onload attribute in index.html.

export const WEB_FONT_STYLESHEET =
  "https://fonts.googleapis.com/css2?family=IBM+Plex+Mono:wght@400;500" +
  "&family=IBM+Plex+Sans+KR:wght@400;500;600;700&family=Noto+Serif+KR:wght@500;600&display=swap";

export function linkWebFonts(head: HTMLElement): HTMLLinkElement {
  const link = head.ownerDocument.createElement("link");
  link.rel = "stylesheet";
  // Not for the screen while it loads, so that it can never hold up painting.
  link.media = "print";
  link.addEventListener(
    "load",
    () => {
      link.media = "all";
    },
    { once: true },
  );
  link.href = WEB_FONT_STYLESHEET;
  head.append(link);
  return link;
}

type LoadingWindow = Pick<Window, "addEventListener"> & {
  document: Pick<Document, "readyState" | "head">;
};

export function linkWebFontsAfterLoad(win: LoadingWindow): void {
  if (win.document.readyState === "complete") linkWebFonts(win.document.head);
  else win.addEventListener("load", () => linkWebFonts(win.document.head), { once: true });
}
