import "./entry/evaluationStart";
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { watchPageReloaded } from "./components/frame/PageReloadedNotice";
import { linkWebFontsAfterLoad } from "./entry/webFonts";
import { PageRoot } from "./PageRoot";
import "./styles/index.css";

performance.mark("qv:evaluate-end");
linkWebFontsAfterLoad(window);
// Before the load ends, when the shell tells a page it loaded again after a crash.
watchPageReloaded(window);

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");
const root = createRoot(container);
// The first screen is rendered before the module script ends, so that the web view's first
// frame already shows it. Rendered later, it would miss that frame and wait for the next one,
// which the web view only draws once its compositor has finished the first (hundreds of
// milliseconds on a software renderer).
flushSync(() =>
  root.render(
    <StrictMode>
      <PageRoot />
    </StrictMode>,
  ),
);
performance.mark("qv:first-render");
