import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke } from "./native";

interface Posted {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

type Deliver = (kind: string, id: unknown, payload: unknown) => void;
const page = window as unknown as {
  webkit?: unknown;
  __qv: { deliver: Deliver };
  __qvKey?: string;
};

let posted: Posted[];

beforeEach(() => {
  posted = [];
  page.webkit = {
    messageHandlers: { qv: { postMessage: (text: string) => posted.push(JSON.parse(text)) } },
  };
});
afterEach(() => {
  delete page.webkit;
});

const deliver: Deliver = (kind, id, payload) => page.__qv.deliver(kind, id, payload);

describe("invoke", () => {
  it("posts {id, cmd, args} as JSON text and resolves with the delivered value", async () => {
    const answer = invoke("local_info");
    const [message] = posted;
    expect(message).toEqual({ id: expect.any(Number), cmd: "local_info", args: {} });
    deliver("resolve", message?.id, { documentCount: 2 });
    await expect(answer).resolves.toEqual({ documentCount: 2 });
  });

  it("carries the key the shell gave the top-level page, read at each call", async () => {
    page.__qvKey = "k1";
    void invoke("local_info");
    page.__qvKey = "k2";
    void invoke("local_info");
    delete page.__qvKey;
    expect(posted.map((message) => (message as Posted & { key?: string }).key)).toEqual([
      "k1",
      "k2",
    ]);
  });

  it("rejects with the native error value unchanged", async () => {
    const answer = invoke("local_wipe", { confirm: "x" });
    deliver("reject", posted[0]?.id, "CONFIRMATION_REQUIRED");
    await expect(answer).rejects.toBe("CONFIRMATION_REQUIRED");
  });

  it("matches answers to calls by id, in any order, and ignores strays", async () => {
    const first = invoke("a");
    const second = invoke("b");
    const [one, two] = posted;
    deliver("resolve", 987654, "stray");
    deliver("resolve", two?.id, "second");
    deliver("resolve", one?.id, "first");
    deliver("reject", one?.id, "late duplicate");
    await expect(Promise.all([first, second])).resolves.toEqual(["first", "second"]);
  });

  it("rejects at once when the page runs outside the app window", async () => {
    delete page.webkit;
    await expect(invoke("local_info")).rejects.toThrow("native bridge");
  });

  it("rejects when posting throws, and forgets the call", async () => {
    page.webkit = {
      messageHandlers: {
        qv: {
          postMessage: () => {
            throw new Error("gone");
          },
        },
      },
    };
    await expect(invoke("x")).rejects.toThrow("gone");
  });
});

describe("Channel", () => {
  it("travels as {__channel: N} and receives its own events in order until closed", async () => {
    const heard: unknown[] = [];
    const other = vi.fn();
    const channel = new Channel<number>();
    channel.onmessage = (n) => heard.push(n);
    const unrelated = new Channel<number>();
    unrelated.onmessage = other;

    const answer = invoke("sync_upload", { request: { ids: [] }, onEvent: channel });
    const message = posted[0];
    expect(message?.args.onEvent).toEqual({ __channel: channel.id });
    expect(unrelated.id).not.toBe(channel.id);

    deliver("event", channel.id, 1);
    deliver("event", channel.id, 2);
    deliver("resolve", message?.id, null);
    deliver("event", channel.id, 3);
    channel.close();
    deliver("event", channel.id, 4);
    await answer;
    expect(heard).toEqual([1, 2, 3]);
    expect(other).not.toHaveBeenCalled();
  });
});
