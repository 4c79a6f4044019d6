import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { linkWebFontsAfterLoad } from "./entry/webFonts";
import { PageRoot } from "./PageRoot";
import "./styles/index.css";

linkWebFontsAfterLoad(window);

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");
createRoot(container).render(
  <StrictMode>
    <PageRoot />
  </StrictMode>,
);
