// The document's plain text as the assistant reads and searches it, with, for every character,
// the editor positions it covers, so a match in the text maps straight back to a document range.
import type { Node } from "@tiptap/pm/model";

export interface PositionedText {
  text: string;
  /** Per character of `text`: the editor position where it starts. */
  startPos: number[];
  /** Per character of `text`: the editor position where it ends. */
  endPos: number[];
}

const OBJECT_REPLACEMENT = "\uFFFC";

/**
 * Text blocks in document order, "\n" between them; inside a block, text as is, a hard break as
 * "\n" and any other inline node as U+FFFC covering the whole node. Blocks without inline content
 * (images, rules) give nothing.
 */
export function plainTextWithPositions(doc: Node): PositionedText {
  const parts: string[] = [];
  const startPos: number[] = [];
  const endPos: number[] = [];
  let previousEnd = -1;
  doc.descendants((block, blockPos) => {
    if (!block.isTextblock) return true;
    const contentStart = blockPos + 1;
    if (previousEnd >= 0) {
      parts.push("\n");
      startPos.push(previousEnd);
      endPos.push(contentStart);
    }
    block.forEach((child, offset) => {
      const pos = contentStart + offset;
      if (child.isText) {
        const text = child.text ?? "";
        parts.push(text);
        for (let i = 0; i < text.length; i++) {
          startPos.push(pos + i);
          endPos.push(pos + i + 1);
        }
      } else {
        parts.push(child.type.name === "hardBreak" ? "\n" : OBJECT_REPLACEMENT);
        startPos.push(pos);
        endPos.push(pos + child.nodeSize);
      }
    });
    previousEnd = contentStart + block.content.size;
    return false;
  });
  return { text: parts.join(""), startPos, endPos };
}
