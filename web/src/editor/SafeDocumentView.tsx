// A read-only drawing of stored content JSON that never runs the editor. Every node type, mark
// and attribute it knows is drawn by a fixed rule; everything else is dropped (an unknown node
// keeps only its children). Text is always placed as text and styles as style properties, so no
// stored value can become markup, a script address or a style of its own.
import { Fragment, useState, type CSSProperties, type ReactNode } from "react";
import { headingLevel, tableSpan, wholeNumber } from "./attributeRules";
import { heldJson, type BlockKinds } from "./contentDepth";
import { MISSING_IMAGE_CLASS, missingImageText } from "./imageView";
import { HIGHLIGHT_INK, OWN_TEXT_COLOR_PROPERTY } from "./textStyles";
import {
  previewFont,
  previewHighlight,
  previewImageSrc,
  previewLinkHref,
  previewSize,
  previewTextColor,
} from "./previewRules";

interface StoredNode {
  type?: unknown;
  attrs?: unknown;
  content?: unknown;
  text?: unknown;
  marks?: unknown;
}

const HIGHLIGHT_FALLBACK = "#fef08a";
const ALIGNMENTS = new Set(["center", "right", "justify"]);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function attrsOf(node: StoredNode): Record<string, unknown> {
  return isObject(node.attrs) ? node.attrs : {};
}

function childrenOf(node: StoredNode): StoredNode[] {
  return Array.isArray(node.content) ? node.content.filter(isObject) : [];
}

function alignment(node: StoredNode): CSSProperties | undefined {
  const align = attrsOf(node).textAlign;
  return typeof align === "string" && ALIGNMENTS.has(align)
    ? { textAlign: align as CSSProperties["textAlign"] }
    : undefined;
}

function renderChildren(node: StoredNode): ReactNode[] {
  return childrenOf(node).map((child, index) => renderNode(child, index));
}

function renderText(node: StoredNode, key: number): ReactNode {
  let out: ReactNode = typeof node.text === "string" ? node.text : "";
  const style: CSSProperties = {};
  const marks = Array.isArray(node.marks) ? node.marks.filter(isObject) : [];
  for (const mark of marks) {
    const attrs = isObject(mark.attrs) ? mark.attrs : {};
    switch (mark.type) {
      case "bold":
        out = <strong>{out}</strong>;
        break;
      case "italic":
        out = <em>{out}</em>;
        break;
      case "underline":
        out = <u>{out}</u>;
        break;
      case "strike":
        out = <s>{out}</s>;
        break;
      case "code":
        out = <code>{out}</code>;
        break;
      case "subscript":
        out = <sub>{out}</sub>;
        break;
      case "superscript":
        out = <sup>{out}</sup>;
        break;
      case "link": {
        const href = previewLinkHref(attrs.href);
        if (href !== null) {
          out = (
            <a href={href} target="_blank" rel="noopener noreferrer nofollow">
              {out}
            </a>
          );
        }
        break;
      }
      case "highlight":
        out = (
          <mark
            style={{
              backgroundColor: previewHighlight(attrs.color) ?? HIGHLIGHT_FALLBACK,
              color: HIGHLIGHT_INK,
            }}
          >
            {out}
          </mark>
        );
        break;
      case "textStyle": {
        // The editor offers no background colour for text: none is drawn.
        const color = previewTextColor(attrs.color);
        const fontFamily = previewFont(attrs.fontFamily);
        const fontSize = previewSize(attrs.fontSize);
        if (color !== null) {
          style.color = color;
          (style as Record<string, string>)[OWN_TEXT_COLOR_PROPERTY] = color;
        }
        if (fontFamily !== null) style.fontFamily = fontFamily;
        if (fontSize !== null) style.fontSize = fontSize;
        break;
      }
      default:
        break;
    }
  }
  return Object.keys(style).length > 0 ? (
    <span key={key} style={style}>
      {out}
    </span>
  ) : (
    <Fragment key={key}>{out}</Fragment>
  );
}

function renderNode(node: StoredNode, key: number): ReactNode {
  const attrs = attrsOf(node);
  switch (node.type) {
    case "doc":
      return <Fragment key={key}>{renderChildren(node)}</Fragment>;
    case "text":
      return renderText(node, key);
    case "paragraph": {
      const children = renderChildren(node);
      return (
        <p key={key} style={alignment(node)}>
          {children.length > 0 ? children : <br />}
        </p>
      );
    }
    case "heading": {
      const Heading = `h${headingLevel(attrs.level)}` as const;
      return (
        <Heading key={key} style={alignment(node)}>
          {renderChildren(node)}
        </Heading>
      );
    }
    case "bulletList":
      return <ul key={key}>{renderChildren(node)}</ul>;
    case "orderedList": {
      const start = wholeNumber(attrs.start);
      return (
        <ol key={key} start={Number.isNaN(start) || start === 0 ? 1 : start}>
          {renderChildren(node)}
        </ol>
      );
    }
    case "listItem":
      return <li key={key}>{renderChildren(node)}</li>;
    case "taskList":
      return (
        <ul key={key} data-type="taskList">
          {renderChildren(node)}
        </ul>
      );
    case "taskItem": {
      const checked = attrs.checked === true;
      return (
        <li key={key} data-checked={checked ? "true" : "false"}>
          <label>
            <input type="checkbox" checked={checked} readOnly disabled />
          </label>
          <div>{renderChildren(node)}</div>
        </li>
      );
    }
    case "blockquote":
      return <blockquote key={key}>{renderChildren(node)}</blockquote>;
    case "codeBlock":
      return (
        <pre key={key}>
          <code>
            {childrenOf(node)
              .map((child) => (typeof child.text === "string" ? child.text : ""))
              .join("")}
          </code>
        </pre>
      );
    case "horizontalRule":
      return <hr key={key} />;
    case "hardBreak":
      return <br key={key} />;
    case "image": {
      const src = previewImageSrc(attrs.src);
      if (src === null) return null;
      const alt = typeof attrs.alt === "string" ? attrs.alt : "";
      return <PreviewImage key={key} src={src} alt={alt} />;
    }
    case "table":
      return (
        <div key={key} className="tableWrapper">
          <table>
            <tbody>{renderChildren(node)}</tbody>
          </table>
        </div>
      );
    case "tableRow":
      return <tr key={key}>{renderChildren(node)}</tr>;
    case "tableHeader":
    case "tableCell": {
      const Cell = node.type === "tableHeader" ? "th" : "td";
      const colSpan = tableSpan(attrs.colspan);
      const rowSpan = tableSpan(attrs.rowspan);
      return (
        <Cell
          key={key}
          colSpan={colSpan > 1 ? colSpan : undefined}
          rowSpan={rowSpan > 1 ? rowSpan : undefined}
        >
          {renderChildren(node)}
        </Cell>
      );
    }
    default:
      return Array.isArray(node.content) ? (
        <Fragment key={key}>{renderChildren(node)}</Fragment>
      ) : null;
  }
}

/** An image, or its alt text in a visible box when it cannot be loaded (as in the editor). */
function PreviewImage({ src, alt }: { src: string; alt: string }) {
  const [missing, setMissing] = useState(false);
  if (missing) return <span className={MISSING_IMAGE_CLASS}>{missingImageText(alt, src)}</span>;
  return (
    <img
      src={src}
      alt={alt}
      loading="lazy"
      referrerPolicy="no-referrer"
      onError={() => setMissing(true)}
    />
  );
}

// The preview holds content to the editor's depth: what nests deeper is drawn as its blocks of
// text, as the editor itself would hold it.
const PREVIEW_BLOCKS: BlockKinds = {
  isTextblock: (type) => type === "paragraph" || type === "heading" || type === "codeBlock",
  isLeaf: (type) => type === "image" || type === "horizontalRule",
};

/** Draws stored content read-only; nothing unless it is a document node. */
export function SafeDocumentView({ content }: { content: unknown }) {
  if (!isObject(content) || content.type !== "doc") return null;
  return <div className="doc-content">{renderNode(heldJson(content, PREVIEW_BLOCKS), 0)}</div>;
}
