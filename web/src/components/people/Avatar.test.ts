import { createElement as h } from "react";
import { afterEach, expect, it } from "vitest";
import { cleanup, render } from "../../test/render";
import { Avatar } from "./Avatar";

afterEach(cleanup);

it.each<[string, string | null]>([
  ["https://img.example.com/a.png", "https://img.example.com/a.png"],
  ["http://img.example.com/a.png", "https://img.example.com/a.png"],
  ["javascript:alert(1)", null],
  [" JavaScript:alert(1)", null],
  ["data:image/svg+xml,<svg onload=alert(1)>", null],
  ["app://localhost/index.html", null],
  ["/api/me/picture", null],
  ["", null],
])("a picture at %j draws %j", async (profileImage, src) => {
  const { container } = await render(
    h(Avatar, { person: { name: "\u202eAnn\u0007 Lee", profileImage } }),
  );
  const drawn = container.firstElementChild as HTMLElement;
  if (src === null) {
    expect(drawn.tagName).toBe("SPAN");
    expect(drawn.textContent).toBe("A");
  } else {
    expect(drawn.tagName).toBe("IMG");
    expect(drawn.getAttribute("src")).toBe(src);
  }
  expect(drawn.getAttribute("title")).toBe("Ann Lee");
});
