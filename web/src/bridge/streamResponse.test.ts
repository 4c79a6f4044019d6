import { beforeEach, describe, expect, it } from "vitest";
import { answer, callsOf, resetFakeNative, type Channel } from "../test/fakeNative";
import { streamAsResponse } from "./streamResponse";
import type { StreamEvent } from "./types";
import { vi } from "vitest";

vi.mock("./native", () => import("../test/fakeNative"));

type StreamChannel = Channel<StreamEvent>;

beforeEach(() => {
  resetFakeNative();
  answer("cloud_stream_abort", () => null);
});

function channelOfCall(): StreamChannel {
  return callsOf("cloud_stream")[0]?.onEvent as StreamChannel;
}

describe("streamAsResponse", () => {
  it("replays events that came before the answer, then follows the relay", async () => {
    answer("cloud_stream", (args) => {
      const channel = args.onEvent as StreamChannel;
      channel.onmessage({ type: "chunk", data: "da" });
      channel.onmessage({ type: "chunk", data: "ta: é" });
      return { status: 200, contentType: "text/event-stream", body: null };
    });
    const response = await streamAsResponse("/api/service-chat/docs/turn", { q: 1 });
    expect(response.status).toBe(200);
    expect(response.headers.get("Content-Type")).toBe("text/event-stream");
    const channel = channelOfCall();
    channel.onmessage({ type: "chunk", data: "\n\n" });
    channel.onmessage({ type: "end" });
    channel.onmessage({ type: "chunk", data: "after the end" });
    expect(await response.text()).toBe("data: é\n\n");
    expect(channel.closed).toBe(true);
  });

  it("ends the body with the relayed error", async () => {
    answer("cloud_stream", () => ({ status: 200, contentType: "text/event-stream", body: null }));
    const response = await streamAsResponse("/p", null);
    channelOfCall().onmessage({ type: "error", message: "relay broke" });
    await expect(response.text()).rejects.toThrow("relay broke");
  });

  it("answers a one-piece body as it came, with 0 turned into 502", async () => {
    answer("cloud_stream", () => ({ status: 0, contentType: "application/json", body: '{"e":1}' }));
    const controller = new AbortController();
    const response = await streamAsResponse("/p", null, controller.signal);
    expect(response.status).toBe(502);
    expect(await response.json()).toEqual({ e: 1 });
    controller.abort();
    expect(callsOf("cloud_stream_abort")).toEqual([]);
  });

  it("an abort after the answer stops the native relay of the same id", async () => {
    answer("cloud_stream", () => ({ status: 200, contentType: "text/event-stream", body: null }));
    const controller = new AbortController();
    await streamAsResponse("/p", null, controller.signal);
    controller.abort();
    const id = callsOf("cloud_stream")[0]?.id;
    expect(typeof id).toBe("string");
    expect(callsOf("cloud_stream_abort")).toEqual([{ id }]);
  });

  it("cancelling the body stops the relay too", async () => {
    answer("cloud_stream", () => ({ status: 200, contentType: "text/event-stream", body: null }));
    const response = await streamAsResponse("/p", null);
    await response.body?.cancel();
    expect(callsOf("cloud_stream_abort")).toHaveLength(1);
    expect(channelOfCall().closed).toBe(true);
  });
});
