// The downloaded Markdown file read back by a real CommonMark reader: for every hard document it
// holds the title and the same text, marks and block structure as the editor's document.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { JSONContent } from "@tiptap/core";
import { sanitizeContentJson } from "../contentJson";
import {
  bold,
  br,
  cell,
  code,
  codeMark,
  h,
  hr,
  image,
  italic,
  li,
  link,
  ol,
  p,
  quote,
  row,
  strike,
  table,
  task,
  tasks,
  txt,
  ul,
} from "../testing/contentNodes";
import { headlessEditor, type HeadlessEditor } from "../testing/headlessEditor";
import { contentStructure, markdownStructure } from "../testing/markdownStructure";
import type { Mark } from "../testing/contentNodes";
import { documentMarkdown } from "./documentMarkdown";
import { exportedFile } from "./downloadDocument";

// [what the document holds, its blocks]
const HARD_DOCUMENTS: [string, JSONContent[]][] = [
  [
    "paragraphs that begin like other blocks",
    [
      "# not a heading",
      "###### six",
      "####### seven",
      "#hashtag",
      "1. not a list",
      "7) nor this",
      "123456789. nor this",
      "- not a bullet",
      "+ nor a plus",
      "* nor a star",
      "-",
      "> not a quote",
      ">nor this",
      "---",
      "- - -",
      "***",
      "___",
      "```fence",
      "~~~ tilde fence",
      "    four blanks",
      " one blank",
      "\ttab",
      "| a | b |",
      "[ref]: https://example.com",
    ].map((text) => p(text)),
  ],
  [
    "text that looks like entities, strike-through or HTML",
    [
      p("&copy; &amp; &#169; &#xA9; &nbsp; and a&b; but & alone"),
      p("~~no strike~~ ~nor this~ a~b"),
      p("<div>html</div> <!-- comment --> <br/> a<b"),
      p("<script>alert(1)</script>"),
      p("<https://example.com> and <mail@example.com>"),
      p("[a link](https://example.com) ![an image](https://example.com/a.png)"),
      p("2*3_x [a] \\ `b` **c** __d__ \\*e"),
    ],
  ],
  [
    "lines after line breaks that begin like other blocks",
    [
      p(
        "first",
        br,
        "===",
        br,
        "---",
        br,
        "- bullet",
        br,
        "+ plus",
        br,
        "# heading",
        br,
        "> quote",
      ),
      p("a | b", br, "--- | ---", br, "| --- |", br, ":-: | --:"),
      p("one", br, "2. two", br, "    code", br, "```", br, "~~~"),
      p("two breaks", br, br, "in a row"),
      p(br, "a break first"),
      p("blanks", br, "   after a break"),
    ],
  ],
  [
    "marks, as the editor writes them",
    [
      p(
        txt("bold", bold),
        " ",
        txt("italic", italic),
        " ",
        txt("both", bold, italic),
        " ",
        txt("struck", strike),
        " ",
        txt("2*3_x", codeMark),
        " ",
        txt("go", bold, link("https://example.com")),
      ),
      p(txt("a`b", codeMark), " ", txt("``x", codeMark), " ", txt(" y ", codeMark)),
      p(txt("~x~ &amp; <i>", strike), " ", txt("[*]", bold)),
    ],
  ],
  [
    "headings that end like a closing sequence or hold a line break",
    [h(2, txt("C# and F#")), h(3, txt("a #")), h(1, txt("#")), h(4, txt("a"), br, txt("b"))],
  ],
  [
    "numbered lists three deep, a numbered list under a number",
    [
      ol(
        4,
        li(
          p("four"),
          ol(1, li(p("nested under four"), ol(1, li(p("three deep")), li(p("still three"))))),
        ),
        li(p("five")),
      ),
    ],
  ],
  [
    "a bullet list under a numbered item, and numbers of two widths",
    [
      ol(
        9,
        li(p("nine"), ul(li(p("under nine")))),
        li(p("ten"), ul(li(p("under ten"), ul(li(p("deeper")))))),
        li(p("eleven")),
      ),
    ],
  ],
  [
    "numbered lists not from 1 under bullets and tasks",
    [
      ul(li(p("a"), ol(3, li(p("three"), ul(li(p("x"), tasks(task(true, p("done"))))))))),
      p("between"),
      tasks(task(false, p("open"), ol(5, li(p("five")))), task(true, p("[x] typed"))),
      ol(0, li(p("from one"))),
    ],
  ],
  [
    "code inside list items",
    [
      ul(li(p("a"), code("x\n\n  y\n```")), li(p("b"))),
      ol(10, li(p("ten"), code("z")), li(p("eleven"), code(""))),
      tasks(task(true, p("t"), code("~~~\n# not a heading"))),
    ],
  ],
  [
    "other blocks inside list items",
    [
      ul(
        li(p("quote"), quote(p("quoted"), p("twice"))),
        li(p("heading"), h(2, txt("inside"))),
        li(p("rule"), hr),
        li(p("image"), image("https://example.com/a (1).png", "pic")),
        li(p("two"), p("paragraphs")),
        li(p("table"), table(row("h1", "h2"), row("c1", "c2"))),
        li(p("after"), ul(li(p("list"))), p("text")),
      ),
    ],
  ],
  [
    "blocks inside quotes",
    [
      quote(p("code"), code("line\n\n    indented\n")),
      quote(table(row("a", "b"), row("c", "d"))),
      quote(ul(li(p("a"), quote(p("deep"), ol(2, li(p("two"))))))),
      quote(quote(p("nested")), p("outer")),
    ],
  ],
  [
    "a bullet list followed by a task list and another bullet list",
    [ul(li(p("bullet"))), tasks(task(true, p("task"))), ul(li(p("bullet again")))],
  ],
  [
    "lists of one kind with an empty paragraph between them",
    [ul(li(p("a"))), p(), ul(li(p("b"))), p(), tasks(task(false, p("c")))],
  ],
  [
    "numbered lists next to each other",
    [ol(1, li(p("one"))), ol(3, li(p("three"))), p(), ol(1, li(p("one again")))],
  ],
  [
    "lists next to each other inside a list item and a quote",
    [
      ol(
        1,
        li(p("item"), ul(li(p("a"))), ul(li(p("b")))),
        li(p("numbers"), ol(1, li(p("c"))), ol(2, li(p("d")))),
      ),
      quote(tasks(task(false, p("e"))), ul(li(p("f")))),
    ],
  ],
  [
    "lists holding what a list item begins with",
    [
      ul(li(p("1. one")), li(p("# two")), li(p("    three")), li(p("- four"))),
      p("and an empty item"),
      ul(li(p()), li(p(), ul(li(p("under an empty item"))))),
    ],
  ],
  [
    "tables with markup in their cells",
    [
      table(
        row("a|b", "c"),
        row(cell(p("d"), p("e")), cell(p(txt("x|y", codeMark))), "f"),
        row(
          cell(p("g", br, "h")),
          cell(ul(li(p("in a list")), li(p("two")))),
          cell(h(3, txt("i"))),
        ),
        row(cell(code("j|k")), cell(p("pic"), image("https://example.com/a.png", "a|b"))),
      ),
    ],
  ],
  [
    "line breaks at the end of a paragraph, an item and a quote",
    [
      p("paragraph", br),
      p(txt("bold", bold), br, br),
      p(br),
      ul(li(p("item", br)), li(p("next"))),
      quote(p("quoted", br), p("twice", br)),
      tasks(task(true, p("task", br), p("more", br))),
    ],
  ],
  [
    "items whose first paragraph is empty",
    [
      ul(li(p(), code("x = 1\n  y")), li(p("after"))),
      ol(3, li(p(), p("second paragraph")), li(p(), ol(1, li(p("one")), li(p("two"))))),
      ul(li(p(), ul(li(p(), quote(p("deep")))))),
      ol(1, li(p(), hr), li(p(), h(2, txt("heading")))),
      ul(li(p(), hr, p("under the rule"))),
      ol(1, li(p(), table(row("a", "b"), row("c", "d")))),
      tasks(
        task(false, p(), code("z")),
        task(true, p(), p("text")),
        task(false, p(), ul(li(p("x")))),
      ),
    ],
  ],
  [
    '"!" before a link',
    [
      p("Wow!", txt("see the docs", link("https://example.com/docs"))),
      p("!", txt("[x]", link("https://example.com"))),
    ],
  ],
  [
    "a list numbered from ten digits, read from the largest nine-digit number",
    [
      ol(1234567890, li(p("a")), li(p("b"))),
      p("between"),
      ol(999999998, li(p("c")), li(p("d")), li(p("e"))),
    ],
  ],
  [
    "emphasis nested and crossing inside words",
    [
      p("a", txt("x", strike), txt("word", strike, bold), txt("y", strike), "b"),
      p("a", txt("word", strike, italic), "b"),
      p("x", txt("yz", bold, italic), "w"),
      p(txt("a", bold), txt("b", bold, italic), txt("c", italic), "d"),
      p(
        "un",
        txt("believ", italic),
        "able ",
        txt("(", bold),
        txt("x", bold, strike),
        txt(")", strike),
      ),
      p(
        txt("x", bold, link("https://example.com")),
        txt("y", link("https://example.com")),
        txt("z", bold),
      ),
      p(txt("a ", bold, strike), txt(" b", strike), br, txt(" c", strike, italic)),
    ],
  ],
  [
    "addresses and alt texts",
    [
      p(txt("blank", link("https://example.com/a b"))),
      p(txt("brackets", link("https://example.com/a_(b)"))),
      p(txt("angles", link("https://example.com/<b>"))),
      p(txt("backslash", link("https://example.com/a\\)"))),
      p(txt("entity", link("https://example.com/?a=1&amp;b=2"))),
      image("https://example.com/a (1).png", "a [b] c &copy;"),
      p(txt("script", link("javascript:alert(1)"))),
      image("javascript:alert(1)", "dropped"),
    ],
  ],
];

const TITLE = "Plan #2: &copy; ~draft~ <b> #";

// Runs of each mark and each pair of marks, in paragraphs, headings and items: runs that begin or
// end with a blank, are or end in punctuation, or sit inside a word.
const MARKS: [string, Mark[]][] = [
  ["bold", [bold]],
  ["italic", [italic]],
  ["strike", [strike]],
  ["code", [codeMark]],
];
const MARK_SETS: [string, Mark[]][] = [
  ...MARKS,
  ...MARKS.flatMap(([name, marks], i) =>
    MARKS.slice(i + 1).map(([other, more]): [string, Mark[]] => [
      `${name} and ${other}`,
      [...marks, ...more],
    ]),
  ),
];
const RUNS = ["hello ", " hello", " hi there ", "(x)", '"q"', "«fr»", "word", "x.", "¿y?", "😀"];
// [what is on either side of the run, before, after]
const NEIGHBOURS: [string, string, string][] = [
  ["blanks", "Say ", " world"],
  ["letters of the same word", "a", "b"],
  ["punctuation", "(", ")."],
  ["nothing", "", ""],
];
const MATRIX = MARK_SETS.flatMap(([marksName, marks]) =>
  RUNS.flatMap((run) =>
    NEIGHBOURS.map(([where, before, after]): [string, JSONContent[]] => {
      const inline = [txt(before), txt(run, ...marks), txt(after)].filter((node) => node.text);
      return [
        `${marksName} on ${JSON.stringify(run)} beside ${where}`,
        [p(...inline), h(2, ...inline), ul(li(p(...inline)))],
      ];
    }),
  ),
);

describe("the downloaded Markdown read back by a CommonMark reader", () => {
  let open: HeadlessEditor;
  beforeAll(() => {
    open = headlessEditor();
  });
  afterAll(() => open.destroy());

  it.each([...HARD_DOCUMENTS, ...MATRIX])("%s", (_, content) => {
    open.editor.commands.setContent({ type: "doc", content });
    const { content: markdown } = exportedFile(open.editor, TITLE, "md", "en");
    const title = { type: "heading", level: 1, inline: [{ text: TITLE, marks: [] }] };
    const expected = [title, ...contentStructure(sanitizeContentJson(open.editor.getJSON()))];
    expect(markdownStructure(markdown), markdown).toEqual(expected);
  });
});

// Inline content drawn from pieces that meet each other in every way: letters, blanks, punctuation
// and symbols, markup characters, under any set of marks and two links, with line breaks.
const PIECES = [
  "a",
  "word",
  " ",
  "  ",
  "(x)",
  '"q"',
  "«fr»",
  "!",
  "*",
  "_",
  "~",
  "`",
  "😀",
  "日本",
  "\u00a0",
  "e\u0301",
  ".",
  "1",
  "&copy;",
  "[",
  "\\",
  "$",
];
const RANDOM_MARKS: Mark[] = [
  bold,
  italic,
  strike,
  codeMark,
  link("https://example.com/a"),
  link("https://example.com/b"),
];

function randomInline(next: () => number): JSONContent[] {
  return Array.from({ length: 1 + Math.floor(next() * 6) }, () => {
    if (next() < 0.08) return br;
    const marks = RANDOM_MARKS.filter(() => next() < 0.3);
    // One link at most on a piece of text.
    const [firstLink] = marks.filter((mark) => mark.type === "link");
    const kept = marks.filter((mark) => mark.type !== "link");
    return txt(
      PIECES[Math.floor(next() * PIECES.length)]!,
      ...kept,
      ...(firstLink ? [firstLink] : []),
    );
  });
}

describe("Markdown of generated inline content read back by a CommonMark reader", () => {
  it("reads back as the same text and marks in paragraphs, headings, items and table cells", () => {
    // A fixed sequence (a linear congruential generator), so that a failure repeats.
    let seed = 20261217;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let n = 0; n < 4000; n++) {
      const inline = randomInline(next);
      const blocks = [
        p(...inline),
        h(3, ...inline),
        ol(2, li(p(...inline))),
        table(row(cell(p(...inline), p("next")), "b")),
      ];
      const doc = { type: "doc", content: [blocks[n % blocks.length]!] };
      const markdown = documentMarkdown(doc);
      expect(markdownStructure(markdown), `${JSON.stringify(inline)}\n${markdown}`).toEqual(
        contentStructure(sanitizeContentJson(doc)),
      );
    }
  });
});
