// The outline of a document: its top-level headings and the one the cursor is in or after.
import type { EditorState } from "@tiptap/pm/state";

export interface OutlineHeading {
  level: number;
  text: string;
  pos: number;
}

export interface Outline {
  headings: OutlineHeading[];
  /** Index of the last heading that starts before the cursor, or -1. */
  current: number;
}

/** Headings directly inside the document; those in lists, quotes or tables do not count. */
export function outlineOf(state: EditorState): Outline {
  const headings: OutlineHeading[] = [];
  state.doc.forEach((node, pos) => {
    if (node.type.name !== "heading") return;
    const level = typeof node.attrs.level === "number" ? node.attrs.level : 1;
    headings.push({ level, text: node.textContent, pos });
  });
  const cursor = state.selection.from;
  let current = -1;
  headings.forEach((heading, index) => {
    if (heading.pos < cursor) current = index;
  });
  return { headings, current };
}

export function sameOutline(a: Outline, b: Outline): boolean {
  return (
    a.current === b.current &&
    a.headings.length === b.headings.length &&
    a.headings.every((heading, i) => {
      const other = b.headings[i]!;
      return (
        heading.level === other.level && heading.text === other.text && heading.pos === other.pos
      );
    })
  );
}
