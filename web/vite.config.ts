import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { readFile } from "node:fs/promises";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The embedded fonts keep a short, stable stem in their file names; everything else is named by
// the bundler's defaults (assets/index-<hash>.js and .css).
const FONT_STEMS: Record<string, string> = {
  "inter-latin-wght-normal.woff2": "inter-latin-var",
  "geist-mono-latin-wght-normal.woff2": "geist-mono-latin-var",
  "instrument-serif-latin-400-normal.woff2": "instrument-serif-latin-400",
};

// `import text from "./file.json?compact"`: the file's JSON, checked and without white space, as
// one string to be parsed when it is needed rather than as objects built when the script starts.
function compactJson(): Plugin {
  const suffix = ".json?compact";
  return {
    name: "compact-json",
    enforce: "pre",
    async load(id) {
      if (!id.endsWith(suffix)) return null;
      const file = id.slice(0, -"?compact".length);
      this.addWatchFile(file);
      const text = JSON.stringify(JSON.parse(await readFile(file, "utf8")));
      return `export default ${JSON.stringify(text)};`;
    },
  };
}

export default defineConfig({
  plugins: [compactJson(), react(), tailwindcss()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    modulePreload: false,
    rolldownOptions: {
      output: {
        assetFileNames: (asset) => {
          const stem = asset.names.map((name) => FONT_STEMS[name]).find(Boolean);
          return stem ? `assets/${stem}-[hash][extname]` : "assets/[name]-[hash][extname]";
        },
      },
    },
  },
  server: { host: "127.0.0.1", port: 1431, strictPort: true },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts", "scripts/**/*.test.ts"],
  },
});
