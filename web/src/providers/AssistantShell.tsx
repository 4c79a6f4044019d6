// The assistant's frame around the screens: whether the panel is available and open, which
// account document is open beside it, and the panel itself at the window's right edge.
import {
  createContext,
  useCallback,
  useEffect,
  useMemo,
  useState,
  Suspense,
  type ComponentType,
  type PropsWithChildren,
} from "react";
import { useMediaQuery } from "../hooks/useMediaQuery";
import type { AssistantDocument } from "../editor/assistant/docsEditFilter";
import { useRequiredContext } from "../lib/contextHook";
import { readSetting, removeSetting, writeSetting } from "../lib/storage";
import { useAuth } from "./AuthProvider";
import { useCurrentPath } from "./HashLocationProvider";

export const ASSISTANT_PANEL_ID = "docs-assistant";
export const ASSISTANT_OPEN_KEY = "docs_assistant_open";
export const NARROW_WINDOW = "(max-width: 767px)";
const HIDDEN_PATHS = ["/signin", "/signup"];

export interface AssistantValue {
  available: boolean;
  enabled: boolean;
  open: boolean;
  setOpen(open: boolean): void;
  toggle(): void;
  registerDoc(doc: AssistantDocument): void;
  unregisterDoc(documentId: string): void;
}

interface AssistantInner {
  doc: AssistantDocument | null;
  narrow: boolean;
}

const AssistantContext = createContext<AssistantValue | null>(null);
const AssistantInnerContext = createContext<AssistantInner | null>(null);

export function isAssistantHiddenPath(path: string): boolean {
  return HIDDEN_PATHS.some((hidden) => path.startsWith(hidden));
}

/**
 * `panel` is the assistant's panel: it comes with the deferred script, so the top of the page
 * hands it in (it may suspend until that script is there).
 */
export function AssistantShell({
  panel: Panel,
  children,
}: PropsWithChildren<{ panel: ComponentType }>) {
  const { status } = useAuth();
  const path = useCurrentPath();
  const narrow = useMediaQuery(NARROW_WINDOW);
  const [stored, setStored] = useState(() => readSetting(ASSISTANT_OPEN_KEY) === "1");
  const [doc, setDoc] = useState<AssistantDocument | null>(null);

  const available = status !== "loading" && !isAssistantHiddenPath(path);
  const open = available && stored;

  const setOpen = useCallback((value: boolean) => {
    setStored(value);
    if (value) writeSetting(ASSISTANT_OPEN_KEY, "1");
    else removeSetting(ASSISTANT_OPEN_KEY);
  }, []);
  const toggle = useCallback(() => {
    setStored((current) => {
      if (current) removeSetting(ASSISTANT_OPEN_KEY);
      else writeSetting(ASSISTANT_OPEN_KEY, "1");
      return !current;
    });
  }, []);
  const registerDoc = useCallback((next: AssistantDocument) => setDoc(next), []);
  const unregisterDoc = useCallback(
    (documentId: string) =>
      setDoc((current) => (current?.documentId === documentId ? null : current)),
    [],
  );

  useEffect(() => {
    if (!open || !narrow) return;
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      setOpen(false);
    };
    document.addEventListener("keydown", closeOnEscape);
    return () => document.removeEventListener("keydown", closeOnEscape);
  }, [open, narrow, setOpen]);

  const value = useMemo<AssistantValue>(
    () => ({
      available,
      enabled: status === "authenticated",
      open,
      setOpen,
      toggle,
      registerDoc,
      unregisterDoc,
    }),
    [available, status, open, setOpen, toggle, registerDoc, unregisterDoc],
  );
  const inner = useMemo(() => ({ doc, narrow }), [doc, narrow]);

  return (
    <AssistantContext.Provider value={value}>
      <AssistantInnerContext.Provider value={inner}>
        <div className="print-reset flex min-h-screen">
          <div className="print-reset min-w-0 flex-1">{children}</div>
          {open ? (
            <Suspense fallback={null}>
              <Panel />
            </Suspense>
          ) : null}
        </div>
      </AssistantInnerContext.Provider>
    </AssistantContext.Provider>
  );
}

export function useAssistant(): AssistantValue {
  return useRequiredContext(AssistantContext, "useAssistant", "AssistantShell");
}

/** The open document and the window's width, for the panel inside the shell. */
export function useAssistantInner(): AssistantInner {
  return useRequiredContext(AssistantInnerContext, "useAssistantInner", "AssistantShell");
}
