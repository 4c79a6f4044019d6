import { afterEach, describe, expect, it } from "vitest";
import type { JSONContent } from "@tiptap/core";
import {
  bold,
  cell,
  h,
  br,
  code,
  hr,
  codeMark,
  italic,
  li,
  link,
  merged,
  ol,
  p,
  row,
  strike,
  task,
  txt,
  ul,
  image,
  table,
} from "../testing/contentNodes";
import { headlessEditor, type HeadlessEditor } from "../testing/headlessEditor";
import { documentMarkdown } from "./documentMarkdown";

// [what the case is, the top-level blocks, the Markdown]
const CASES: [string, JSONContent[], string][] = [
  [
    "markup characters get a backslash",
    [p(txt("2*3_x [a] \\ `b`"))],
    "2\\*3\\_x \\[a\\] \\\\ \\`b\\`",
  ],
  ["the same text as code is not escaped", [p(txt("2*3_x", codeMark))], "`2*3_x`"],
  ["bold, italic and strike", [p(txt("a", bold, italic), txt("b", strike))], "***a***~~b~~"],
  [
    "a bold link",
    [p(txt("go", bold, link("https://example.com")))],
    "[**go**](https://example.com)",
  ],
  ["underline, colour and highlight leave no trace", [p(txt("u", { type: "underline" }))], "u"],
  [
    "a hard break ends the line with two blanks",
    [p(txt("a"), { type: "hardBreak" }, txt("b"))],
    "a  \nb",
  ],
  [
    "heading levels",
    [1, 4].map((level) => ({ type: "heading", attrs: { level }, content: [txt("T")] })),
    "# T\n\n#### T",
  ],
  ["a heading without a level", [{ type: "heading", content: [txt("T")] }], "# T"],
  ["a horizontal rule", [{ type: "horizontalRule" }], "---"],
  ["an image", [image("https://example.com/a.png", "A")], "![A](https://example.com/a.png)"],
  [
    "a quote of two paragraphs",
    [{ type: "blockquote", content: [p(txt("one")), p(txt("two"))] }],
    "> one\n>\n> two",
  ],
  [
    "a list inside a quote stays inside it",
    [{ type: "blockquote", content: [ul(li(p(txt("a"))), li(p(txt("b"))))] }],
    "> - a\n> - b",
  ],
  [
    "a code block, its language not written",
    [{ type: "codeBlock", attrs: { language: "js" }, content: [txt("a *b*\n<i>")] }],
    "```\na *b*\n<i>\n```",
  ],
  [
    "an ordered list starting at 3",
    [{ type: "orderedList", attrs: { start: 3 }, content: [li(p(txt("a"))), li(p(txt("b")))] }],
    "3. a\n4. b",
  ],
  [
    "an ordered list starting at 0 starts at 1",
    [{ type: "orderedList", attrs: { start: 0 }, content: [li(p(txt("a")))] }],
    "1. a",
  ],
  [
    "a task list",
    [{ type: "taskList", content: [task(true, p(txt("done"))), task(false, p(txt("open")))] }],
    "- [x] done\n- [ ] open",
  ],
  [
    "nested lists are indented by two blanks per level",
    [ul(li(p(txt("a")), ul(li(p(txt("b")), ul(li(p(txt("c"))))))))],
    "- a\n  - b\n    - c",
  ],
  ["an empty item", [ul(li())], "-"],
  [
    "a table cell with |",
    [{ type: "table", content: [row("a|b"), row("c")] }],
    "| a\\|b |\n| --- |\n| c |",
  ],
  [
    "rows of 2 and 3 cells give 3 columns",
    [{ type: "table", content: [row("a", "b"), row("c", "d", "e")] }],
    "| a | b |  |\n| --- | --- | --- |\n| c | d | e |",
  ],
  [
    "a line break inside a cell keeps the row whole",
    [
      {
        type: "table",
        content: [
          {
            type: "tableRow",
            content: [
              { type: "tableCell", content: [p(txt("a"), { type: "hardBreak" }, txt("b"))] },
            ],
          },
        ],
      },
    ],
    "| a b |\n| --- |",
  ],
  ["a table without rows", [{ type: "table", content: [] }, p(txt("after"))], "after"],
  [
    "a merged cell writes its text in its first place and empty cells where it reaches",
    [
      table(
        row("h1", "h2", "h3"),
        row(merged(2, 1, p("a1"), p("a2")), "a3"),
        row(merged(1, 2, p("b1"), p("c1")), "b2", "b3"),
        row("c2", "c3"),
      ),
    ],
    "| h1 | h2 | h3 |\n| --- | --- | --- |\n| a1 a2 |  | a3 |\n| b1 c1 | b2 | b3 |\n|  | c2 | c3 |",
  ],
  [
    "a cell merged past the last row ends there",
    [table(row(merged(1, 5, p("h1")), "h2"), row("a2"))],
    "| h1 | h2 |\n| --- | --- |\n|  | a2 |",
  ],
  // Nothing in the text is read as raw HTML.
  [
    "a < in text gets a backslash",
    [p(txt("<script>alert(1)</script> a<b"))],
    "\\<script>alert(1)\\</script> a\\<b",
  ],
  ["an autolink in text stays text", [p(txt("<https://example.com>"))], "\\<https://example.com>"],
  // Separators that JavaScript counts as white space and CommonMark does not.
  [
    "marks beside a line separator, a paragraph separator and a byte order mark",
    [
      p(txt("Note:", bold), "\u2028the next line"),
      p(txt("Note:", italic), "\u2029the next paragraph"),
      p("\ufeff", txt("(x)", strike), "y"),
    ],
    "**Note:**&#8232;the next line\n\n*Note:*&#8233;the next paragraph\n\n&#65279;~~(x)~~&#121;",
  ],
  // A line break inside an alt text or a text begins no block.
  [
    "line breaks in an alt text are blanks",
    [image("https://example.com/a.png", "first\n\nsecond\r\nthird\rfourth")],
    "![first  second third fourth](https://example.com/a.png)",
  ],
  [
    "a line feed in a text is a line break, a carriage return a character reference",
    [p("a line feed\n# inside a text"), p("carriage\r- return"), p("both\r\n> at once")],
    "a line feed  \n\\# inside a text\n\ncarriage&#13;- return\n\nboth  \n\\> at once",
  ],
  [
    "line feeds and carriage returns in code inside a list item, where a carriage return is a blank",
    [ul(li(p(txt("a\r- b", codeMark), " ", txt("c\nd", codeMark)), code("e\rf\r\ng")))],
    "- `a - b` `c`  \n  `d`\n\n  ```\n  e f\n  g\n  ```",
  ],
  [
    "a line feed in a heading or a cell is a blank",
    [h(2, "a\nb"), table(row(cell(p(txt("c\r\nd", codeMark)))))],
    "## a b\n\n| `c d` |\n| --- |",
  ],
  // A code span never ends early.
  ["a code span holding a backtick", [p(txt("a`b", codeMark))], "``a`b``"],
  ["a code span holding two backticks", [p(txt("a``b`c", codeMark))], "```a``b`c```"],
  ["a code span starting with a backtick", [p(txt("`a", codeMark))], "`` `a ``"],
  ["a code span ending with a backtick", [p(txt("a`", codeMark))], "`` a` ``"],
  ["a code span of blanks at both ends keeps them", [p(txt(" a ", codeMark))], "`  a  `"],
  // A code block never ends early.
  ["a code block holding a fence", [code("a\n```\nb")], "````\na\n```\nb\n````"],
  ["a code block holding a longer fence", [code("`````")], "``````\n`````\n``````"],
  // An address stays one address.
  [
    "a link address with a blank",
    [p(txt("x", link("https://example.com/a b")))],
    "[x](<https://example.com/a b>)",
  ],
  [
    "a link address with brackets",
    [p(txt("x", link("https://example.com/a_(b)")))],
    "[x](<https://example.com/a_(b)>)",
  ],
  [
    "a link address with angle brackets",
    [p(txt("x", link("https://example.com/<b>")))],
    "[x](<https://example.com/%3Cb%3E>)",
  ],
  [
    "a link address with a backslash",
    [p(txt("x", link("https://example.com/a\\)")))],
    "[x](<https://example.com/a\\\\)>)",
  ],
  [
    "an image address with a blank and a bracket",
    [image("https://example.com/a (1).png", "A")],
    "![A](<https://example.com/a (1).png>)",
  ],
  [
    "an image's alt text with square brackets",
    [image("https://example.com/a.png", "a [b] c")],
    "![a \\[b\\] c](https://example.com/a.png)",
  ],
  // Only what a viewer would read as structure is escaped.
  [
    "text that begins no block is written as it is",
    [p(txt("#hashtag 1.5 kg, a & b, C#, a-b, +1, x > y = z, 2023. year"))],
    "#hashtag 1.5 kg, a & b, C#, a-b, +1, x > y = z, 2023. year",
  ],
  [
    "a block marker at the start of a line gets a backslash",
    [p(txt("# h")), p(txt("> q")), p(txt("- b")), p(txt("+ b")), p(txt("---"))],
    "\\# h\n\n\\> q\n\n\\- b\n\n\\+ b\n\n\\---",
  ],
  ["a number that would begin a list", [p(txt("1. a")), p(txt("7) b"))], "1\\. a\n\n7\\) b"],
  ["a leading blank as a character reference", [p(txt("    code"))], "&#32;   code"],
  ["a run of = or - under a line", [p(txt("a"), { type: "hardBreak" }, txt("==="))], "a  \n\\==="],
  [
    "a line that is only a line break",
    [p(txt("a"), { type: "hardBreak" }, { type: "hardBreak" }, txt("b"))],
    "a  \n\\\nb",
  ],
  ["entities and tildes", [p(txt("&copy; & ~~x~~"))], "\\&copy; & \\~\\~x\\~\\~"],
  [
    "a heading's closing #",
    [{ type: "heading", attrs: { level: 2 }, content: [txt("a #")] }],
    "## a \\#",
  ],
  // Every line of a block inside a list item carries the item's indent.
  [
    "a numbered item's lines are indented by the width of its number",
    [
      {
        type: "orderedList",
        attrs: { start: 9 },
        content: [li(p(txt("a")), ul(li(p(txt("b"))))), li(p(txt("c")), ul(li(p(txt("d")))))],
      },
    ],
    "9. a\n   - b\n10. c\n    - d",
  ],
  [
    "a code block inside a list item",
    [ul(li(p(txt("a")), code("x\n\ny")))],
    "- a\n\n  ```\n  x\n\n  y\n  ```",
  ],
  [
    "a list that cannot follow a line directly comes after a blank line",
    [
      ul(
        li(p(txt("a")), {
          type: "orderedList",
          attrs: { start: 3 },
          content: [li(p(txt("b")))],
        }),
      ),
    ],
    "- a\n\n  3. b",
  ],
  [
    "a list inside a table cell leaves its words in the cell",
    [
      {
        type: "table",
        content: [
          {
            type: "tableRow",
            content: [{ type: "tableCell", content: [ul(li(p(txt("a"))), li(p(txt("b"))))] }],
          },
        ],
      },
    ],
    "| a b |\n| --- |",
  ],
  // Emphasis that opens and closes where it stands.
  [
    "blanks at a run's ends go outside it",
    [p("Say ", txt("hello ", bold), "world")],
    "Say **hello** world",
  ],
  [
    "a letter outside a delimiter that meets punctuation is a character reference",
    [p("a", txt("(x)", italic), "b")],
    "&#97;*(x)*&#98;",
  ],
  ["bold and italic of a part of a word", [p("x", txt("yz", bold, italic), "w")], "x***yz***w"],
  [
    "a blank at a paragraph's end is a character reference",
    [p("a ", txt("b", bold), " ")],
    "a **b**&#32;",
  ],
  // Line breaks, items and numbers a reader reads as written.
  ["a line break at a paragraph's end is dropped", [p("a", br), p(br)], "a"],
  [
    "an item whose first paragraph is empty begins with its next block",
    [ul(li(p(), code("x"))), ol(1, li(p(), p("y")))],
    "- ```\n  x\n  ```\n\n1. y",
  ],
  ["a rule first in an item", [ul(li(p(), hr))], "- ___"],
  [
    '"!" before a link',
    [p("Wow!", txt("see", link("https://example.com")))],
    "Wow\\![see](https://example.com)",
  ],
  [
    "numbers beyond nine digits are written as the largest nine-digit number",
    [ol(1234567890, li(p("a")), li(p("b")))],
    "999999999. a\n999999999. b",
  ],
  // No script address reaches the file.
  ["a script link is dropped, its text kept", [p(txt("x", link("javascript:alert(1)")))], "x"],
  [
    "an image by a script address is dropped",
    [image("javascript:alert(1)", "A"), p(txt("after"))],
    "after",
  ],
];

describe("documentMarkdown", () => {
  it.each(CASES)("%s", (_, content, markdown) => {
    expect(documentMarkdown({ type: "doc", content })).toBe(`${markdown}\n`);
  });

  it("joins top-level blocks with a blank line and trims the ends", () => {
    const doc = { type: "doc", content: [p(), p(txt("a")), p(txt("b")), p()] };
    expect(documentMarkdown(doc)).toBe("a\n\nb\n");
  });
});

describe("documentMarkdown of the editor's own document", () => {
  let open: HeadlessEditor | null = null;
  afterEach(() => open?.destroy());

  it("writes what was put in through the editor, with the real schema's attributes", () => {
    open = headlessEditor();
    const { editor } = open;
    editor.commands.setContent(
      "<h2>Plan</h2><p>2*3 <code>a`b</code> <a href='https://example.com/a (1)'>go</a></p>" +
        "<ul data-type='taskList'><li data-type='taskItem' data-checked='true'><p>done</p></li></ul>" +
        "<ol start='3'><li><p>three</p></li></ol><pre><code>```</code></pre>",
    );
    expect(documentMarkdown(editor.getJSON())).toBe(
      "## Plan\n\n2\\*3 ``a`b`` [go](<https://example.com/a (1)>)\n\n- [x] done\n\n3. three\n\n" +
        "````\n```\n````\n",
    );
  });
});
