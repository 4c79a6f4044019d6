// A template's first blocks drawn small: headings as a line of their text, tables as a box,
// everything else as a grey bar.
import type { JSONContent } from "@tiptap/core";

const BLOCKS_SHOWN = 9;

function firstText(node: JSONContent): string {
  if (typeof node.text === "string") return node.text;
  for (const child of node.content ?? []) {
    const text = firstText(child);
    if (text) return text;
  }
  return "";
}

function Block({ node }: { node: JSONContent }) {
  if (node.type === "heading") {
    const first = node.attrs?.level === 1;
    return (
      <p
        className={`truncate text-ink ${first ? "text-[10px] font-bold" : "text-[7.5px] font-semibold"}`}
      >
        {firstText(node)}
      </p>
    );
  }
  if (node.type === "table") return <div className="h-5 rounded-sm border border-line-strong" />;
  return <div className="h-1.5 w-4/5 rounded-full bg-line" />;
}

export function TemplateThumbnail({ content }: { content: JSONContent }) {
  const blocks = (content.content ?? []).slice(0, BLOCKS_SHOWN);
  return (
    <div aria-hidden="true" className="flex h-full flex-col gap-1.5 overflow-hidden px-3 pt-3">
      {blocks.map((node, index) => (
        <Block key={index} node={node} />
      ))}
    </div>
  );
}
