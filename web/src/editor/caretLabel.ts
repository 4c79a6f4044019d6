// Another person's caret and its name label, as the collaboration caret draws them. The name and
// colour come from that person's page as it sends them: the name is cleaned and cut as every
// screen draws names, and laid out in its own direction, so it cannot turn the text the caret
// sits in; a colour that is not the six-digit form the page itself writes draws none.
import { shownName } from "../lib/people/displayName";

const CARET_COLOR = /^#[0-9a-fA-F]{6}$/;

export function caretElement(user: Record<string, unknown>): HTMLElement {
  const color =
    typeof user.color === "string" && CARET_COLOR.test(user.color) ? user.color : "transparent";
  const caret = document.createElement("span");
  caret.classList.add("collaboration-carets__caret");
  caret.style.borderColor = color;
  const label = document.createElement("div");
  label.classList.add("collaboration-carets__label");
  label.dir = "auto";
  label.style.backgroundColor = color;
  label.textContent = shownName(typeof user.name === "string" ? user.name : "");
  caret.append(label);
  return caret;
}
