import { beforeEach, describe, expect, it, vi } from "vitest";
import { answer, callsOf, resetFakeNative, type Channel } from "../test/fakeNative";
import { streamAsResponse } from "./streamResponse";
import type { StreamAnswer, StreamEvent } from "./types";

vi.mock("./native", () => import("../test/fakeNative"));

type StreamChannel = Channel<StreamEvent>;

const RELAYED: StreamAnswer = { status: 200, contentType: "text/event-stream", body: null };

beforeEach(() => {
  resetFakeNative();
  answer("cloud_stream_abort", () => null);
});

function channelOfCall(): StreamChannel {
  return callsOf("cloud_stream")[0]?.onEvent as StreamChannel;
}

function streamId(): unknown {
  return callsOf("cloud_stream")[0]?.id;
}

/** cloud_stream answers only when the test says so. */
function answerLater(): (value: StreamAnswer) => void {
  let release!: (value: StreamAnswer) => void;
  const later = new Promise<StreamAnswer>((resolve) => (release = resolve));
  answer("cloud_stream", () => later);
  return release;
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("streamAsResponse", () => {
  it("replays events that came before the answer, then follows the relay", async () => {
    answer("cloud_stream", (args) => {
      const channel = args.onEvent as StreamChannel;
      channel.onmessage({ type: "chunk", data: "da" });
      channel.onmessage({ type: "chunk", data: "ta: é" });
      return RELAYED;
    });
    const response = await streamAsResponse("/api/service-chat/docs/turn", { q: 1 });
    expect(callsOf("cloud_stream")[0]).toMatchObject({
      path: "/api/service-chat/docs/turn",
      body: { q: 1 },
    });
    expect(response.status).toBe(200);
    expect(response.ok).toBe(true);
    expect(response.headers.get("Content-Type")).toBe("text/event-stream");
    const channel = channelOfCall();
    channel.onmessage({ type: "chunk", data: "\n\n" });
    channel.onmessage({ type: "end" });
    channel.onmessage({ type: "chunk", data: "after the end" });
    expect(await response.text()).toBe("data: é\n\n");
    expect(channel.closed).toBe(true);
  });

  it("ends the body with the relayed error", async () => {
    answer("cloud_stream", () => RELAYED);
    const response = await streamAsResponse("/p", null);
    channelOfCall().onmessage({ type: "error", message: "relay broke" });
    await expect(response.text()).rejects.toThrow("relay broke");
  });

  it.each([
    [0, 502],
    [429, 429],
    [200, 200],
  ])("a one-piece answer of status %i is answered with %i and its own body", async (from, to) => {
    answer("cloud_stream", () => ({
      status: from,
      contentType: "application/json",
      body: '{"e":1}',
    }));
    const controller = new AbortController();
    const response = await streamAsResponse("/p", null, controller.signal);
    expect(response.status).toBe(to);
    expect(response.headers.get("Content-Type")).toBe("application/json");
    expect(await response.json()).toEqual({ e: 1 });
    controller.abort();
    expect(callsOf("cloud_stream_abort")).toEqual([]);
  });

  it("an abort after the answer errors the body at once and stops the relay of the same id", async () => {
    answer("cloud_stream", () => RELAYED);
    const controller = new AbortController();
    const response = await streamAsResponse("/p", null, controller.signal);
    const reading = response.text();
    controller.abort();
    await expect(reading).rejects.toMatchObject({ name: "AbortError" });
    expect(typeof streamId()).toBe("string");
    expect(callsOf("cloud_stream_abort")).toEqual([{ id: streamId() }]);
    expect(channelOfCall().closed).toBe(true);
  });

  it("an abort before the answer rejects at once and stops the relay once it is named", async () => {
    const release = answerLater();
    const controller = new AbortController();
    const pending = streamAsResponse("/p", null, controller.signal);
    await tick();
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(callsOf("cloud_stream_abort")).toEqual([{ id: streamId() }]);
    release(RELAYED);
    await tick();
    expect(callsOf("cloud_stream_abort")).toEqual([{ id: streamId() }, { id: streamId() }]);
  });

  it("an abort before a one-piece answer asks for no second stop", async () => {
    const release = answerLater();
    const controller = new AbortController();
    const pending = streamAsResponse("/p", null, controller.signal);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    release({ status: 504, contentType: "application/json", body: "{}" });
    await tick();
    expect(callsOf("cloud_stream_abort")).toHaveLength(1);
  });

  it("a signal already aborted calls nothing", async () => {
    answer("cloud_stream", () => RELAYED);
    const controller = new AbortController();
    controller.abort();
    await expect(streamAsResponse("/p", null, controller.signal)).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(callsOf("cloud_stream")).toEqual([]);
    expect(callsOf("cloud_stream_abort")).toEqual([]);
  });

  it("a rejected cloud_stream reaches the caller unchanged", async () => {
    answer("cloud_stream", () => {
      throw "missing argument";
    });
    await expect(streamAsResponse("/p", null)).rejects.toBe("missing argument");
  });

  it("cancelling the body stops the relay, and a later abort does not stop it twice", async () => {
    answer("cloud_stream", () => RELAYED);
    const controller = new AbortController();
    const response = await streamAsResponse("/p", null, controller.signal);
    await response.body?.cancel();
    controller.abort();
    expect(callsOf("cloud_stream_abort")).toHaveLength(1);
    expect(channelOfCall().closed).toBe(true);
  });
});
