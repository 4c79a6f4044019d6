import { beforeEach, describe, expect, it } from "vitest";
import { WEB_FONT_STYLESHEET, linkWebFonts, linkWebFontsAfterLoad } from "./webFonts";

// A head that is in no document, so that nothing is ever fetched.
let head: HTMLHeadElement;

beforeEach(() => {
  head = document.createElement("head");
});

const fontLinks = () => head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]');

describe("linkWebFonts", () => {
  it("adds the font service's sheet, kept off the screen until it has loaded", () => {
    const link = linkWebFonts(head);
    expect([...fontLinks()]).toEqual([link]);
    expect(link.href).toBe(WEB_FONT_STYLESHEET);
    expect(link.media).toBe("print");

    link.dispatchEvent(new Event("load"));
    expect(link.media).toBe("all");
  });

  it("leaves the sheet off the screen when the font service fails", () => {
    const link = linkWebFonts(head);
    link.dispatchEvent(new Event("error"));
    expect(link.media).toBe("print");
  });
});

describe("linkWebFontsAfterLoad", () => {
  const fakeWindow = (readyState: DocumentReadyState) =>
    Object.assign(new EventTarget(), { document: { readyState, head } });

  it.each<DocumentReadyState>(["loading", "interactive"])(
    "waits for the page's load event while the document is %s",
    (readyState) => {
      const win = fakeWindow(readyState);
      linkWebFontsAfterLoad(win);
      expect(fontLinks()).toHaveLength(0);

      win.dispatchEvent(new Event("load"));
      win.dispatchEvent(new Event("load"));
      expect(fontLinks()).toHaveLength(1);
    },
  );

  it("links at once when the page has already loaded", () => {
    linkWebFontsAfterLoad(fakeWindow("complete"));
    expect(fontLinks()).toHaveLength(1);
  });
});
