import { describe, expect, it } from "vitest";
import { parseEventFrame, readEventStream, type AssistantEvent } from "./eventStream";

function bodyOf(chunks: (string | Uint8Array)[]): Response {
  const encoder = new TextEncoder();
  const stream = new ReadableStream<Uint8Array>({
    start(sink) {
      for (const chunk of chunks)
        sink.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      sink.close();
    },
  });
  return new Response(stream);
}

async function eventsOf(response: Response): Promise<AssistantEvent[]> {
  const events: AssistantEvent[] = [];
  await readEventStream(response, (event) => events.push(event));
  return events;
}

describe("parseEventFrame", () => {
  it.each([
    ["one data line", 'data: {"type":"done"}', { type: "done" }],
    [
      "no blank after the colon",
      'data:{"type":"text","delta":" a"}',
      { type: "text", delta: " a" },
    ],
    [
      "two data lines joined by a line feed",
      'data: {"type":"text",\ndata: "delta":"x"}',
      { type: "text", delta: "x" },
    ],
    [
      "event, id, retry and comment lines ignored",
      'event: message\nid: 7\nretry: 10\n: keep-alive\ndata: {"type":"done"}',
      { type: "done" },
    ],
    ["carriage returns removed", 'data: {"type":"done"}\r', { type: "done" }],
  ])("%s", (_, frame, event) => {
    expect(parseEventFrame(frame)).toEqual(event);
  });

  it.each([
    ["no data lines", "event: text\nid: 1"],
    ["not JSON", "data: {type"],
    ["a list", 'data: [{"type":"done"}]'],
    ["a type outside the five", 'data: {"type":"ping"}'],
    ["a type that is not a text", 'data: {"type":1}'],
    ["JSON null", "data: null"],
  ])("%s gives nothing", (_, frame) => {
    expect(parseEventFrame(frame)).toBeNull();
  });
});

describe("readEventStream", () => {
  const euro = new TextEncoder().encode('data: {"type":"text","delta":"€"}\n\n');
  const split = euro.indexOf(0xe2) + 1;

  it.each<[string, (string | Uint8Array)[], AssistantEvent[]]>([
    [
      "LF LF frames",
      ['data: {"type":"text","delta":"a"}\n\ndata: {"type":"done"}\n\n'],
      [{ type: "text", delta: "a" }, { type: "done" }],
    ],
    [
      "CR LF CR LF frames",
      ['data: {"type":"text","delta":"a"}\r\n\r\ndata: {"type":"done"}\r\n\r\n'],
      [{ type: "text", delta: "a" }, { type: "done" }],
    ],
    [
      "a separator split across chunks",
      ['data: {"type":"text","delta":"a"}\r\n\r', '\ndata: {"type":"done"}\n', "\n"],
      [{ type: "text", delta: "a" }, { type: "done" }],
    ],
    [
      "a last frame without its blank line",
      ['data: {"type":"text","delta":"a"}\n\ndata: {"type":"done"}'],
      [{ type: "text", delta: "a" }, { type: "done" }],
    ],
    [
      "a character split across chunks",
      [euro.slice(0, split), euro.slice(split)],
      [{ type: "text", delta: "€" }],
    ],
    [
      "bad frames skipped, reading goes on",
      ['data: {oops\n\n: comment\n\ndata: {"type":"nope"}\n\ndata: {"type":"done"}\n\n'],
      [{ type: "done" }],
    ],
    ["white space at the end", ['data: {"type":"done"}\n\n  \n'], [{ type: "done" }]],
  ])("%s", async (_, chunks, events) => {
    expect(await eventsOf(bodyOf(chunks))).toEqual(events);
  });

  it("hands each event over as soon as its frame is complete", async () => {
    let sink!: ReadableStreamDefaultController<Uint8Array>;
    const response = new Response(
      new ReadableStream<Uint8Array>({ start: (s) => void (sink = s) }),
    );
    const seen: AssistantEvent[] = [];
    const reading = readEventStream(response, (event) => seen.push(event));
    sink.enqueue(new TextEncoder().encode('data: {"type":"text","delta":"a"}\n\n'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual([{ type: "text", delta: "a" }]);
    sink.close();
    await reading;
  });

  it("rejects with the body's error and releases the reader", async () => {
    let sink!: ReadableStreamDefaultController<Uint8Array>;
    const response = new Response(
      new ReadableStream<Uint8Array>({ start: (s) => void (sink = s) }),
    );
    const reading = readEventStream(response, () => {});
    sink.error(new Error("relay broke"));
    await expect(reading).rejects.toThrow("relay broke");
    expect(response.body?.locked).toBe(false);
  });

  it("does nothing for a response without a body", async () => {
    expect(await eventsOf(new Response(null, { status: 204 }))).toEqual([]);
  });
});
