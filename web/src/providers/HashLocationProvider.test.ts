import { createElement, type ReactNode } from "react";
import { afterEach, expect, it } from "vitest";
import { cleanup, renderHook, settle } from "../test/render";
import {
  HashLocationProvider,
  useHashLocation,
  useNavigationHold,
  useNavigator,
  useQueryParams,
  type NavigationHold,
} from "./HashLocationProvider";

const wrap = (children: ReactNode) => createElement(HashLocationProvider, null, children);

afterEach(async () => {
  await cleanup();
  window.history.replaceState(null, "", "#/");
});

it("a replacing navigation to the current path, or a refresh, makes the screens read it anew", async () => {
  window.history.replaceState(null, "", "#/d/loc_1?comment=c1");
  const hook = await renderHook(
    () => ({ location: useHashLocation(), navigator: useNavigator() }),
    wrap,
  );
  const first = hook.current();
  expect(first.location).toEqual({ pathname: "/d/loc_1", search: "?comment=c1" });
  await settle(() => first.navigator.replace("/d/loc_1?comment=c1", { scroll: false }));
  const second = hook.current();
  expect(second.location).not.toBe(first.location);
  expect(second.location).toEqual(first.location);
  await settle(() => second.navigator.refresh());
  expect(hook.current().location).not.toBe(second.location);
  expect(hook.current().navigator).toBe(first.navigator);
});

it("query parameters follow the search text", async () => {
  window.history.replaceState(null, "", "#/d/x?template=meeting&comment=c%201");
  const params = await renderHook(useQueryParams, wrap);
  expect(params.current().get("template")).toBe("meeting");
  expect(params.current().get("comment")).toBe("c 1");
});

it("a hold keeps the screens and the address where they are until it lets them go", async () => {
  window.history.replaceState(null, "", "#/d/loc_1");
  const asked: string[] = [];
  let letGo = false;
  const hold: NavigationHold = (next) => {
    asked.push(next.pathname);
    return letGo;
  };
  const hook = await renderHook(() => {
    useNavigationHold(hold);
    return { location: useHashLocation(), navigator: useNavigator() };
  }, wrap);
  await settle(() => hook.current().navigator.replace("/"));
  expect(asked).toContain("/");
  expect(hook.current().location.pathname).toBe("/d/loc_1");
  expect(window.location.hash).toBe("#/d/loc_1");
  letGo = true;
  await settle(() => hook.current().navigator.replace("/"));
  expect(hook.current().location.pathname).toBe("/");
  expect(window.location.hash).toBe("#/");
  await hook.rendered.unmount();
});
