// The page's own Yjs, resolved from web/node_modules (the version pinned by web/package-lock.json),
// loaded once through require so that every module shares one copy.
import { createRequire } from "node:module";

const require = createRequire(new URL("../../web/package.json", import.meta.url));

export const Y = require("yjs");
export const yjsVersion = require("yjs/package.json").version;
