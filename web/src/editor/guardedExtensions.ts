// The link, image and text style extensions with their values checked on the way in (parsed
// HTML, commands) and on the way out (rendered HTML). Values that arrive through the shared
// document skip parsing, so rendering checks them again: the page never shows an address or
// style outside the allowed forms, whatever the document holds.
import { Link } from "@tiptap/extension-link";
import { Image } from "@tiptap/extension-image";
import { Highlight } from "@tiptap/extension-highlight";
import { Color, FontFamily, FontSize } from "@tiptap/extension-text-style";
import { getStyleProperty, type Attribute, type CommandProps } from "@tiptap/core";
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

export const ListedColor = Color.extend({
  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          color: listedStyleOf("color", "color", pickTextColor, (color) => ({
            style: `color: ${color}`,
          })),
        },
      },
    ];
  },
  addCommands() {
    const parent = this.parent?.();
    return {
      ...parent,
      setColor: guardedSetter(parent?.setColor, pickTextColor),
    };
  },
});

export const ListedFontFamily = FontFamily.extend({
  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          fontFamily: listedStyleOf("fontFamily", "font-family", pickFontFamily, (font) => ({
            style: `font-family: ${font}`,
          })),
        },
      },
    ];
  },
  addCommands() {
    const parent = this.parent?.();
    return {
      ...parent,
      setFontFamily: guardedSetter(parent?.setFontFamily, pickFontFamily),
    };
  },
});

export const ListedFontSize = FontSize.extend({
  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          fontSize: listedStyleOf("fontSize", "font-size", pickFontSize, (size) => ({
            style: `font-size: ${size}`,
          })),
        },
      },
    ];
  },
  addCommands() {
    const parent = this.parent?.();
    return {
      ...parent,
      setFontSize: guardedSetter(parent?.setFontSize, pickFontSize),
    };
  },
});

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

function listedStyleOf(
  name: string,
  cssProperty: string,
  pick: (value: unknown) => string | null,
  render: (value: string) => Record<string, string>,
): Attribute {
  return {
    default: null,
    parseHTML: (element) => pick(getStyleProperty(element, cssProperty)),
    renderHTML: (attributes) => {
      const value = pick(attributes[name]);
      return value ? render(value) : {};
    },
  };
}

/** A style command that refuses values outside its list. */
function guardedSetter(
  setter: ((value: string) => (props: CommandProps) => boolean) | undefined,
  pick: (value: unknown) => string | null,
) {
  return (value: string) => (props: CommandProps) => {
    const picked = pick(value);
    return picked !== null && setter !== undefined && setter(picked)(props);
  };
}
