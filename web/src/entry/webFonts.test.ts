import { beforeEach, describe, expect, it } from "vitest";
import { activateWebFonts } from "./webFonts";

const FONT_SHEET =
  "https://fonts.googleapis.com/css2?family=IBM+Plex+Mono:wght@400;500&display=swap";

// A head that is in no document, so that nothing is ever fetched.
let head: HTMLHeadElement;

function addSheet(href: string, media = "print", loaded = false): HTMLLinkElement {
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.media = media;
  link.href = href;
  if (loaded) Object.defineProperty(link, "sheet", { value: {} });
  head.append(link);
  return link;
}

beforeEach(() => {
  head = document.createElement("head");
});

describe("activateWebFonts", () => {
  it("switches the font sheet on for the screen once it has loaded", () => {
    const link = addSheet(FONT_SHEET);
    activateWebFonts(head);
    expect(link.media).toBe("print");

    link.dispatchEvent(new Event("load"));
    expect(link.media).toBe("all");
  });

  it("switches at once when the sheet arrived before the script ran", () => {
    const link = addSheet(FONT_SHEET, "print", true);
    activateWebFonts(head);
    expect(link.media).toBe("all");
  });

  it("leaves the sheet off when the font service fails", () => {
    const link = addSheet(FONT_SHEET);
    activateWebFonts(head);
    link.dispatchEvent(new Event("error"));
    expect(link.media).toBe("print");
  });

  it("leaves other print sheets alone", () => {
    const lookalike = addSheet("https://fonts.googleapis.com.example.net/css2");
    const own = addSheet("/assets/print.css", "print", true);
    activateWebFonts(head);
    lookalike.dispatchEvent(new Event("load"));
    expect(lookalike.media).toBe("print");
    expect(own.media).toBe("print");
  });
});
