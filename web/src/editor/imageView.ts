// An image as the editor draws it: the picture, or, when it cannot be loaded, its alt text in a
// visible box. A picture that fails to load is drawn at no size at all, so without the box an
// image whose address is gone (or only answers over http, which the page does not load) would be
// there, exported and counted, and never seen.
import type { NodeViewRenderer } from "@tiptap/core";

export const MISSING_IMAGE_CLASS = "doc-image-missing";

/** What the box of an image that did not load says: its alt text, else its address. */
export function missingImageText(alt: unknown, src: unknown): string {
  if (typeof alt === "string" && alt.trim() !== "") return alt;
  return typeof src === "string" ? src : "";
}

export const imageView: NodeViewRenderer = ({ node, HTMLAttributes }) => {
  const dom = document.createElement("div");
  const image = document.createElement("img");
  // The attributes have been through the image's render rules: only checked values are here.
  for (const [name, value] of Object.entries(HTMLAttributes)) {
    if (value !== null && value !== undefined) image.setAttribute(name, String(value));
  }
  image.addEventListener(
    "error",
    () => {
      const box = document.createElement("span");
      box.className = MISSING_IMAGE_CLASS;
      box.textContent = missingImageText(HTMLAttributes.alt, HTMLAttributes.src);
      image.replaceWith(box);
    },
    { once: true },
  );
  dom.append(image);
  return {
    dom,
    // Another address or alt text draws the image again, from the start.
    update: (updated) => updated.sameMarkup(node),
    ignoreMutation: () => true,
  };
};
