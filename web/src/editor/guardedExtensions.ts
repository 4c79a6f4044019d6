// The extensions whose attributes reach the page, with every value checked by the rules of
// attributeRules.ts on the way in (parsed HTML, commands) and on the way out (rendered HTML).
// Values that arrive through the shared document skip parsing; the state guard
// (attributeGuard.ts) puts those right before anything is drawn, and rendering checks again, so
// the page never shows a value outside the allowed forms, whatever the document holds.
import { Link } from "@tiptap/extension-link";
import { Image } from "@tiptap/extension-image";
import { Heading } from "@tiptap/extension-heading";
import { CodeBlock } from "@tiptap/extension-code-block";
import { OrderedList, TaskItem } from "@tiptap/extension-list";
import { TableCell, TableHeader } from "@tiptap/extension-table";
import { Highlight } from "@tiptap/extension-highlight";
import { Color, FontFamily, FontSize } from "@tiptap/extension-text-style";
import {
  getStyleProperty,
  type Attribute,
  type Attributes,
  type CommandProps,
  type Extension,
  type Mark,
  type Node,
} from "@tiptap/core";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { attributeRule, checkedAttrs } from "./attributeRules";
import { imageView } from "./imageView";
import { safeImageSrc } from "./safeAddresses";
import {
  HIGHLIGHT_INK,
  OWN_TEXT_COLOR_PROPERTY,
  pickFontFamily,
  pickFontSize,
  pickHighlightColor,
  pickTextColor,
} from "./textStyles";

/** The attributes of `type` with the ruled ones checked when parsed and when rendered. */
function checkedAttributes(type: string, attributes: Attributes): Attributes {
  return Object.fromEntries(
    Object.entries(attributes).map(([name, attribute]): [string, Attribute] => {
      const rule = attributeRule(type, name);
      if (!rule) return [name, attribute];
      const { parseHTML, renderHTML } = attribute;
      const checked: Attribute = {
        ...attribute,
        // Without a parse rule of its own the attribute's text goes to the rule as it is: the
        // rules read numbers from text themselves, and an alt text "2" stays a text. Nothing
        // found stays nothing, so the element's own rule (a heading's level) or the default holds.
        parseHTML: (element) => {
          const found = parseHTML ? parseHTML(element) : element.getAttribute(name);
          return found === null || found === undefined ? found : rule(found);
        },
      };
      if (attribute.rendered !== false) {
        checked.renderHTML = (attrs) => {
          const value = rule(attrs[name]);
          if (renderHTML) return renderHTML({ ...attrs, [name]: value });
          return value === null || value === undefined ? {} : { [name]: value };
        };
      }
      return [name, checked];
    }),
  );
}

/** The node as drawn: its own drawing reads some attributes straight from the node. */
function drawnNode(node: ProseMirrorNode): ProseMirrorNode {
  const attrs = checkedAttrs(node.type.name, node.attrs);
  return attrs === null || attrs === node.attrs
    ? node
    : node.type.create(attrs, node.content, node.marks);
}

function guardedNode<Options, Storage>(base: Node<Options, Storage>): Node<Options, Storage> {
  return base.extend({
    addAttributes() {
      return checkedAttributes(base.name, this.parent?.() ?? {});
    },
    renderHTML({ node, HTMLAttributes }) {
      return this.parent!({ node: drawnNode(node), HTMLAttributes });
    },
  });
}

function guardedMark<Options, Storage>(base: Mark<Options, Storage>): Mark<Options, Storage> {
  return base.extend({
    addAttributes() {
      return checkedAttributes(base.name, this.parent?.() ?? {});
    },
  });
}

// A link ends where it was made: what is typed right after it (the sentence's period, the next
// word) is plain text. The library lets links grow at their end while autolinking is on.
export const GuardedLink = guardedMark(Link).extend({
  inclusive() {
    return false;
  },
});
export const GuardedHeading = guardedNode(Heading);
export const GuardedCodeBlock = guardedNode(CodeBlock);
export const GuardedOrderedList = guardedNode(OrderedList);
export const GuardedTaskItem = guardedNode(TaskItem);
export const GuardedTableCell = guardedNode(TableCell);
export const GuardedTableHeader = guardedNode(TableHeader);

export const GuardedImage = guardedNode(Image).extend({
  parseHTML() {
    return [
      {
        tag: "img[src]",
        getAttrs: (element) => (safeImageSrc(element.getAttribute("src")) ? null : false),
      },
    ];
  },

  addCommands() {
    const parent = this.parent?.();
    const setImage = parent?.setImage;
    return {
      ...parent,
      setImage: (options) => (props) => {
        const src = safeImageSrc(options.src);
        return src !== null && setImage !== undefined && setImage({ ...options, src })(props);
      },
    };
  },

  addNodeView() {
    return imageView;
  },
});

type Setter = (value: string) => (props: CommandProps) => boolean;

/**
 * A text style extension whose attribute, and the command that sets it, keep to a list. The value
 * is read from the first CSS property and drawn into each of them.
 */
function listedTextStyle(
  base: Extension<{ types: string[] }>,
  attribute: string,
  cssProperties: readonly string[],
  pick: (value: unknown) => string | null,
  setter: string,
) {
  return base.extend({
    addGlobalAttributes() {
      return [
        {
          types: this.options.types,
          attributes: { [attribute]: listedStyleOf(attribute, cssProperties, pick) },
        },
      ];
    },
    addCommands() {
      const parent = this.parent?.() as Record<string, Setter> | undefined;
      return { ...parent, [setter]: guardedSetter(parent?.[setter], pick) };
    },
  });
}

export const ListedColor = listedTextStyle(
  Color,
  "color",
  ["color", OWN_TEXT_COLOR_PROPERTY],
  pickTextColor,
  "setColor",
);
export const ListedFontFamily = listedTextStyle(
  FontFamily,
  "fontFamily",
  ["font-family"],
  pickFontFamily,
  "setFontFamily",
);
export const ListedFontSize = listedTextStyle(
  FontSize,
  "fontSize",
  ["font-size"],
  pickFontSize,
  "setFontSize",
);

export const ListedHighlight = Highlight.extend({
  addAttributes() {
    return {
      color: {
        default: null,
        parseHTML: (element: HTMLElement) =>
          pickHighlightColor(
            element.getAttribute("data-color") ?? getStyleProperty(element, "background-color"),
          ),
        renderHTML: (attributes: Record<string, unknown>) => {
          const color = pickHighlightColor(attributes.color);
          return color
            ? { "data-color": color, style: `background-color: ${color}; color: ${HIGHLIGHT_INK}` }
            : {};
        },
      },
    };
  },
});

/** A style attribute parsed and rendered only when its value is listed. */
function listedStyleOf(
  name: string,
  cssProperties: readonly string[],
  pick: (value: unknown) => string | null,
): Attribute {
  return {
    default: null,
    parseHTML: (element) => pick(getStyleProperty(element, cssProperties[0]!)),
    renderHTML: (attributes) => {
      const value = pick(attributes[name]);
      if (!value) return {};
      return { style: cssProperties.map((property) => `${property}: ${value}`).join("; ") };
    },
  };
}

/** A style command that refuses values outside its list. */
function guardedSetter(setter: Setter | undefined, pick: (value: unknown) => string | null) {
  return (value: string) => (props: CommandProps) => {
    const picked = pick(value);
    return picked !== null && setter !== undefined && setter(picked)(props);
  };
}
