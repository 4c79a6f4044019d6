import { act } from "react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Channel } from "../../test/fakeNative";
import { answer, callsOf } from "../../test/fakeNative";
import { click, keyDown, setInputValue } from "../../test/render";
import { ann, freshPageForEachTest, mountHome, tick } from "../../test/homeHarness";
import type { StreamEvent } from "../../bridge/types";
import { loadDeferredScreens } from "../../entry/deferredScreens";

vi.mock("../../bridge/native", () => import("../../test/fakeNative"));
// The page loads the panel's script once it has painted; these cases start after that.
beforeAll(() => loadDeferredScreens());

freshPageForEachTest();
beforeEach(() => sessionStorage.clear());

const HISTORY_KEY = "service-chat:docs";
const RELAYED = { status: 200, contentType: "text/event-stream", body: null };

function panel(): HTMLElement | null {
  return document.getElementById("docs-assistant");
}

function buttonNamed(name: string, root: ParentNode = document): HTMLButtonElement {
  const found = [...root.querySelectorAll<HTMLButtonElement>("button")].find(
    (button) => (button.getAttribute("aria-label") ?? button.textContent?.trim()) === name,
  );
  if (!found) throw new Error(`no button named "${name}"`);
  return found;
}

async function openAssistant(user = ann) {
  localStorage.setItem("docs_assistant_open", "1");
  return mountHome({ user });
}

async function typeMessage(text: string) {
  const box = panel()?.querySelector("textarea") as HTMLTextAreaElement;
  await act(async () => setInputValue(box, text));
  return box;
}

async function send(text: string) {
  const box = await typeMessage(text);
  await act(async () => keyDown(box, "Enter"));
  await tick();
}

/** cloud_stream answers as a relay; the test pushes frames into it. */
function relay() {
  answer("cloud_stream_abort", () => null);
  answer("cloud_stream", () => RELAYED);
  const channel = () => callsOf("cloud_stream").at(-1)?.onEvent as Channel<StreamEvent>;
  return {
    async push(...events: object[]) {
      await act(async () => {
        for (const event of events) {
          channel().onmessage({ type: "chunk", data: `data: ${JSON.stringify(event)}\n\n` });
        }
      });
      await tick();
    },
    async end() {
      await act(async () => channel().onmessage({ type: "end" }));
      await tick();
    },
  };
}

const assistantText = () =>
  [...(panel()?.querySelectorAll("[data-message-role=assistant]") ?? [])].map((m) => m.textContent);

describe("where the assistant shows", () => {
  it.each(["/signin", "/signup", "/signin?redirect=%2F", "/signup/more"])(
    "neither panel nor toggle on %s, even when stored as open",
    async (path) => {
      window.history.replaceState(null, "", `#${path}`);
      await openAssistant(null as never);
      expect(panel()).toBeNull();
      expect(document.querySelector("button[aria-controls=docs-assistant]")).toBeNull();
      expect(localStorage.getItem("docs_assistant_open")).toBe("1");
    },
  );

  it("signed out: the locked view, the locked toggle, and Sign in goes to the sign-in page", async () => {
    await openAssistant(null as never);
    expect(panel()?.textContent).toContain("AI needs a Quorvane account");
    expect(panel()?.querySelector("textarea")).toBeNull();
    buttonNamed("AI assistant (sign in required)");
    await act(async () => click(buttonNamed("Sign in", panel()!)));
    expect(window.location.hash).toBe("#/signin");
  });

  it("the toggle opens and closes and remembers it; the close button too", async () => {
    await mountHome({ user: ann });
    expect(panel()).toBeNull();
    await act(async () => click(buttonNamed("Open assistant")));
    expect(panel()?.getAttribute("aria-label")).toBe("Docs assistant");
    expect(localStorage.getItem("docs_assistant_open")).toBe("1");
    const toggle = buttonNamed("Close assistant", document.querySelector("header")!);
    expect(toggle.getAttribute("aria-pressed")).toBe("true");
    expect(toggle.getAttribute("aria-controls")).toBe("docs-assistant");
    await act(async () => click(buttonNamed("Close assistant", panel()!)));
    expect(panel()).toBeNull();
    expect(localStorage.getItem("docs_assistant_open")).toBeNull();
  });

  it("Escape closes the panel on a narrow window only", async () => {
    const narrow = vi.spyOn(window, "matchMedia").mockImplementation(
      (query) =>
        ({
          matches: query === "(max-width: 767px)",
          addEventListener() {},
          removeEventListener() {},
        }) as unknown as MediaQueryList,
    );
    await openAssistant();
    await act(async () => keyDown(document.body, "Escape"));
    expect(panel()).toBeNull();
    narrow.mockRestore();
  });
});

describe("a turn", () => {
  it("sends the conversation and shows the streamed answer with its tools and cards", async () => {
    const stream = relay();
    await openAssistant();
    buttonNamed("Show the documents I edited recently");
    await send("  Find my notes  ");
    expect(callsOf("cloud_stream")[0]).toMatchObject({
      path: "/api/service-chat/docs/turn",
      body: {
        messages: [{ role: "user", content: "Find my notes" }],
        locale: "en",
        context: { path: "/" },
      },
    });
    expect(panel()?.textContent).toContain("Thinking");
    buttonNamed("Stop", panel()!);
    await stream.push(
      { type: "text", delta: "Here " },
      { type: "tool_call", id: "t1", name: "docs.search", label: "Searching documents" },
    );
    expect(assistantText()[0]).toContain("Searching documentsIn progress");
    await stream.push(
      {
        type: "tool_result",
        id: "t1",
        name: "docs.search",
        ok: true,
        card: {
          title: "Notes",
          url: "/d/abc",
          items: [
            { title: "Good", url: "https://docs.example.com/x" },
            { title: "Plain http", url: "http://example.com" },
            { title: "Two slashes", url: "//evil.example" },
          ],
        },
      },
      { type: "tool_result", id: "t2", name: "docs.open", ok: false, error: "No access" },
      { type: "text", delta: "they are." },
      { type: "done" },
    );
    await stream.end();
    const text = assistantText()[0] ?? "";
    expect(text).toContain("Searching documentsDone");
    expect(text).toContain("docs.openFailedNo access");
    expect(text).toContain("Here they are.");
    const links = [...panel()!.querySelectorAll("a")].map((a) => [
      a.textContent,
      a.getAttribute("href"),
    ]);
    expect(links).toEqual([
      ["NotesOpen", "#/d/abc"],
      ["Good", "https://docs.example.com/x"],
    ]);
    buttonNamed("Send", panel()!);
    const stored = JSON.parse(sessionStorage.getItem(HISTORY_KEY) ?? "[]");
    expect(stored.map((m: { role: string }) => m.role)).toEqual(["user", "assistant"]);
  });

  it.each([
    [401, "Your session has ended. Sign in again to keep chatting."],
    [402, "You do not have enough credits for this. Top up or upgrade your plan to continue."],
    [429, "Too many messages in a short time. Wait a minute and try again."],
    [504, "The assistant took too long to answer. Please try again."],
    [500, "Something went wrong. Please try again."],
    [0, "Could not reach the server. Check your connection and try again."],
  ])("a refused turn of status %i shows its text", async (status, text) => {
    answer("cloud_stream", () => ({ status, contentType: "application/json", body: "{}" }));
    await openAssistant();
    await send("hello");
    if (status === 401) {
      // Signed out by the session's own reaction to a refusal, not by a logout of the panel's,
      // and off to the sign-in page; the text waits in the history.
      await tick();
      expect(callsOf("auth_logout")).toEqual([]);
      expect(window.location.hash).toBe("#/signin");
      const stored = JSON.parse(sessionStorage.getItem(HISTORY_KEY) ?? "[]");
      expect(stored[1]?.error).toBe("error.unauthorized");
      return;
    }
    expect(panel()?.querySelector("[role=alert]")?.textContent).toBe(text);
  });

  it.each([
    ["TIMEOUT", "The assistant took too long to answer. Please try again."],
    [
      "INSUFFICIENT_TOKENS",
      "You do not have enough credits for this. Top up or upgrade your plan to continue.",
    ],
    ["OTHER", "Something went wrong. Please try again."],
  ])("an error event %s shows its text and reading goes on", async (code, text) => {
    const stream = relay();
    await openAssistant();
    await send("hello");
    await stream.push({ type: "error", code }, { type: "text", delta: "more" });
    await stream.end();
    expect(panel()?.querySelector("[role=alert]")?.textContent).toBe(text);
    expect(assistantText()[0]).toContain("more");
  });

  it("a tool still in progress when the answer ends shows as failed", async () => {
    const stream = relay();
    await openAssistant();
    await send("hello");
    await stream.push(
      { type: "tool_call", id: "t1", name: "docs.search", label: "Searching documents" },
      { type: "text", delta: "Found them." },
      { type: "done" },
    );
    expect(assistantText()[0]).toContain("Searching documentsIn progress");
    await stream.end();
    expect(assistantText()[0]).toContain("Searching documentsFailed");
    expect(panel()?.querySelector(".animate-spin")).toBeNull();
  });

  it.each<[string, () => Promise<void>]>([
    [
      "a 200 answer that is no event stream",
      async () => {
        answer("cloud_stream", () => ({
          status: 200,
          contentType: "application/json",
          body: '{"ok":true}',
        }));
        await openAssistant();
        await send("hello");
      },
    ],
    [
      "a stream that ends without any event",
      async () => {
        const stream = relay();
        await openAssistant();
        await send("hello");
        await stream.push({ comment: "no type" });
        await stream.end();
      },
    ],
  ])("%s shows the generic error, not an empty answer", async (_case, turn) => {
    await turn();
    expect(panel()?.querySelector("[role=alert]")?.textContent).toBe(
      "Something went wrong. Please try again.",
    );
    buttonNamed("Send", panel()!);
  });

  it("a relay error shows the network text and keeps the partial answer", async () => {
    const stream = relay();
    await openAssistant();
    await send("hello");
    await stream.push({ type: "text", delta: "partial" });
    await act(async () =>
      (callsOf("cloud_stream")[0]?.onEvent as Channel<StreamEvent>).onmessage({
        type: "error",
        message: "connection reset",
      }),
    );
    await tick();
    expect(assistantText()[0]).toContain("partial");
    expect(panel()?.querySelector("[role=alert]")?.textContent).toBe(
      "Could not reach the server. Check your connection and try again.",
    );
  });

  /** A turn whose answer has begun: some text, and a tool still at work. */
  async function answerUnderWay() {
    const stream = relay();
    await openAssistant();
    await send("hello");
    await stream.push(
      { type: "text", delta: "so far" },
      { type: "tool_call", id: "t1", name: "x", label: "Working" },
    );
  }

  it("Stop ends the answer at once, keeps what came and stops the relay", async () => {
    await answerUnderWay();
    await act(async () => click(buttonNamed("Stop", panel()!)));
    await tick();
    expect(assistantText()[0]).toContain("so far");
    expect(assistantText()[0]).toContain("WorkingFailed");
    expect(assistantText()[0]).toContain("Stopped");
    expect(callsOf("cloud_stream_abort")).toEqual([{ id: callsOf("cloud_stream")[0]?.id }]);
    buttonNamed("Send", panel()!);
  });

  it.each<[string, () => void]>([
    ["closing the panel", () => click(buttonNamed("Close assistant", panel()!))],
    ["going to the sign-in page", () => window.history.pushState(null, "", "#/signin")],
  ])("%s during an answer stores the turn as Stop does", async (_, leave) => {
    await answerUnderWay();
    await act(async () => {
      leave();
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    await tick();
    // The chat went away (a signed-in user is sent on from the sign-in page, and the panel
    // comes back there), and the answer with it.
    expect(callsOf("cloud_stream_abort")).toEqual([{ id: callsOf("cloud_stream")[0]?.id }]);
    const stored = JSON.parse(sessionStorage.getItem(HISTORY_KEY) ?? "[]") as object[];
    expect(stored).toMatchObject([
      { role: "user", content: "hello" },
      {
        role: "assistant",
        content: "so far",
        stopped: true,
        tools: [{ id: "t1", state: "error" }],
      },
    ]);

    window.history.replaceState(null, "", "#/");
    await act(async () => {
      window.dispatchEvent(new HashChangeEvent("hashchange"));
      localStorage.setItem("docs_assistant_open", "1");
    });
    if (!panel()) await act(async () => click(buttonNamed("Open assistant")));
    expect(assistantText()[0]).toContain("so far");
    expect(assistantText()[0]).toContain("Stopped");
  });

  it("Clear chat empties the list and the stored history", async () => {
    const stream = relay();
    await openAssistant();
    await send("hello");
    await stream.end();
    expect(sessionStorage.getItem(HISTORY_KEY)).not.toBeNull();
    await act(async () => click(buttonNamed("Clear chat", panel()!)));
    expect(assistantText()).toEqual([]);
    expect(sessionStorage.getItem(HISTORY_KEY)).toBeNull();
    expect(document.activeElement).toBe(panel()?.querySelector("textarea"));
  });
});

describe("the history", () => {
  it("is restored with running tools failed and broken entries dropped", async () => {
    sessionStorage.setItem(
      HISTORY_KEY,
      JSON.stringify([
        { id: "1", role: "user", content: "earlier" },
        {
          id: "2",
          role: "assistant",
          content: "answer",
          tools: [{ id: "t", name: "n", label: "Busy", state: "running" }],
        },
        { id: 3, role: "user", content: "bad id" },
        { id: "4", role: "system", content: "bad role" },
        { id: "5", role: "user", content: "bad tools", tools: {} },
      ]),
    );
    await openAssistant();
    expect(panel()?.textContent).toContain("earlier");
    expect(assistantText()).toEqual(["AssistantBusyFailedanswer"]);
    expect(panel()?.textContent).not.toContain("bad");
  });

  it("keeps the last 24 messages in the list and the store", async () => {
    sessionStorage.setItem(
      HISTORY_KEY,
      JSON.stringify(
        Array.from({ length: 24 }, (_, i) => ({
          id: `m${i}`,
          role: i % 2 ? "assistant" : "user",
          content: `message ${i}`,
        })),
      ),
    );
    const stream = relay();
    await openAssistant();
    await send("newest");
    await stream.end();
    const stored = JSON.parse(sessionStorage.getItem(HISTORY_KEY) ?? "[]") as { content: string }[];
    expect(stored).toHaveLength(24);
    expect(stored[0]?.content).toBe("message 2");
    expect(stored[22]?.content).toBe("newest");
    expect(panel()?.textContent).not.toContain("message 1 ");
    const sent = callsOf("cloud_stream")[0]?.body as { messages: unknown[] };
    expect(sent.messages).toHaveLength(24);
  });
});
