import { createElement as h } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, settle } from "../test/render";
import { MAX_CONTENT_DEPTH } from "./contentDepth";
import { SafeDocumentView } from "./SafeDocumentView";

afterEach(cleanup);

const text = (value: string, marks: unknown[] = []) => ({ type: "text", text: value, marks });
const para = (...content: unknown[]) => ({ type: "paragraph", content });

// One stored document holding every kind of value a hostile or older writer could leave behind.
const HOSTILE = {
  type: "doc",
  content: [
    para(text("js", [{ type: "link", attrs: { href: "javascript:alert(1)" } }])),
    para(text("js-caps", [{ type: "link", attrs: { href: " JaVaScRiPt:alert(1)" } }])),
    para(text("data", [{ type: "link", attrs: { href: "data:text/html,<script>x</script>" } }])),
    para(text("vb", [{ type: "link", attrs: { href: "vbscript:msgbox(1)" } }])),
    para(text("app path", [{ type: "link", attrs: { href: "/d/loc_x" } }])),
    para(text("web", [{ type: "link", attrs: { href: "  https://example.com/a  " } }])),
    para(text("mail", [{ type: "link", attrs: { href: "MAILTO:a@example.com" } }])),
    { type: "image", attrs: { src: "data:image/png;base64,AAAA", alt: "bad" } },
    { type: "image", attrs: { src: "https://example.com/i.png", alt: "good", onerror: "x()" } },
    para(text("url colour", [{ type: "highlight", attrs: { color: "url(https://x/y)" } }])),
    para(text("red", [{ type: "highlight", attrs: { color: "red" } }])),
    para(text("listed", [{ type: "highlight", attrs: { color: "#FDE68A" } }])),
    para(
      text("styled", [
        {
          type: "textStyle",
          attrs: {
            color: "url(javascript:x)",
            backgroundColor: "#abc",
            fontFamily: "Georgia, 'Noto Serif KR', serif",
            fontSize: "12px",
          },
        },
      ]),
    ),
    para(text("huge", [{ type: "textStyle", attrs: { fontSize: "1000px" } }])),
    para(text("giant", [{ type: "textStyle", attrs: { fontSize: "999em" } }])),
    para(text("rem", [{ type: "textStyle", attrs: { fontSize: "999rem" } }])),
    para(text("unlisted size", [{ type: "textStyle", attrs: { fontSize: "13px" } }])),
    para(text("clear", [{ type: "textStyle", attrs: { color: "transparent" } }])),
    para(text("white", [{ type: "textStyle", attrs: { color: "#ffffff" } }])),
    para(text("any font", [{ type: "textStyle", attrs: { fontFamily: "Comic Sans MS" } }])),
    para(text("spaced", [{ type: "textStyle", attrs: { fontSize: "12 px" } }])),
    para(text("font;", [{ type: "textStyle", attrs: { fontFamily: "x; background: url(y)" } }])),
    { type: "heading", attrs: { level: 6, textAlign: "center" }, content: [text("six")] },
    { type: "heading", attrs: { level: "x", textAlign: "left" }, content: [text("ex")] },
    { type: "script", content: [para(text("kept child"))] },
    { type: "iframe", attrs: { src: "https://evil.example" } },
    para(text('<img src=x onerror="alert(1)"><script>alert(2)</script>')),
    para(),
    {
      type: "orderedList",
      attrs: { start: "x" },
      content: [{ type: "listItem", content: [para(text("one"))] }],
    },
    {
      type: "taskList",
      content: [{ type: "taskItem", attrs: { checked: "true" }, content: [para(text("task"))] }],
    },
    {
      type: "codeBlock",
      content: [text("let a", [{ type: "bold" }]), text(" = 1;")],
    },
    {
      type: "table",
      content: [
        {
          type: "tableRow",
          content: [
            { type: "tableHeader", attrs: { colspan: 2, rowspan: 1 }, content: [para(text("h"))] },
            { type: "tableCell", attrs: { colspan: "1", rowspan: "3" }, content: [para()] },
          ],
        },
      ],
    },
  ],
};

const ALLOWED_ELEMENTS = new Set(
  "div p br h1 h2 h3 h4 ul ol li label input blockquote pre code hr img table tbody tr th td span strong em u s sub sup a mark".split(
    " ",
  ),
);
const ALLOWED_ATTRIBUTES = new Set(
  "class style href target rel src alt loading referrerpolicy start data-type data-checked type checked disabled readonly colspan rowspan".split(
    " ",
  ),
);

async function draw(content: unknown) {
  const { container } = await render(h(SafeDocumentView, { content }));
  return container;
}

function byText(root: Element, wanted: string): Element {
  const found = [...root.querySelectorAll("*")].find(
    (element) => element.children.length === 0 && element.textContent === wanted,
  );
  if (!found) throw new Error(`no element with the text ${wanted}`);
  return found;
}

describe("SafeDocumentView with hostile content", () => {
  it("leaves nothing unsafe in the page", async () => {
    const root = await draw(HOSTILE);
    for (const element of root.querySelectorAll("*")) {
      expect(ALLOWED_ELEMENTS.has(element.localName), element.localName).toBe(true);
      for (const attribute of element.attributes) {
        expect(ALLOWED_ATTRIBUTES.has(attribute.name), attribute.name).toBe(true);
      }
    }
    for (const link of root.querySelectorAll("a")) {
      expect(link.getAttribute("href")).toMatch(/^(https?|mailto):/i);
    }
    for (const image of root.querySelectorAll("img")) {
      expect(image.getAttribute("src")).toMatch(/^https?:/i);
    }
    const values = [...root.querySelectorAll("*")].flatMap((element) =>
      [...element.attributes].map((attribute) => attribute.value),
    );
    expect(values.join(" ")).not.toMatch(/url\(|javascript:|vbscript:|data:/i);
  });

  it("draws each value by its rule", async () => {
    const root = await draw(HOSTILE);
    const links = [...root.querySelectorAll("a")].map((a) => [
      a.textContent,
      a.getAttribute("href"),
    ]);
    expect(links).toEqual([
      ["web", "https://example.com/a"],
      ["mail", "MAILTO:a@example.com"],
    ]);
    const link = root.querySelector("a")!;
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer nofollow");
    for (const name of ["js", "js-caps", "data", "vb", "app path"]) {
      expect(byText(root, name).closest("a")).toBeNull();
    }

    const images = root.querySelectorAll("img");
    expect(images).toHaveLength(1);
    expect(images[0]!.getAttribute("alt")).toBe("good");
    expect(images[0]!.getAttribute("loading")).toBe("lazy");
    expect(images[0]!.getAttribute("referrerpolicy")).toBe("no-referrer");

    const marks = [...root.querySelectorAll("mark")].map(
      (m) => (m as HTMLElement).style.backgroundColor,
    );
    // Only the colours the editor's highlight offers; anything else its default.
    expect(marks).toEqual(["#fef08a", "#fef08a", "#fde68a"]);

    const styled = byText(root, "styled") as HTMLElement;
    expect(styled.style.color).toBe("");
    expect(styled.style.backgroundColor).toBe("");
    expect(styled.style.fontFamily).toContain("Georgia");
    expect(styled.style.fontSize).toBe("12px");
    // Sizes, colours and families the toolbar does not offer are not drawn.
    for (const name of [
      "huge",
      "spaced",
      "font;",
      "giant",
      "rem",
      "unlisted size",
      "clear",
      "white",
      "any font",
    ]) {
      expect(byText(root, name).closest("span")).toBeNull();
    }

    expect(byText(root, "six").localName).toBe("h4");
    expect((byText(root, "six") as HTMLElement).style.textAlign).toBe("center");
    expect(byText(root, "ex").localName).toBe("h1");
    expect(byText(root, "ex").getAttribute("style")).toBeNull();

    expect(byText(root, "kept child").localName).toBe("p");
    expect(root.querySelector("iframe, script")).toBeNull();
    expect(root.textContent).toContain('<img src=x onerror="alert(1)"><script>alert(2)</script>');

    const empty = [...root.querySelectorAll("p")].find((p) => p.textContent === "")!;
    expect(empty.innerHTML).toBe("<br>");

    expect(root.querySelector("ol")!.getAttribute("start")).toBe("1");
    const task = root.querySelector("[data-type=taskList] li")!;
    expect(task.getAttribute("data-checked")).toBe("false");
    const box = task.querySelector("input")!;
    expect([box.checked, box.disabled, box.readOnly]).toEqual([false, true, true]);

    expect(root.querySelector("pre code")!.innerHTML).toBe("let a = 1;");
    expect(root.querySelector(".tableWrapper > table > tbody > tr")).not.toBeNull();
    expect(root.querySelector("th")!.getAttribute("colspan")).toBe("2");
    expect(root.querySelector("th")!.hasAttribute("rowspan")).toBe(false);
    expect(root.querySelector("td")!.hasAttribute("colspan")).toBe(false);
    expect(root.querySelector("td")!.getAttribute("rowspan")).toBe("3");
  });

  it("asks for an http image over https, and shows the alt text of one that does not load", async () => {
    const root = await draw({
      type: "doc",
      content: [
        { type: "image", attrs: { src: "http://example.com/a.png", alt: "Chart" } },
        { type: "image", attrs: { src: "https://example.com/gone.png" } },
      ],
    });
    const [upgraded, gone] = [...root.querySelectorAll("img")];
    expect(upgraded!.getAttribute("src")).toBe("https://example.com/a.png");
    await settle(() => upgraded!.dispatchEvent(new Event("error")));
    await settle(() => gone!.dispatchEvent(new Event("error")));
    expect(root.querySelector("img")).toBeNull();
    expect([...root.querySelectorAll(".doc-image-missing")].map((box) => box.textContent)).toEqual([
      "Chart",
      "https://example.com/gone.png",
    ]);
  });

  it.each([[null], ["doc"], [[]], [{ type: "paragraph", content: [] }], [{ content: [] }]])(
    "draws nothing for %j",
    async (content) => {
      expect((await draw(content)).innerHTML).toBe("");
    },
  );

  it("draws a document in the editor's content class", async () => {
    const root = await draw({ type: "doc" });
    expect(root.innerHTML).toBe('<div class="doc-content"></div>');
  });

  it("draws content nested 5,000 levels deep within the editor's depth, its text kept", async () => {
    let node: Record<string, unknown> = para(text("The deepest words"));
    for (let level = 0; level < 5_000; level++) node = { type: "blockquote", content: [node] };
    const root = await draw({ type: "doc", content: [node] });
    expect(byText(root, "The deepest words").localName).toBe("p");
    let depth = 0;
    for (let at: Element | null = byText(root, "The deepest words"); at; at = at.parentElement) {
      if (at.localName === "blockquote") depth++;
    }
    expect(depth).toBeLessThanOrEqual(MAX_CONTENT_DEPTH);
  });
});
