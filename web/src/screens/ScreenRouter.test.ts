import { createElement as h } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadDeferredScreens } from "../entry/deferredScreens";
import { PageRoot } from "../PageRoot";
import { answer, resetFakeNative } from "../test/fakeNative";
import { cleanup, render, settle } from "../test/render";

vi.mock("../bridge/native", () => import("../test/fakeNative"));
// The home screen has tests of its own; here it only has to be the one chosen.
vi.mock("./home/HomePage", async () => {
  const { createElement } = await import("react");
  const { RoutePlaceholder } = await import("../test/RoutePlaceholder");
  return { HomePage: () => createElement(RoutePlaceholder, { route: "/" }) };
});
// The account pages have tests of their own too.
vi.mock("./auth/SignInPage", async () => {
  const { createElement } = await import("react");
  const { RoutePlaceholder } = await import("../test/RoutePlaceholder");
  return { SignInPage: () => createElement(RoutePlaceholder, { route: "/signin" }) };
});
vi.mock("./auth/SignUpPage", async () => {
  const { createElement } = await import("react");
  const { RoutePlaceholder } = await import("../test/RoutePlaceholder");
  return { SignUpPage: () => createElement(RoutePlaceholder, { route: "/signup" }) };
});
// The document screen has tests of its own; here it only has to show which document it got.
vi.mock("./editor/DocumentRoute", async () => {
  const { createElement } = await import("react");
  const { RoutePlaceholder } = await import("../test/RoutePlaceholder");
  return {
    DocumentRoute: ({ documentId }: { documentId: string }) =>
      createElement(RoutePlaceholder, { route: "/d/:id", param: documentId }),
  };
});

// The page loads the document screen's script once it has painted; these cases start after that.
beforeAll(() => loadDeferredScreens());
beforeEach(() => {
  resetFakeNative();
  localStorage.setItem("docs_lang", "en");
  answer("auth_restore", () => ({ status: "anonymous", user: null }));
  answer("window.set_title", () => null);
});
afterEach(async () => {
  await cleanup();
  window.history.replaceState(null, "", "#/");
});

async function screenFor(hash: string) {
  window.history.replaceState(null, "", hash);
  const { container } = await render(h(PageRoot));
  await settle();
  const main = container.querySelector("main");
  return { route: main?.dataset.route, text: main?.textContent, container };
}

describe("ScreenRouter", () => {
  it.each<[string, string, string]>([
    ["#/", "/", "/"],
    ["", "/", "/"],
    ["#/signin", "/signin", "/signin"],
    ["#/signup?redirect=%2F", "/signup", "/signup"],
    ["#/signin/", "/", "/"],
    ["#/d/loc_1?template=meeting", "/d/:id", "/d/:id loc_1"],
    ["#//d//loc_1/", "/d/:id", "/d/:id loc_1"],
    ["#/d/a%20b", "/d/:id", "/d/:id a b"],
    ["#/d/loc_1/extra", "/", "/"],
    ["#/d/%E0%A4%A", "/", "/"],
    ["#/nowhere", "/", "/"],
  ])("%s shows %s", async (hash, route, text) => {
    expect(await screenFor(hash)).toMatchObject({ route, text });
  });

  it("shows a loading status until the session is known", async () => {
    let finish: (value: unknown) => void = () => {};
    answer("auth_restore", () => new Promise((resolve) => (finish = resolve)));
    const { container } = await render(h(PageRoot));
    expect(container.querySelector("[role=status]")?.textContent).toBe("Loading…");
    expect(container.querySelector("main")).toBeNull();
    await settle(() => finish({ status: "anonymous", user: null }));
    expect(container.querySelector("main")?.dataset.route).toBe("/");
  });

  it("follows hash changes", async () => {
    const { container } = await screenFor("#/");
    const changed = new Promise((resolve) =>
      window.addEventListener("hashchange", resolve, { once: true }),
    );
    window.location.hash = "#/d/loc_2";
    await settle(() => changed);
    expect(container.querySelector("main")?.textContent).toBe("/d/:id loc_2");
  });
});
