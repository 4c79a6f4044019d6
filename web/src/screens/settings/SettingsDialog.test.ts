import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import type { LocalInfo } from "../../bridge/types";
import { answer, callsOf } from "../../test/fakeNative";
import { click } from "../../test/render";
import { fakeDocument, fakeDocumentStore } from "../home/testing/fakeDocumentStore";
import {
  ann,
  deferred,
  freshPageForEachTest,
  mountHome,
  tick,
  typeInto,
} from "../../test/homeHarness";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));

const info = (documentCount: number): LocalInfo => ({
  documentCount,
  dataDir: "/home/ann/.local/share/ai.quorvane.docs",
  apiBaseUrl: "https://api.quorvane.ai",
  version: "0.1.0",
});

freshPageForEachTest();

/** The home page with two local documents; `local_info` counts the store as it stands. */
async function openSettings({
  user,
  localInfo,
}: { user?: typeof ann; localInfo?: () => unknown } = {}) {
  const local = fakeDocumentStore([fakeDocument("loc_1"), fakeDocument("loc_2")]);
  answer("local_info", localInfo ?? (() => info(local.docs.length)));
  const home = await mountHome({ user, local });
  const settingsButton = [...home.container.querySelectorAll("aside > button")].at(-1)!;
  await act(async () => click(settingsButton));
  await tick();
  const dialog = () => home.container.querySelector<HTMLElement>("[role=dialog]");
  const button = (text: string) =>
    [...(dialog()?.querySelectorAll("button") ?? [])].find((b) => b.textContent?.trim() === text);
  const field = () => dialog()?.querySelector<HTMLInputElement>("input[aria-label]");
  return { ...home, dialog, button, field };
}

describe("the settings dialog", () => {
  it("shows the count, the data directory and the version", async () => {
    const { dialog } = await openSettings();
    expect(dialog()?.textContent).toContain("2 documents saved on this computer");
    expect(dialog()?.textContent).toContain("/home/ann/.local/share/ai.quorvane.docs");
    expect(dialog()?.textContent).toContain("Quorvane Docs for desktop 0.1.0");
  });

  it.each([
    [0, "0 documents saved on this computer", true],
    [1, "1 document saved on this computer", false],
  ])("with %i documents reads %j; the wipe is disabled: %s", async (count, line, disabled) => {
    const { dialog, button } = await openSettings({ localInfo: () => info(count) });
    expect(dialog()?.textContent).toContain(line);
    expect(button("Delete all documents on this computer")?.disabled).toBe(disabled);
  });

  it("keeps the wipe disabled and the count loading while local_info fails", async () => {
    const { dialog, button } = await openSettings({
      localInfo: () => {
        throw "no data directory";
      },
    });
    expect(dialog()?.textContent).toContain("Loading…");
    expect(button("Delete all documents on this computer")?.disabled).toBe(true);
  });

  it("needs the Korean word in Korean: not DELETE, and blanks around it are fine", async () => {
    localStorage.setItem("docs_lang", "ko");
    const { button, field, dialog } = await openSettings();
    await act(async () => click(button("이 컴퓨터의 모든 문서 삭제")!));
    expect(dialog()?.textContent).toContain("확인하려면 삭제을(를) 입력하세요.");
    const confirm = () => button("영구 삭제");
    await typeInto(field()!, "DELETE");
    expect(confirm()?.disabled).toBe(true);
    await typeInto(field()!, "  삭제 ");
    expect(confirm()?.disabled).toBe(false);
  });

  it("wipes: the toast, the event, the count 0, and the home list empties", async () => {
    const home = await openSettings();
    answer("local_wipe", () => {
      home.local.docs.length = 0;
      return null;
    });
    const changed = vi.fn();
    window.addEventListener("docs-desktop:local-changed", changed);
    await act(async () => click(home.button("Delete all documents on this computer")!));
    await typeInto(home.field()!, "DELETE");
    await act(async () => click(home.button("Delete forever")!));
    await tick();
    window.removeEventListener("docs-desktop:local-changed", changed);
    expect(callsOf("local_wipe")).toEqual([{ confirm: "DELETE_LOCAL_DOCUMENTS" }]);
    expect(home.toasts()).toEqual(["Documents on this computer were deleted."]);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(home.dialog()?.textContent).toContain("0 documents saved on this computer");
    expect(home.field()).toBeNull();
    expect(home.titles()).toEqual([]);
  });

  it("a failed wipe shows the generic error and keeps the panel with the typed word", async () => {
    const home = await openSettings();
    answer("local_wipe", () => {
      throw "CONFIRMATION_REQUIRED";
    });
    await act(async () => click(home.button("Delete all documents on this computer")!));
    await typeInto(home.field()!, "DELETE");
    await act(async () => click(home.button("Delete forever")!));
    await tick();
    expect(home.toasts()).toEqual(["Something went wrong. Please try again."]);
    expect(home.field()?.value).toBe("DELETE");
    expect(home.button("Delete forever")?.disabled).toBe(false);
    expect(home.titles()).toHaveLength(2);
  });

  it("counts only the newest local_info answer", async () => {
    const home = await openSettings();
    const answers = [deferred<LocalInfo>(), deferred<LocalInfo>()];
    let asked = 0;
    answer("local_info", () => answers[asked++]?.promise);
    answer("local_wipe", () => null);
    await act(async () => click(home.button("Delete all documents on this computer")!));
    await typeInto(home.field()!, "DELETE");
    await act(async () => click(home.button("Delete forever")!));
    await tick();
    // One call as the wipe started, one as it ended; the later one answers first.
    expect(asked).toBe(2);
    await act(async () => answers[1]?.resolve(info(0)));
    await act(async () => answers[0]?.resolve(info(2)));
    expect(home.dialog()?.textContent).toContain("0 documents saved on this computer");
  });

  it("signed in: the e-mail and Sign out, which keeps the dialog open", async () => {
    const { dialog, button } = await openSettings({ user: ann });
    expect(dialog()?.textContent).toContain("ann@example.com");
    await act(async () => click(button("Sign out")!));
    await tick();
    expect(callsOf("auth_logout")).toHaveLength(1);
    expect(dialog()?.textContent).toContain("You're using Quorvane Docs without an account.");
    const signIn = dialog()?.querySelector("a");
    expect(signIn?.getAttribute("href")).toBe("#/signin");
    await act(async () => click(signIn!));
    expect(dialog()).toBeNull();
    expect(window.location.hash).toBe("#/signin");
  });
});
