import { createElement as h } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { LocaleProvider } from "../../providers/LocaleProvider";
import { ToastProvider } from "../../providers/ToastProvider";
import { cleanup, render, settle } from "../../test/render";
import { DOWNLOAD_EVENT, DownloadNotices } from "./DownloadNotices";

beforeEach(() => localStorage.setItem("docs_lang", "en"));
afterEach(cleanup);

async function shownAfter(...details: unknown[]) {
  const { container } = await render(
    h(LocaleProvider, null, h(ToastProvider, null, h(DownloadNotices))),
  );
  await settle(() => {
    for (const detail of details) window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail }));
  });
  return [...container.querySelectorAll("[aria-live] > div")].map((toast) => ({
    text: toast.textContent,
    error: toast.className.includes("bg-red-600"),
  }));
}

describe("DownloadNotices", () => {
  it("names the saved file, and shows a failure as an error", async () => {
    expect(
      await shownAfter(
        { outcome: "saved", name: "Plan (1).md" },
        { outcome: "failed", name: "Plan.md" },
      ),
    ).toEqual([
      { text: "Saved to Downloads: Plan (1).md", error: false },
      { text: "Couldn't save Plan.md to your Downloads folder.", error: true },
    ]);
  });

  it("ignores events that do not say what happened to which file", async () => {
    expect(
      await shownAfter(null, "saved", { outcome: "saved" }, { outcome: "other", name: "x" }),
    ).toEqual([]);
  });
});
