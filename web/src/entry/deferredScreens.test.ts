import { createElement as h, Suspense } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, settle } from "../test/render";

vi.mock("../screens/editor/DocumentRoute", async () => {
  const { createElement } = await import("react");
  return {
    DocumentRoute: ({ documentId }: { documentId: string }) =>
      createElement("p", { id: "route" }, documentId),
  };
});
vi.mock("../components/assistant/AssistantPanel", async () => {
  const { createElement } = await import("react");
  return { AssistantPanel: () => createElement("aside", { id: "panel" }) };
});

// Each case starts from a page whose deferred script has not been loaded yet.
let deferred: typeof import("./deferredScreens");
beforeEach(async () => {
  vi.resetModules();
  deferred = await import("./deferredScreens");
});
afterEach(cleanup);

describe("deferred screens", () => {
  it("wait for their script, then show; once it is there, show without waiting", async () => {
    let fallbacks = 0;
    function Waiting() {
      fallbacks += 1;
      return h("p", { id: "waiting" });
    }
    const screens = (id: string) =>
      h(
        Suspense,
        { fallback: h(Waiting) },
        h(deferred.DocumentRoute, { documentId: id }),
        h(deferred.AssistantPanel),
      );

    const first = await render(screens("loc_1"));
    await settle(() => deferred.loadDeferredScreens());
    expect(fallbacks).toBeGreaterThan(0);
    expect(first.container.querySelector("#route")?.textContent).toBe("loc_1");
    expect(first.container.querySelector("#panel")).not.toBeNull();
    expect(first.container.querySelector("#waiting")).toBeNull();

    fallbacks = 0;
    const second = await render(screens("loc_2"));
    expect(fallbacks).toBe(0);
    expect(second.container.querySelector("#route")?.textContent).toBe("loc_2");
  });

  it("load their script once however often they are asked for", async () => {
    const loads = [deferred.loadDeferredScreens(), deferred.loadDeferredScreens()];
    expect(loads[0]).toBe(loads[1]);
    const [a, b] = await Promise.all(loads);
    expect(a).toBe(b);
  });
});
