// Short notices at the bottom of the window: at most three at a time, each gone after 3.6 s.
import { createContext, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useRequiredContext } from "../lib/contextHook";

export type ToastTone = "default" | "error";
export type ShowToast = (message: string, tone?: ToastTone | string) => void;

interface Toast {
  id: number;
  message: string;
  tone: ToastTone;
}

export const TOAST_LIFETIME_MS = 3600;
const MAX_TOASTS = 3;

const ToastContext = createContext<ShowToast | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const lastId = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const show = useCallback<ShowToast>((message, tone = "default") => {
    const toast: Toast = {
      id: ++lastId.current,
      message,
      tone: tone === "error" ? "error" : "default",
    };
    setToasts((shown) => [...shown.slice(-(MAX_TOASTS - 1)), toast]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((shown) => shown.filter((t) => t.id !== toast.id));
    }, TOAST_LIFETIME_MS);
    timers.current.add(timer);
  }, []);

  return (
    <ToastContext.Provider value={show}>
      {children}
      <div
        aria-live="polite"
        className="no-print pointer-events-none fixed inset-x-0 bottom-6 z-60 flex flex-col items-center gap-2 px-4"
      >
        {toasts.map((toast) => (
          // A word longer than the box, such as a long file name, breaks where it meets the edge.
          <div
            key={toast.id}
            className={`max-w-md rounded-xl wrap-anywhere px-4 py-2.5 text-[13px] font-medium shadow-lg ${
              toast.tone === "error" ? "bg-red-600 text-white" : "bg-ink text-on-ink"
            }`}
          >
            {toast.message}
          </div>
        ))}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ShowToast {
  return useRequiredContext(ToastContext, "useToast", "ToastProvider");
}
