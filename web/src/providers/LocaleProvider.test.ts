import { createElement, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ko from "../lang/ko.json";
import { cleanup, renderHook, settle } from "../test/render";
import { LocaleProvider, useI18n } from "./LocaleProvider";

const wrap = (children: ReactNode) => createElement(LocaleProvider, null, children);

beforeEach(() => localStorage.clear());
afterEach(async () => {
  await cleanup();
  vi.restoreAllMocks();
});

describe("LocaleProvider", () => {
  it("starts from the browser languages and marks the document language", async () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["ja-JP", "en"]);
    const i18n = await renderHook(useI18n, wrap);
    expect(i18n.current()).toMatchObject({ locale: "jp", intl: "ja-JP" });
    expect(document.documentElement.lang).toBe("ja");
  });

  it("switching the language re-renders with its texts and stores the code", async () => {
    localStorage.setItem("docs_lang", "en");
    const i18n = await renderHook(useI18n, wrap);
    expect(i18n.current().t("common.close")).toBe("Close");
    await settle(() => i18n.current().setLocale("ko"));
    expect(i18n.current().t("common.close")).toBe(ko.common.close);
    expect(i18n.current().intl).toBe("ko-KR");
    expect(localStorage.getItem("docs_lang")).toBe("ko");
    expect(document.documentElement.lang).toBe("ko");
  });

  it("useI18n outside its provider names both", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(renderHook(useI18n)).rejects.toThrow(
      "useI18n must be used inside <LocaleProvider>",
    );
  });
});
