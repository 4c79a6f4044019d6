// The downloaded Markdown file read back by two real CommonMark readers: for every hard document
// it holds the title and the same text, marks and block structure as the editor's document.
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
  merged,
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
import {
  contentStructure,
  markdownStructure,
  type Block,
  type Reader,
} from "../testing/markdownStructure";
import type { Mark } from "../testing/contentNodes";
import { documentMarkdown, titleMarkdown } from "./documentMarkdown";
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

// Characters that JavaScript counts as white space and CommonMark does not: the line and
// paragraph separators, the byte order mark and the vertical tab.
const SEPARATORS = ["\u2028", "\u2029", "\ufeff", "\v"];

HARD_DOCUMENTS.push(
  [
    "merged table cells, over columns, over rows and over both",
    [
      table(
        row("h1", "h2", "h3"),
        row(merged(2, 1, p("a1"), p("a2")), "a3"),
        row("b1", "b2", "b3"),
      ),
      table(
        row("h1", "h2", "h3"),
        row(merged(1, 2, p("a1"), p("b1")), "a2", "a3"),
        row("b2", "b3"),
      ),
      table(
        row("h1", "h2", "h3", "h4"),
        row("a1", merged(2, 2, p("a2 b3")), "a4"),
        row("b1", "b4"),
        row("c1", "c2", "c3", "c4"),
      ),
      table(row(merged(2, 1, p("wide header")), "h3"), row("a1", "a2", "a3")),
      table(row(merged(1, 2, p("tall header")), "h2"), row("a2")),
      ul(li(p("in an item"), table(row("h1", "h2"), row(merged(2, 1, p("both")))))),
    ],
  ],
  [
    "marks beside the separators JavaScript counts as white space",
    SEPARATORS.flatMap((separator) =>
      [[bold], [italic], [strike], [bold, italic], [codeMark]].flatMap((marks) => [
        p(txt("Note:", ...marks), `${separator}the next line`),
        p(`the line before${separator}`, txt("(x)", ...marks), "."),
        p("a", txt(`${separator}(x)`, ...marks), txt(`y${separator}`, ...marks), separator, "b"),
        p(txt(`"q"${separator}`, ...marks), separator, txt("_", ...marks), "word"),
      ]),
    ),
  ],
  [
    "line breaks in alt texts",
    [
      image("https://example.com/a.png", "first\n\nsecond"),
      image("https://example.com/b.png", "carriage\r\rreturns\r\nand\n# a heading"),
      ul(li(p("item"), image("https://example.com/c.png", "in\n\nan item"))),
      table(row(cell(image("https://example.com/d.png", "in\n\na cell")), "x")),
    ],
  ],
  [
    "line feeds and carriage returns inside texts",
    [
      p("a line feed\n# inside a text"),
      p("carriage\r- return"),
      p("both\r\n> at once\n\nand a blank line"),
      p(txt("bold\n# across", bold), " and ", txt("code\n- across", codeMark)),
      h(2, txt("a heading\nwith\r\nbreaks")),
      ul(li(p(txt("code\r- in an item", codeMark)), code("a block\r- in an item\r\n# here"))),
      ol(1, li(p("number\n2. two"))),
      quote(p("quoted\n- not a list")),
      table(row(cell(p("cell\r\nsplit")), cell(p(txt("code\n| pipe", codeMark))))),
      code("carriage\rreturn\r\nline"),
    ],
  ],
);

const TITLE = "Plan #2: &copy; ~draft~ <b> #";

// Each reader reads every document; commonmark.js, which has no strike-through, reads it without.
const READERS: Reader[] = ["markdown-it", "commonmark.js"];

function withoutStrike(node: JSONContent): JSONContent {
  return {
    ...node,
    ...(node.marks ? { marks: node.marks.filter((mark) => mark.type !== "strike") } : {}),
    ...(node.content ? { content: node.content.map(withoutStrike) } : {}),
  };
}

/** The Markdown of a document as `by` reads it, beside what it should read as. */
function readBack(doc: JSONContent, by: Reader, title?: string): [Block[], Block[], string] {
  const shown = by === "commonmark.js" ? withoutStrike(doc) : doc;
  const body = documentMarkdown(shown);
  const markdown = title === undefined ? body : `${titleMarkdown(title)}\n\n${body}`;
  const heading: Block[] =
    title === undefined
      ? []
      : [{ type: "heading", level: 1, inline: [{ text: title, marks: [] }] }];
  return [
    markdownStructure(markdown, by),
    [...heading, ...contentStructure(sanitizeContentJson(shown))],
    markdown,
  ];
}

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

describe("the downloaded Markdown read back by two CommonMark readers", () => {
  let open: HeadlessEditor;
  beforeAll(() => {
    open = headlessEditor();
  });
  afterAll(() => open.destroy());

  it.each([...HARD_DOCUMENTS, ...MATRIX])("%s", (_, content) => {
    open.editor.commands.setContent({ type: "doc", content });
    const json = open.editor.getJSON();
    for (const by of READERS) {
      const [read, expected, markdown] = readBack(json, by, TITLE);
      // The file the download writes is the one markdown-it reads.
      if (by === "markdown-it")
        expect(markdown).toBe(exportedFile(open.editor, TITLE, "md", "en").content);
      expect(read, `${by}:\n${markdown}`).toEqual(expected);
    }
  });
});

// [the table, its cells as a reader should lay them out: rows of cell texts]
const MERGED_GRIDS: [string, JSONContent, string[][]][] = [
  [
    "two cells of a row merged",
    table(row("h1", "h2", "h3"), row(merged(2, 1, p("a1"), p("a2")), "a3")),
    [
      ["h1", "h2", "h3"],
      ["a1 a2", "", "a3"],
    ],
  ],
  [
    "two cells of a column merged",
    table(row("h1", "h2", "h3"), row(merged(1, 2, p("a1"), p("b1")), "a2", "a3"), row("b2", "b3")),
    [
      ["h1", "h2", "h3"],
      ["a1 b1", "a2", "a3"],
      ["", "b2", "b3"],
    ],
  ],
  [
    "a block of two by two in the middle, a cell after it in each row",
    table(
      row("h1", "h2", "h3", "h4"),
      row("a1", merged(2, 2, p("a2"), p("b3")), "a4"),
      row("b1", "b4"),
      row("c1", "c2", "c3", "c4"),
    ),
    [
      ["h1", "h2", "h3", "h4"],
      ["a1", "a2 b3", "", "a4"],
      ["b1", "", "", "b4"],
      ["c1", "c2", "c3", "c4"],
    ],
  ],
  [
    "merged header cells",
    table(row(merged(2, 2, p("h1")), "h3"), row("a3"), row("b1", "b2", "b3")),
    [
      ["h1", "", "h3"],
      ["", "", "a3"],
      ["b1", "b2", "b3"],
    ],
  ],
  [
    "the first column merged down to the end, and the rest of a row merged whole",
    table(
      row(merged(1, 3, p("h1")), "h2", "h3"),
      row(merged(2, 1, p("a2"), p("a3"))),
      row("b2", "b3"),
    ),
    [
      ["h1", "h2", "h3"],
      ["", "a2 a3", ""],
      ["", "b2", "b3"],
    ],
  ],
];

describe("merged table cells read back by two CommonMark readers", () => {
  let open: HeadlessEditor;
  beforeAll(() => {
    open = headlessEditor();
  });
  afterAll(() => open.destroy());

  it.each(MERGED_GRIDS)("%s: every cell under its own header", (_, content, grid) => {
    open.editor.commands.setContent({ type: "doc", content: [content] });
    const rows = grid.map((cells) => cells.map((text) => (text ? [{ text, marks: [] }] : [])));
    for (const by of READERS) {
      const [read, , markdown] = readBack(open.editor.getJSON(), by);
      expect(read, `${by}:\n${markdown}`).toEqual([{ type: "table", rows }]);
    }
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
  // (A vertical tab at a line's end has no form that markdown-it reads back: it drops the
  // character and reads its reference as U+FFFD.)
  ...SEPARATORS.filter((separator) => separator !== "\v"),
  "\n",
  "\r",
  "\r\n",
  "x\n# y",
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

// [where the inline content stands, the block that holds it]
const HOLDERS: [string, (inline: JSONContent[]) => JSONContent][] = [
  ["paragraphs", (inline) => p(...inline)],
  ["headings", (inline) => h(3, ...inline)],
  ["list items", (inline) => ol(2, li(p(...inline)))],
  ["table cells", (inline) => table(row(cell(p(...inline), p("next")), "b"))],
];

describe("Markdown of generated inline content read back by two CommonMark readers", () => {
  it.each(HOLDERS.map(([where, holder], i) => [where, holder, i] as const))(
    "reads back as the same text and marks in %s",
    (_, holder, i) => {
      // A fixed sequence for each holder (a linear congruential generator), so that a failure
      // repeats.
      let seed = 20261217 + i;
      const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
      for (let n = 0; n < 1000; n++) {
        const inline = randomInline(next);
        const doc = { type: "doc", content: [holder(inline)] };
        for (const by of READERS) {
          const [read, expected, markdown] = readBack(doc, by);
          expect(read, `${by}: ${JSON.stringify(inline)}\n${markdown}`).toEqual(expected);
        }
      }
    },
  );
});
