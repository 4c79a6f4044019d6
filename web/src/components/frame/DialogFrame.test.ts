import { createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { cleanup, keyDown, render } from "../../test/render";
import { DialogFrame } from "./DialogFrame";

let onClose: ReturnType<typeof vi.fn<() => void>>;

async function openDialog(body = h("input", { "aria-label": "name" })) {
  const opener = document.createElement("button");
  document.body.append(opener);
  opener.focus();
  const rendered = await render(
    h(
      LocaleProvider,
      null,
      h(DialogFrame, { title: "Rename", onClose, footer: h("button", null, "OK") }, body),
    ),
  );
  const dialog = rendered.container.querySelector("[role=dialog]") as HTMLElement;
  return { rendered, dialog, opener, backdrop: dialog.parentElement as HTMLElement };
}

function press(target: Element) {
  target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
}

beforeEach(() => {
  localStorage.setItem("docs_lang", "en");
  onClose = vi.fn<() => void>();
});
afterEach(async () => {
  await cleanup();
  document.body.innerHTML = "";
});

describe("DialogFrame", () => {
  it("is a modal dialog labelled by its title, with a close button", async () => {
    const { dialog } = await openDialog();
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    const title = document.getElementById(dialog.getAttribute("aria-labelledby") ?? "");
    expect(title?.textContent).toBe("Rename");
    const close = dialog.querySelector("button[aria-label=Close]") as HTMLButtonElement;
    close.click();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes on Escape and on a press on the backdrop, not on a press inside", async () => {
    const { dialog, backdrop } = await openDialog();
    press(dialog.querySelector("input") as Element);
    press(dialog);
    expect(onClose).not.toHaveBeenCalled();
    press(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
    keyDown(document.activeElement ?? document.body, "Escape");
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("leaves an Escape that another handler already took", async () => {
    const { dialog } = await openDialog();
    dialog.addEventListener("keydown", (event) => event.preventDefault());
    keyDown(dialog.querySelector("input") as Element, "Escape");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("focuses the first field on opening and gives the focus back on closing", async () => {
    const { rendered, dialog, opener } = await openDialog(
      h(
        "div",
        null,
        h("input", { type: "hidden" }),
        h("button", null, "x"),
        h("textarea", { "aria-label": "note" }),
      ),
    );
    expect(document.activeElement).toBe(dialog.querySelector("textarea"));
    await rendered.unmount();
    expect(document.activeElement).toBe(opener);
  });

  it("focuses a button marked data-autofocus when there is no field", async () => {
    const { dialog } = await openDialog(
      h("div", null, h("button", null, "a"), h("button", { "data-autofocus": "" }, "b")),
    );
    expect(document.activeElement?.textContent).toBe("b");
    expect(dialog.contains(document.activeElement)).toBe(true);
  });

  // Under the desktop web view Shift+Tab comes with `key` "Unidentified"; `code` or `keyCode`
  // still say Tab.
  const TAB_SHAPES: [string, KeyboardEventInit & { key: string }][] = [
    ["key Tab", { key: "Tab" }],
    ["key Unidentified, code Tab", { key: "Unidentified", code: "Tab" }],
    ["key Unidentified, keyCode 9", { key: "Unidentified", keyCode: 9 }],
  ];

  it.each(TAB_SHAPES)(
    "keeps Tab and Shift+Tab inside the dialog (%s)",
    async (_, { key, ...init }) => {
      const { dialog } = await openDialog(
        h("div", null, h("input", { "aria-label": "first" }), h("button", null, "last")),
      );
      const close = dialog.querySelector("button[aria-label=Close]") as HTMLElement;
      const last = [...dialog.querySelectorAll("button")].find((b) => b.textContent === "last");
      // The footer's OK button closes the tab order.
      const ok = [...dialog.querySelectorAll("button")].find((b) => b.textContent === "OK");
      ok?.focus();
      const forward = keyDown(ok as Element, key, init);
      expect(forward.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(close);
      const backward = keyDown(close, key, { ...init, shiftKey: true });
      expect(backward.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(ok);
      last?.focus();
      expect(keyDown(last as Element, key, init).defaultPrevented).toBe(false);
    },
  );

  it.each(TAB_SHAPES)(
    "sends Shift+Tab from a dialog without fields round to its last control (%s)",
    async (_, { key, ...init }) => {
      const { dialog } = await openDialog(h("p", null, "Nothing to type here."));
      expect(document.activeElement).toBe(dialog);
      const backward = keyDown(dialog, key, { ...init, shiftKey: true });
      expect(backward.defaultPrevented).toBe(true);
      expect(document.activeElement?.textContent).toBe("OK");
    },
  );

  it("leaves keys that are not Tab to the page", async () => {
    const { dialog } = await openDialog();
    const ok = [...dialog.querySelectorAll("button")].find((b) => b.textContent === "OK");
    ok?.focus();
    expect(
      keyDown(ok as Element, "Unidentified", { code: "KeyQ", keyCode: 81 }).defaultPrevented,
    ).toBe(false);
    expect(document.activeElement).toBe(ok);
  });
});
