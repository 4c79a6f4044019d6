import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { deflateRawSync } from "node:zlib";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The embedded fonts keep a short, stable stem in their file names; everything else is named by
// the bundler's defaults (assets/index-<hash>.js and .css).
const FONT_STEMS: Record<string, string> = {
  "inter-latin-wght-normal.woff2": "inter-latin-var",
  "geist-mono-latin-wght-normal.woff2": "geist-mono-latin-var",
  "instrument-serif-latin-400-normal.woff2": "instrument-serif-latin-400",
};

// `import data from "./file.json?deflated"`: the file's JSON, checked and without white space,
// compressed (raw deflate) and written in base64: a short ASCII text in the script, inflated and
// parsed when it is needed rather than turned into objects when the script starts.
// `import text from "./file.json?minified"`: the same JSON text uncompressed, for the one file every
// start reads: parsing it natively costs less than inflating it in the page's script engine.
function packedJson(): Plugin {
  const loaders: Record<string, (json: string) => string> = {
    "?deflated": (json) => deflateRawSync(json, { level: 9 }).toString("base64"),
    "?minified": (json) => json,
  };
  return {
    name: "packed-json",
    enforce: "pre",
    async load(id) {
      const query = Object.keys(loaders).find((q) => id.endsWith(".json" + q));
      const pack = query && loaders[query];
      if (!query || !pack) return null;
      const file = id.slice(0, -query.length);
      this.addWatchFile(file);
      const json = JSON.stringify(JSON.parse(await readFile(file, "utf8")));
      return `export default ${JSON.stringify(pack(json))};`;
    },
  };
}

export default defineConfig({
  plugins: [packedJson(), react(), tailwindcss()],
  resolve: {
    alias: [
      {
        // fflate's ES build fills its decoding tables in module code, which the web view's
        // script engine runs without its compilers: a 32,768-step loop there took a quarter of
        // the start-up's script evaluation. Its CommonJS build does the same inside a function.
        find: /^fflate$/,
        replacement: fileURLToPath(new URL("node_modules/fflate/lib/browser.cjs", import.meta.url)),
      },
    ],
  },
  build: {
    // Into the build folder, as everything a build writes: the native build names its own
    // (QV_PAGE_DIST), a build by hand goes to the repository's build/page.
    outDir: process.env.QV_PAGE_DIST ?? "../build/page",
    emptyOutDir: true,
    modulePreload: false,
    // Two scripts, both embedded in the program and read from memory: the entry bundle with what
    // the first screen shows, and the deferred one (src/entry/deferred.ts) loaded after the first
    // paint. Their cost is measured by the start-up benchmark, not by a size limit.
    chunkSizeWarningLimit: 2048,
    rolldownOptions: {
      output: {
        // An all-ASCII script is kept by the engine one byte per character instead of two.
        charset: "ascii",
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
    // Whole-page cases take well under a second alone, but several times that on a loaded
    // two-core machine; the default 5 s would fail them for the machine's load, not the page.
    testTimeout: 30_000,
    // The whole-page files load the deferred screens once before their cases (the editor's
    // script among them); on a loaded machine that alone has taken over the default 10 s.
    hookTimeout: 60_000,
  },
});
