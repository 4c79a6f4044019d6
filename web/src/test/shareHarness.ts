// Mounts the share dialog over the faked bridge, signed in, for one account document, and offers
// the few ways a user acts on it.
import { act, createElement as h, type ReactNode } from "react";
import { vi } from "vitest";
import { answer } from "./fakeNative";
import { click, render } from "./render";
import { AuthProvider, useAuth } from "../providers/AuthProvider";
import { HashLocationProvider } from "../providers/HashLocationProvider";
import { LocaleProvider } from "../providers/LocaleProvider";
import { ToastProvider } from "../providers/ToastProvider";
import { tick } from "./homeHarness";
import { ShareDialog } from "../screens/share/ShareDialog";
import type { SharingChange, SharingState } from "../screens/share/shareState";
import { fakeSharing, type FakeSharing } from "../screens/share/testing/sharingFixture";

/** Shows its children once the session is restored, as the editor page is. */
function WhenSignedIn({ children }: { children: ReactNode }) {
  return useAuth().status === "authenticated" ? children : null;
}

export interface MountOptions {
  role?: string;
  me?: { id: string; name: string; email: string };
  /** Scripts the fake account before the dialog opens. */
  before?: (sharing: FakeSharing) => void;
}

export async function mountShareDialog(
  initial: SharingState,
  {
    role = "owner",
    me = { id: "u_owen", name: "Owen", email: "owen@example.com" },
    before,
  }: MountOptions = {},
) {
  const sharing = fakeSharing(initial);
  before?.(sharing);
  answer("auth_restore", () => ({ status: "authenticated", user: me }));
  answer("cloud_api", (args) => sharing.handle(args));
  const onClose = vi.fn();
  const changes: SharingChange[] = [];
  const dialog = h(ShareDialog, {
    documentId: "doc_1",
    title: "Field notes",
    role,
    onClose,
    onChanged: (change: SharingChange) => changes.push(change),
  });
  const rendered = await render(
    h(
      HashLocationProvider,
      null,
      h(
        LocaleProvider,
        null,
        h(AuthProvider, null, h(ToastProvider, null, h(WhenSignedIn, null, dialog))),
      ),
    ),
  );
  await tick();
  const panel = () => document.querySelector<HTMLElement>("[role=dialog]")!;
  const all = <E extends Element>(selector: string) => [...panel().querySelectorAll<E>(selector)];
  const named = <E extends HTMLElement>(selector: string, name: string) =>
    all<E>(selector).find(
      (element) =>
        element.getAttribute("aria-label") === name || element.textContent?.trim() === name,
    );
  return {
    rendered,
    sharing,
    changes,
    onClose,
    panel,
    text: () => panel().textContent ?? "",
    button: (name: string) => named<HTMLButtonElement>("button", name),
    select: (name: string) => named<HTMLSelectElement>("select", name),
    input: (name: string) =>
      all<HTMLInputElement>("input").find(
        (input) =>
          input.getAttribute("aria-label") === name ||
          (input.labels && [...input.labels].some((l) => l.textContent?.trim() === name)),
      ),
    checkbox: () => panel().querySelector<HTMLInputElement>("input[type=checkbox]"),
    async press(name: string) {
      await act(async () => click(named<HTMLButtonElement>("button", name)!));
      await tick();
    },
    async choose(name: string, value: string) {
      const select = named<HTMLSelectElement>("select", name)!;
      await act(async () => {
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await tick();
    },
    async submit(field: HTMLInputElement) {
      await act(async () => {
        field.form!.requestSubmit();
      });
      await tick();
    },
    toasts: () =>
      [...document.querySelectorAll("[aria-live=polite] > div")].map((t) => t.textContent),
  };
}
