import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const read = (name: string) =>
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), name), "utf8");

const tokensCss = read("./tokens.css");
const themeCss = read("./theme.css");

// Token names declared inside every block whose selector is exactly `selector`.
function declaredIn(css: string, selector: string): string[] {
  const names: string[] = [];
  const block = new RegExp(`(?:^|[\\s}])${selector.replace(".", "\\.")}\\s*\\{([^}]*)\\}`, "g");
  for (const [, body] of css.matchAll(block)) {
    for (const [, name] of body!.matchAll(/(--qv-[a-z-]+)\s*:/g)) names.push(name!);
  }
  return names;
}

describe("design tokens", () => {
  const light = declaredIn(tokensCss, ":root");

  it("gives every light token exactly one dark value", () => {
    const dark = declaredIn(tokensCss, ".dark");
    expect(new Set(light).size).toBe(light.length);
    expect([...dark].sort()).toEqual([...light].sort());
  });

  it("offers every token as a colour utility of the same name", () => {
    for (const token of light) {
      const name = token.slice("--qv-".length);
      expect(themeCss).toContain(`--color-${name}: var(${token});`);
    }
  });
});
