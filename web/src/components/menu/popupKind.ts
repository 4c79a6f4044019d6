// Which kind of panel a menu item sits in: a real menu (arrow keys, menu roles) or a small
// dialog with free content.
import { createContext, useContext } from "react";

export type PopupKind = "menu" | "dialog";

export const PopupKindContext = createContext<PopupKind>("menu");

export function usePopupKind(): PopupKind {
  return useContext(PopupKindContext);
}
