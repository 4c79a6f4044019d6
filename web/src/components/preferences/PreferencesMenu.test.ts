import { createElement as h } from "react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { ThemeProvider } from "../../providers/ThemeProvider";
import { cleanup, click, render, settle } from "../../test/render";
import { PreferencesMenu } from "./PreferencesMenu";

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("docs_lang", "en");
});
afterEach(cleanup);

async function openMenu() {
  const { container } = await render(
    h(ThemeProvider, null, h(LocaleProvider, null, h(PreferencesMenu))),
  );
  const trigger = container.querySelector("button[aria-haspopup=dialog]") as HTMLButtonElement;
  await settle(() => click(trigger, { detail: 1 }));
  return { container, trigger, panel: () => container.querySelector("[role=dialog]") };
}

it("picking a language switches the page, marks it current and closes the menu", async () => {
  const { trigger, panel } = await openMenu();
  expect(trigger.getAttribute("title")).toBe("Theme & language");
  const current = panel()?.querySelector("[aria-current=true]");
  expect(current?.textContent).toBe("English");
  const japanese = [...(panel()?.querySelectorAll("button[lang]") ?? [])].find(
    (b) => b.textContent === "日本語",
  );
  expect(japanese?.getAttribute("lang")).toBe("ja");
  await settle(() => click(japanese as Element));
  expect(panel()).toBeNull();
  expect(localStorage.getItem("docs_lang")).toBe("jp");
  expect(trigger.textContent).toContain("日本語");
  expect(trigger.getAttribute("title")).not.toBe("Theme & language");
});

it("the theme switch is a radio group that stores the choice", async () => {
  const { panel } = await openMenu();
  const radios = [...(panel()?.querySelectorAll("[role=radio]") ?? [])];
  expect(radios.map((r) => [r.getAttribute("aria-label"), r.getAttribute("aria-checked")])).toEqual(
    [
      ["System", "true"],
      ["Light", "false"],
      ["Dark", "false"],
    ],
  );
  await settle(() => click(radios[2] as Element));
  expect(localStorage.getItem("docs_theme")).toBe("dark");
  expect(document.documentElement.classList.contains("dark")).toBe(true);
  expect(panel()?.querySelector("[aria-label=Dark]")?.getAttribute("aria-checked")).toBe("true");
});
