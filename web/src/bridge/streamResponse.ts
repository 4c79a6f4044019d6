// Turns a relayed native stream into a standard response object whose body yields the relayed
// bytes in order, so the assistant widget reads it as it would read a fetched response.
import { Channel } from "./native";
import { cloudStream, cloudStreamAbort } from "./commands";
import type { StreamEvent } from "./types";

export async function streamAsResponse(
  path: string,
  body: unknown,
  signal?: AbortSignal,
): Promise<Response> {
  const id = crypto.randomUUID();
  const early: StreamEvent[] = [];
  const encoder = new TextEncoder();
  let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  const channel = new Channel<StreamEvent>();

  const apply = (sink: ReadableStreamDefaultController<Uint8Array>, event: StreamEvent) => {
    try {
      if (event.type === "chunk") {
        sink.enqueue(encoder.encode(event.data));
        return;
      }
      channel.close();
      if (event.type === "end") sink.close();
      else sink.error(new Error(event.message));
    } catch {
      // The body was already closed or cancelled; late events have nowhere to go.
    }
  };
  // The relay starts before the command answers; events until then wait in `early`.
  channel.onmessage = (event) => {
    if (controller) apply(controller, event);
    else early.push(event);
  };

  const abort = () => {
    cloudStreamAbort(id).catch(() => {});
  };
  signal?.addEventListener("abort", abort, { once: true });

  let answer;
  try {
    answer = await cloudStream(id, path, body, channel);
  } catch (error) {
    signal?.removeEventListener("abort", abort);
    channel.close();
    throw error;
  }
  const headers = { "Content-Type": answer.contentType };

  if (answer.body !== null) {
    signal?.removeEventListener("abort", abort);
    channel.close();
    return new Response(answer.body, { status: answer.status || 502, headers });
  }

  const stream = new ReadableStream<Uint8Array>({
    start(sink) {
      controller = sink;
      for (const event of early.splice(0)) apply(sink, event);
    },
    cancel() {
      channel.close();
      abort();
    },
  });
  return new Response(stream, { status: answer.status, headers });
}
