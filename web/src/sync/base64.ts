// Standard base64 (RFC 4648 alphabet, "=" padding) for the byte strings of the sync protocol.
//
// Large updates are turned into a binary string slice by slice (passing a whole megabyte to one
// String.fromCharCode call overflows the argument stack) and encoded with one btoa call, so
// padding can only ever appear at the very end: encoding slices separately would put "=" in the
// middle of the text whenever a slice length is not a multiple of three.

const SLICE_BYTES = 32_768;

export function bytesToBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += SLICE_BYTES) {
    // apply takes the typed array as it is; spreading it walks an iterator, several times slower.
    const slice = bytes.subarray(start, start + SLICE_BYTES) as unknown as number[];
    parts.push(String.fromCharCode.apply(null, slice));
  }
  return btoa(parts.join(""));
}

/** Decodes standard base64; throws on text that is not base64 (atob's own check). */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
