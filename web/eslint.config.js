// The lint of `npm run check`, over the page and the Node scripts of ../tests and ../bench (it
// runs from the repository: `npm run lint`): the React hooks plugin's recommended rules on top of
// the TypeScript rules that find faults. Unused names are left to `tsc` (noUnusedLocals and
// noUnusedParameters), which already fails on them.
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import tseslint from "typescript-eslint";

export default defineConfig([
  globalIgnores(["build*/", "dist/", "tests/e2e/artifacts/"]),
  {
    files: ["**/*.{ts,tsx,js,mjs}"],
    extends: [tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    rules: {
      "@typescript-eslint/no-unused-vars": "off",
      "react-hooks/exhaustive-deps": "error",
      // Weighed and left off for now. What they find is one pattern each, not a fault: `refs`
      // is the latest-value ref (`latest.current = props` in render, read only by callbacks
      // and effects); `set-state-in-effect` resets a screen's own state when what it shows
      // changes (a menu closed, another document); `immutability` is a ref slot filled by an
      // effect and a callback that schedules itself again. Moving these onto useEffectEvent and
      // keyed state is a change of those screens, not of the lint.
      "react-hooks/refs": "off",
      "react-hooks/set-state-in-effect": "off",
      "react-hooks/immutability": "off",
    },
  },
  {
    // A test's probe component hands a hook's value out to the test through a variable of the
    // file: that is what it is for.
    files: ["**/*.test.{ts,tsx}", "**/testing/**", "web/src/test/**"],
    rules: { "react-hooks/globals": "off" },
  },
]);
