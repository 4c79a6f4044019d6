// The link, image and text style extensions with their values checked on the way in (parsed
// HTML, commands) and on the way out (rendered HTML). Values that arrive through the shared
// document skip parsing, so rendering checks them again: the page never shows an address or
// style outside the allowed forms, whatever the document holds.
import { Link } from "@tiptap/extension-link";
import { Image } from "@tiptap/extension-image";
import { Highlight } from "@tiptap/extension-highlight";
import { Color, FontFamily, FontSize } from "@tiptap/extension-text-style";
import { getStyleProperty, type Attribute, type CommandProps, type Extension } from "@tiptap/core";
import { safeImageSrc, safeLinkHref } from "./safeAddresses";
import { pickFontFamily, pickFontSize, pickHighlightColor, pickTextColor } from "./textStyles";

export const GuardedLink = Link.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      href: {
        default: null,
        parseHTML: (element: HTMLElement) => safeLinkHref(element.getAttribute("href")),
        renderHTML: (attributes: Record<string, unknown>) => ({
          href: safeLinkHref(attributes.href) ?? "",
        }),
      },
    };
  },

  // A link ends where it was made: what is typed right after it (the sentence's period, the
  // next word) is plain text. The library lets links grow at their end while autolinking is on.
  inclusive() {
    return false;
  },
});

export const GuardedImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      src: {
        default: null,
        parseHTML: (element: HTMLElement) => safeImageSrc(element.getAttribute("src")),
        renderHTML: (attributes: Record<string, unknown>) => {
          const src = safeImageSrc(attributes.src);
          return src ? { src } : {};
        },
      },
    };
  },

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
});

type Setter = (value: string) => (props: CommandProps) => boolean;

/** A text style extension whose attribute, and the command that sets it, keep to a list. */
function listedTextStyle(
  base: Extension<{ types: string[] }>,
  attribute: string,
  cssProperty: string,
  pick: (value: unknown) => string | null,
  setter: string,
) {
  return base.extend({
    addGlobalAttributes() {
      return [
        {
          types: this.options.types,
          attributes: { [attribute]: listedStyleOf(attribute, cssProperty, pick) },
        },
      ];
    },
    addCommands() {
      const parent = this.parent?.() as Record<string, Setter> | undefined;
      return { ...parent, [setter]: guardedSetter(parent?.[setter], pick) };
    },
  });
}

export const ListedColor = listedTextStyle(Color, "color", "color", pickTextColor, "setColor");
export const ListedFontFamily = listedTextStyle(
  FontFamily,
  "fontFamily",
  "font-family",
  pickFontFamily,
  "setFontFamily",
);
export const ListedFontSize = listedTextStyle(
  FontSize,
  "fontSize",
  "font-size",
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
            ? { "data-color": color, style: `background-color: ${color}; color: inherit` }
            : {};
        },
      },
    };
  },
});

/** A style attribute parsed and rendered only when its value is listed. */
function listedStyleOf(
  name: string,
  cssProperty: string,
  pick: (value: unknown) => string | null,
): Attribute {
  return {
    default: null,
    parseHTML: (element) => pick(getStyleProperty(element, cssProperty)),
    renderHTML: (attributes) => {
      const value = pick(attributes[name]);
      return value ? { style: `${cssProperty}: ${value}` } : {};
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
