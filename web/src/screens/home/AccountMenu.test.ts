import { act } from "react";
import { expect, it, vi } from "vitest";
import { answer, callsOf } from "../../test/fakeNative";
import { click } from "../../test/render";
import { ann, freshPageForEachTest, mountHome } from "../../test/homeHarness";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

freshPageForEachTest();

const corner = (container: HTMLElement) => container.querySelector("header > div:last-child")!;

it("signed out: the preferences and a Sign in link", async () => {
  const { container } = await mountHome();
  const links = [...corner(container).querySelectorAll("a")];
  expect(links.map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
    ["Sign in", "#/signin"],
  ]);
  expect(corner(container).querySelector("[aria-label='Theme & language']")).not.toBeNull();
});

it("signed in: the avatar opens the account, each entry closing it first", async () => {
  answer("opener.open_address", () => null);
  const { container } = await mountHome({ user: ann });
  const trigger = corner(container).querySelector<HTMLElement>("button[aria-label=Account]")!;
  expect(trigger.querySelector("[title]")).toBeNull();
  await act(async () => click(trigger, { detail: 1 }));
  const panel = () => corner(container).querySelector("[role=dialog]");
  expect(panel()?.textContent).toContain("Annann@example.com");
  const entries = [...panel()!.querySelectorAll(":scope > button")].map((b) => b.textContent);
  expect(entries).toEqual([
    "Profile",
    "Go to Quorvane",
    "Platform (opens in a new tab)",
    "Sign out",
  ]);
  const profile = [...panel()!.querySelectorAll("button")].find((b) => b.textContent === "Profile");
  await act(async () => click(profile!));
  expect(panel()).toBeNull();
  expect(callsOf("opener.open_address")).toEqual([{ address: "https://quorvane.ai/profile" }]);
});
