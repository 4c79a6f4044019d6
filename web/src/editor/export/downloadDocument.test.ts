import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../testing/headlessEditor";
import { downloadDocument, downloadText } from "./downloadDocument";
import { exportFileName } from "./exportFileName";
import { EXPORT_STYLE, escapeHtml } from "./exportHtml";

describe("exportFileName", () => {
  it.each([
    ["", "md", "Untitled.md"],
    ["   ", "txt", "Untitled.txt"],
    ["  Plan  ", "md", "Plan.md"],
    ["a/b?c", "md", "a b c.md"],
    ["notes??", "md", "notes .md"],
    ['x\\y:z*"<>|w', "html", "x y z w.html"],
    ["a".repeat(200), "md", `${"a".repeat(120)}.md`],
    // 119 letters and a character outside the basic plane: the pair is never cut in two.
    [`${"a".repeat(119)}😀😀`, "md", `${"a".repeat(119)}😀.md`],
    // Control characters, which would make the web view drop the name, are blanks.
    ["Line\nfeed", "md", "Line feed.md"],
    ["Carriage\r\nreturn\ttab\u0085", "txt", "Carriage return tab .txt"],
    // A flag and a joined emoji at the cut are whole characters, kept or left out whole.
    [`${"a".repeat(119)}🇫🇷🇩🇪`, "md", `${"a".repeat(119)}🇫🇷.md`],
    // (the joiners left out, which the web view would turn into "_").
    [`${"a".repeat(118)}👩\u200d💻👩\u200d💻`, "md", `${"a".repeat(118)}👩💻👩💻.md`],
    [`${"a".repeat(119)}👩\u200d💻x`, "md", `${"a".repeat(119)}👩💻.md`],
    ["report\u202egpj.exe", "md", "reportgpj.exe.md"],
    [`${"a".repeat(119)}e\u0301x`, "md", `${"a".repeat(119)}e\u0301.md`],
    // 120 flags are 960 bytes: as many whole flags as a file name holds with a number.
    ["🇫🇷".repeat(120), "html", `${"🇫🇷".repeat(30)}.html`],
    // Nothing but dots and blanks would be no name once the web view has trimmed it.
    ["../", "md", "Untitled document.md"],
    ["..", "txt", "Untitled document.txt"],
    [". / .", "html", "Untitled document.html"],
    [".hidden", "md", ".hidden.md"],
    ["a..", "md", "a...md"],
  ])("%j as .%s is %j", (title, extension, name) => {
    expect(exportFileName(title, extension)).toBe(name);
  });
});

describe("escapeHtml", () => {
  it("writes the five markup characters as decimal references", () => {
    expect(escapeHtml(`<A & B> "x" 'y'`)).toBe("&#60;A &#38; B&#62; &#34;x&#34; &#39;y&#39;");
  });
});

describe("EXPORT_STYLE", () => {
  it("begins and ends with a line feed and holds the rules in order", () => {
    expect(EXPORT_STYLE.startsWith("\n") && EXPORT_STYLE.endsWith("\n")).toBe(true);
    const selectors = EXPORT_STYLE.trim()
      .split("\n")
      .map((rule) => rule.slice(0, rule.indexOf(" {")));
    expect(selectors).toEqual([
      "body",
      "h1, h2, h3, h4",
      "table",
      "td, th",
      "th",
      "blockquote",
      "pre",
      "code",
      "img",
      "ul[data-type=taskList]",
      "ul[data-type=taskList] li",
    ]);
    expect(EXPORT_STYLE).toContain(
      "pre { background: #1c1c1e; color: #f4f2ef; padding: 12px; border-radius: 8px; overflow: auto; }",
    );
  });
});

interface Download {
  name: string;
  type: string;
  text: string;
}

describe("downloadDocument", () => {
  let open: HeadlessEditor;
  let downloads: Promise<Download>[];
  let revoked: string[];

  // The files the page handed out by address, as the web view would fetch them.
  const blobs = new Map<string, Blob>();

  function onClick(event: MouseEvent) {
    const link = event.target as HTMLAnchorElement;
    event.preventDefault();
    expect(link.isConnected).toBe(true);
    const blob = blobs.get(link.href);
    if (!blob) throw new Error(`no file at ${link.href}`);
    downloads.push(blob.text().then((text) => ({ name: link.download, type: blob.type, text })));
  }

  beforeEach(() => {
    open = headlessEditor();
    downloads = [];
    revoked = [];
    const create = URL.createObjectURL.bind(URL);
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      const address = create(blob);
      blobs.set(address, blob as Blob);
      return address;
    });
    const revoke = URL.revokeObjectURL.bind(URL);
    vi.spyOn(URL, "revokeObjectURL").mockImplementation((address) => {
      revoked.push(address);
      revoke(address);
    });
    document.addEventListener("click", onClick);
  });

  afterEach(() => {
    document.removeEventListener("click", onClick);
    vi.restoreAllMocks();
    vi.useRealTimers();
    open.destroy();
  });

  async function onlyDownload(): Promise<Download> {
    const [page, ...more] = await Promise.all(downloads);
    expect(more).toEqual([]);
    if (!page) throw new Error("nothing was downloaded");
    return page;
  }

  const put = (html: string) => open.editor.commands.setContent(html);

  it("downloads the plain text with blocks one blank line apart and no title", async () => {
    put("<h1>Head</h1><ul><li><p>one</p></li><li><p>two</p></li></ul><p>end</p>");
    downloadDocument(open.editor, "Plan", "txt");
    expect(await Promise.all(downloads)).toEqual([
      { name: "Plan.txt", type: "text/plain;charset=utf-8", text: "Head\n\none\n\ntwo\n\nend" },
    ]);
  });

  it("downloads Markdown under the title line, the title escaped like any text", async () => {
    put("<p>2*3</p>");
    downloadDocument(open.editor, "<b>a_b</b>", "md");
    downloadDocument(open.editor, "", "md");
    expect(await Promise.all(downloads)).toEqual([
      {
        name: " b a_b b .md",
        type: "text/markdown;charset=utf-8",
        text: "# \\<b>a\\_b\\</b>\n\n2\\*3\n",
      },
      { name: "Untitled.md", type: "text/markdown;charset=utf-8", text: "# \n\n2\\*3\n" },
    ]);
  });

  it("downloads the web page for any other format, the title escaped in title and heading", async () => {
    put(
      "<p><a href='https://example.com'>go</a></p>" +
        "<ul data-type='taskList'><li data-type='taskItem' data-checked='false'><p>t</p></li></ul>",
    );
    downloadDocument(open.editor, "<A & B>", "pdf", "ja");
    const page = await onlyDownload();
    expect(page.name).toBe(" A & B .html");
    expect(page.type).toBe("text/html;charset=utf-8");
    expect(page.text).toBe(
      '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">' +
        '<meta name="viewport" content="width=device-width,initial-scale=1">' +
        `<title>&#60;A &#38; B&#62;</title><style>${EXPORT_STYLE}</style></head>` +
        `<body><h1>&#60;A &#38; B&#62;</h1>${open.editor.getHTML()}</body></html>`,
    );
    expect(page.text).toContain('data-type="taskList"');
    expect(page.text.split("\n")).toHaveLength(EXPORT_STYLE.split("\n").length);
  });

  it("leaves a script link's text without its link and a script image out of the page", async () => {
    const scriptLink = { type: "link", attrs: { href: "javascript:alert(1)" } };
    const webLink = { type: "link", attrs: { href: "https://example.com" } };
    open.editor.commands.setContent({
      type: "doc",
      content: [
        {
          type: "paragraph",
          content: [
            { type: "text", text: "bad", marks: [scriptLink] },
            { type: "text", text: " good", marks: [webLink] },
          ],
        },
        { type: "image", attrs: { src: "javascript:alert(1)", alt: "bad" } },
        { type: "image", attrs: { src: "https://example.com/a.png", alt: "good" } },
      ],
    });
    downloadDocument(open.editor, "t", "html");
    const page = await onlyDownload();
    const body = page.text.slice(page.text.indexOf("<h1>t</h1>") + "<h1>t</h1>".length);
    expect(body).toBe(
      '<p>bad<a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com"> good</a></p>' +
        '<img src="https://example.com/a.png" alt="good"><p></p></body></html>',
    );
  });

  it("takes the link out of the page at once and frees the address a second later", () => {
    vi.useFakeTimers();
    downloadText("x", "text/plain", "x.txt");
    expect(document.querySelectorAll("a[download]")).toHaveLength(0);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveLength(1);
    expect(revoked[0]).toMatch(/^blob:/);
  });
});
