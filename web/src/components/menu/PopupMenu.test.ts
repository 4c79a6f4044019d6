import { createElement as h } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, click, keyDown, render, settle } from "../../test/render";
import { MenuItem } from "./MenuItem";
import { PopupMenu } from "./PopupMenu";

const picked = vi.fn();

async function renderMenu(kind: "menu" | "dialog" = "menu") {
  const items = (close: () => void) => [
    h(MenuItem, { key: "a", children: "Rename", onSelect: () => (picked("a"), close()) }),
    h(MenuItem, { key: "b", children: "Disabled", disabled: true }),
    h(MenuItem, { key: "c", children: "Starred", active: true }),
    h(MenuItem, { key: "d", children: "Move to trash", danger: true }),
  ];
  const rendered = await render(
    h(PopupMenu, { kind, label: "Document menu", trigger: () => "⋯", children: items }),
  );
  const trigger = rendered.container.querySelector("button") as HTMLButtonElement;
  const panel = () => rendered.container.querySelector(`[role=${kind}]`) as HTMLElement | null;
  return { rendered, trigger, panel };
}

afterEach(async () => {
  await cleanup();
  picked.mockReset();
});

describe("PopupMenu", () => {
  it("opens on a click, points the trigger at the panel and gives items their roles", async () => {
    const { trigger, panel } = await renderMenu();
    expect(trigger.getAttribute("aria-expanded")).toBe("false");
    await settle(() => click(trigger, { detail: 1 }));
    expect(trigger.getAttribute("aria-expanded")).toBe("true");
    expect(trigger.getAttribute("aria-controls")).toBe(panel()?.id);
    const roles = [...(panel()?.querySelectorAll("button") ?? [])].map((b) =>
      b.getAttribute("role"),
    );
    expect(roles).toEqual(["menuitem", "menuitem", "menuitemcheckbox", "menuitem"]);
    expect(document.activeElement).not.toBe(panel()?.querySelector("button"));
    await settle(() => click(trigger, { detail: 1 }));
    expect(panel()).toBeNull();
  });

  it("a keyboard click opens with the first item focused; arrows wrap over enabled items", async () => {
    const { trigger, panel } = await renderMenu();
    trigger.focus();
    await settle(() => click(trigger, { detail: 0 }));
    const names = () => document.activeElement?.textContent;
    expect(names()).toBe("Rename");
    await settle(() => keyDown(document.activeElement as Element, "ArrowDown"));
    expect(names()).toBe("Starred");
    await settle(() => keyDown(document.activeElement as Element, "ArrowDown"));
    await settle(() => keyDown(document.activeElement as Element, "ArrowDown"));
    expect(names()).toBe("Rename");
    await settle(() => keyDown(document.activeElement as Element, "ArrowUp"));
    expect(names()).toBe("Move to trash");
    await settle(() => keyDown(document.activeElement as Element, "Home"));
    expect(names()).toBe("Rename");
    expect(panel()).not.toBeNull();
  });

  it("Arrow Up on the trigger opens on the last item; Escape closes and refocuses the trigger", async () => {
    const { trigger, panel } = await renderMenu();
    trigger.focus();
    await settle(() => keyDown(trigger, "ArrowUp"));
    expect(document.activeElement?.textContent).toBe("Move to trash");
    await settle(() => keyDown(document.activeElement as Element, "Escape"));
    expect(panel()).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it("closes on a press outside and on Tab in a menu; items close only when they ask", async () => {
    const { trigger, panel } = await renderMenu();
    await settle(() => click(trigger, { detail: 1 }));
    await settle(() => (panel()?.querySelectorAll("button")[1] as HTMLButtonElement).click());
    expect(panel()).not.toBeNull();
    await settle(() => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(panel()).toBeNull();
    await settle(() => click(trigger, { detail: 1 }));
    await settle(() => keyDown(trigger, "Tab"));
    expect(panel()).toBeNull();
    await settle(() => click(trigger, { detail: 1 }));
    await settle(() => (panel()?.querySelector("button") as HTMLButtonElement).click());
    expect(picked).toHaveBeenCalledWith("a");
    expect(panel()).toBeNull();
  });

  it("closes a menu on Shift+Tab as the desktop web view sends it (key Unidentified)", async () => {
    const { trigger, panel } = await renderMenu();
    await settle(() => click(trigger, { detail: 1 }));
    await settle(() =>
      keyDown(trigger, "Unidentified", { code: "Tab", keyCode: 9, shiftKey: true }),
    );
    expect(panel()).toBeNull();
  });

  it("as a dialog panel: no menu roles, Tab stays open, active marks the current page", async () => {
    const { trigger, panel } = await renderMenu("dialog");
    expect(trigger.getAttribute("aria-haspopup")).toBe("dialog");
    await settle(() => click(trigger, { detail: 1 }));
    const buttons = [...(panel()?.querySelectorAll("button") ?? [])];
    expect(buttons.map((b) => b.getAttribute("role"))).toEqual([null, null, null, null]);
    expect(buttons[2]?.getAttribute("aria-current")).toBe("page");
    await settle(() => keyDown(trigger, "Tab"));
    expect(panel()).not.toBeNull();
  });
});

describe("MenuItem", () => {
  it("a check item shows a check mark while it is on, and only then", async () => {
    const rendered = await render(
      h(PopupMenu, {
        label: "View",
        trigger: () => "View",
        children: () => [
          h(MenuItem, { key: "on", children: "Show outline", active: true }),
          h(MenuItem, { key: "off", children: "Show comments", active: false }),
          h(MenuItem, { key: "plain", children: "Word count" }),
        ],
      }),
    );
    await settle(() => click(rendered.container.querySelector("button")!, { detail: 1 }));
    const rows = [...rendered.container.querySelectorAll("[role=menu] button")].map((row) => ({
      name: row.textContent,
      checked: row.getAttribute("aria-checked"),
      mark: row.querySelector("svg.lucide-check") !== null,
    }));
    expect(rows).toEqual([
      { name: "Show outline", checked: "true", mark: true },
      { name: "Show comments", checked: "false", mark: false },
      { name: "Word count", checked: null, mark: false },
    ]);
  });
});
