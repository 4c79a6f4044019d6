// The open document as the assistant reads it: plain Markdown of its blocks and the marks a
// reader needs (code, bold, italic, strike, links). Styles that only change the look are left out.
import type { Mark, Node } from "@tiptap/pm/model";

export function documentToMarkdown(doc: Node): string {
  const blocks: string[] = [];
  doc.forEach((block) => blocks.push(blockMarkdown(block)));
  return blocks.join("\n\n");
}

function blockMarkdown(node: Node): string {
  const { attrs } = node;
  switch (node.type.name) {
    case "paragraph":
      return inlineMarkdown(node);
    case "heading": {
      const level = typeof attrs.level === "number" && attrs.level > 0 ? attrs.level : 1;
      return `${"#".repeat(Math.min(6, level))} ${inlineMarkdown(node)}`;
    }
    case "bulletList":
      return listMarkdown(node, () => "- ");
    case "orderedList": {
      const start = typeof attrs.start === "number" && attrs.start !== 0 ? attrs.start : 1;
      return listMarkdown(node, (_, index) => `${start + index}. `);
    }
    case "taskList":
      return listMarkdown(node, (item) => (item.attrs.checked ? "- [x] " : "- [ ] "));
    case "blockquote":
      return childBlocks(node)
        .join("\n\n")
        .split("\n")
        .map((line) => `> ${line}`)
        .join("\n");
    case "codeBlock": {
      const language = typeof attrs.language === "string" ? attrs.language : "";
      return `\`\`\`${language}\n${node.textContent}\n\`\`\``;
    }
    case "horizontalRule":
      return "---";
    case "image": {
      const alt = typeof attrs.alt === "string" ? attrs.alt : "";
      return `![${alt}](${String(attrs.src ?? "")})`;
    }
    case "table":
      return tableMarkdown(node);
    default:
      return node.isTextblock ? inlineMarkdown(node) : node.textContent;
  }
}

function childBlocks(node: Node): string[] {
  const blocks: string[] = [];
  node.forEach((child) => blocks.push(blockMarkdown(child)));
  return blocks;
}

function listMarkdown(list: Node, marker: (item: Node, index: number) => string): string {
  const items: string[] = [];
  list.forEach((item, _, index) => {
    const [first = "", ...rest] = childBlocks(item);
    const more = rest
      .join("\n")
      .split("\n")
      .map((line) => (line === "" ? line : `  ${line}`))
      .join("\n");
    items.push(marker(item, index) + first + (rest.length > 0 ? `\n${more}` : ""));
  });
  return items.join("\n");
}

function tableMarkdown(table: Node): string {
  const rows: string[] = [];
  let firstRowCells = 0;
  table.forEach((row, _, index) => {
    const cells: string[] = [];
    row.forEach((cell) => {
      const text = cell.textBetween(0, cell.content.size, "\n", (leaf) =>
        leaf.type.name === "hardBreak" ? "\n" : "",
      );
      cells.push(text.replace(/\|/g, "\\|").replace(/\n/g, " "));
    });
    rows.push(`| ${cells.join(" | ")} |`);
    if (index === 0) {
      firstRowCells = cells.length;
      rows.push(`| ${Array<string>(firstRowCells).fill("---").join(" | ")} |`);
    }
  });
  return rows.join("\n");
}

function inlineMarkdown(block: Node): string {
  const parts: string[] = [];
  block.forEach((child) => {
    if (child.isText) parts.push(markedText(child.text ?? "", child.marks));
    else if (child.type.name === "hardBreak") parts.push("\n");
  });
  return parts.join("");
}

function markedText(text: string, marks: readonly Mark[]): string {
  const has = (name: string) => marks.some((mark) => mark.type.name === name);
  let out = text;
  if (has("code")) out = `\`${out}\``;
  if (has("bold")) out = `**${out}**`;
  if (has("italic")) out = `*${out}*`;
  if (has("strike")) out = `~~${out}~~`;
  const href: unknown = marks.find((mark) => mark.type.name === "link")?.attrs.href;
  if (typeof href === "string") out = `[${out}](${href})`;
  return out;
}
