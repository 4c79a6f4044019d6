import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { activateWebFonts } from "./entry/webFonts";
import { PageRoot } from "./PageRoot";
import "./styles/index.css";

activateWebFonts(document);

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");
createRoot(container).render(
  <StrictMode>
    <PageRoot />
  </StrictMode>,
);
