// Turns a relayed native stream into a standard response object whose body yields the relayed
// bytes in order, so the assistant widget reads it as it would read a fetched response.
//
// Stopping is the page's own affair first: an abort ends the body (or the wait for the answer)
// at once with an abort error, and the native relay is told to stop as many times as it takes
// to be sure it is gone — also when the abort came before the relay was registered.
import { Channel } from "./native";
import { cloudStream, cloudStreamAbort } from "./commands";
import type { StreamEvent } from "./types";

/** The error an aborted stream ends with: the signal's own reason when it is one. */
export function abortError(signal?: AbortSignal): unknown {
  const reason: unknown = signal?.reason;
  if (reason instanceof Error && reason.name === "AbortError") return reason;
  return new DOMException("The stream was stopped.", "AbortError");
}

export async function streamAsResponse(
  path: string,
  body: unknown,
  signal?: AbortSignal,
): Promise<Response> {
  if (signal?.aborted) throw abortError(signal);
  const id = crypto.randomUUID();
  const early: StreamEvent[] = [];
  const encoder = new TextEncoder();
  let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  let aborted = false;
  let rejectWait: (reason: unknown) => void = () => {};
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

  const stopRelay = () => {
    cloudStreamAbort(id).catch(() => {});
  };
  const abort = () => {
    if (aborted) return;
    aborted = true;
    channel.close();
    // The relay may already be registered even though its answer is still on the way.
    stopRelay();
    const error = abortError(signal);
    if (controller) {
      try {
        controller.error(error);
      } catch {
        // Already closed: the stream had ended by itself.
      }
    } else {
      rejectWait(error);
    }
  };
  signal?.addEventListener("abort", abort, { once: true });

  const stopped = new Promise<never>((_, reject) => {
    rejectWait = reject;
  });
  const started = cloudStream(id, path, body, channel);
  let answer;
  try {
    answer = await Promise.race([started, stopped]);
  } catch (error) {
    signal?.removeEventListener("abort", abort);
    channel.close();
    if (aborted) {
      // The page has moved on; when the answer names a relay that was registered after the
      // first stop, stop it again so nothing keeps reading the service.
      started.then(
        (late) => {
          if (late.body === null) stopRelay();
        },
        () => {},
      );
    }
    throw error;
  }
  if (aborted) {
    // Stopped while the answer was being handed over.
    if (answer.body === null) stopRelay();
    throw abortError(signal);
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
      signal?.removeEventListener("abort", abort);
      if (!aborted) stopRelay();
      aborted = true;
    },
  });
  return new Response(stream, { status: answer.status, headers });
}
