import { describe, expect, it } from "vitest";
import type { CommentThread } from "./commentTypes";
import { threadsInTab } from "./threadOrder";

interface Shape {
  id: string;
  start?: number | null;
  createdAt?: string;
  resolved?: boolean;
  deleted?: boolean;
}

function thread({ id, createdAt = "2026-01-01T00:00:00.000Z", resolved, deleted }: Shape) {
  return {
    id,
    content: id,
    author: null,
    createdAt,
    updatedAt: createdAt,
    isDeleted: deleted === true,
    isMine: false,
    resolvedAt: resolved ? "2026-02-01T00:00:00.000Z" : null,
    resolvedBy: null,
    replies: [],
  } satisfies CommentThread;
}

function order(shapes: Shape[], tab: "open" | "resolved") {
  const starts = new Map(shapes.map((shape) => [shape.id, shape.start ?? null]));
  return threadsInTab(shapes.map(thread), tab, (t) => starts.get(t.id) ?? null).map((t) => t.id);
}

describe("thread order", () => {
  it.each<[string, Shape[], "open" | "resolved", string[]]>([
    [
      "open threads follow the text",
      [
        { id: "late", start: 40 },
        { id: "early", start: 3 },
        { id: "middle", start: 12 },
      ],
      "open",
      ["early", "middle", "late"],
    ],
    [
      "at the same place the newer comes first",
      [
        { id: "older", start: 5, createdAt: "2026-01-01T10:00:00.000Z" },
        { id: "newer", start: 5, createdAt: "2026-01-02T09:00:00.000Z" },
      ],
      "open",
      ["newer", "older"],
    ],
    [
      "threads without a resolving anchor go last, newer first among them",
      [
        { id: "gone-old", start: null, createdAt: "2026-01-01T00:00:00.000Z" },
        { id: "anchored", start: 90 },
        { id: "gone-new", start: null, createdAt: "2026-01-03T00:00:00.000Z" },
      ],
      "open",
      ["anchored", "gone-new", "gone-old"],
    ],
    [
      "the open tab leaves out resolved and deleted threads",
      [
        { id: "open", start: 1 },
        { id: "resolved", start: 0, resolved: true },
        { id: "deleted", start: 0, deleted: true },
      ],
      "open",
      ["open"],
    ],
    [
      "the resolved tab keeps the list's order and leaves out deleted ones",
      [
        { id: "second", start: 50, resolved: true },
        { id: "open", start: 1 },
        { id: "first", start: 2, resolved: true },
        { id: "deleted", resolved: true, deleted: true },
      ],
      "resolved",
      ["second", "first"],
    ],
  ])("%s", (_case, shapes, tab, expected) => {
    expect(order(shapes, tab)).toEqual(expected);
  });
});
