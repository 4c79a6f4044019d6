import { createElement, type ReactNode } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { cleanup, renderHook, settle } from "../test/render";
import { ToastProvider, useToast } from "./ToastProvider";

const wrap = (children: ReactNode) => createElement(ToastProvider, null, children);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(async () => {
  await cleanup();
  vi.useRealTimers();
});

function shown(container: HTMLElement): string[] {
  const region = container.querySelector("[aria-live=polite]");
  return [...(region?.children ?? [])].map((toast) => toast.textContent ?? "");
}

it("keeps the newest three and lets each go 3.6 s after it appeared", async () => {
  const { current, rendered } = await renderHook(useToast, wrap);
  for (const n of [1, 2, 3, 4, 5]) {
    await settle(() => current()(`toast ${n}`));
    await settle(() => vi.advanceTimersByTime(100));
  }
  expect(shown(rendered.container)).toEqual(["toast 3", "toast 4", "toast 5"]);
  // Toast n appeared at (n - 1) × 100 ms; the clock stands at 500 ms.
  await settle(() => vi.advanceTimersByTime(3350));
  expect(shown(rendered.container)).toEqual(["toast 4", "toast 5"]);
  await settle(() => vi.advanceTimersByTime(200));
  expect(shown(rendered.container)).toEqual([]);
});

it("draws the error tone in red and any other tone as the default", async () => {
  const { current, rendered } = await renderHook(useToast, wrap);
  await settle(() => current()("bad", "error"));
  await settle(() => current()("odd", "loud"));
  const [bad, odd] = [...(rendered.container.querySelector("[aria-live]")?.children ?? [])];
  expect(bad?.className).toContain("bg-red-600");
  expect(odd?.className).toContain("bg-ink");
});
