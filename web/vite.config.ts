import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The embedded fonts keep a short, stable stem in their file names; everything else is named by
// the bundler's defaults (assets/index-<hash>.js and .css).
const FONT_STEMS: Record<string, string> = {
  "inter-latin-wght-normal.woff2": "inter-latin-var",
  "geist-mono-latin-wght-normal.woff2": "geist-mono-latin-var",
  "instrument-serif-latin-400-normal.woff2": "instrument-serif-latin-400",
};

export default defineConfig({
  plugins: [react(), tailwindcss()],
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
