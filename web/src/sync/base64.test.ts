import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";
import { decodeStrict } from "./testing/fakeSyncStore";

function pattern(length: number): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => (i * 131 + 7) & 0xff);
}

describe("base64", () => {
  // Lengths around the 32,768-byte slices, which are not a multiple of three.
  it.each([0, 1, 2, 3, 32_767, 32_768, 32_769, 65_537, 1_048_577])(
    "%i bytes encode as one strict standard text and decode back",
    (length) => {
      const bytes = pattern(length);
      const text = bytesToBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString("base64"));
      expect(text.indexOf("=") === -1 || /^[^=]*={1,2}$/.test(text)).toBe(true);
      expect(Buffer.compare(decodeStrict(text), bytes)).toBe(0);
      expect(Buffer.compare(base64ToBytes(text), bytes)).toBe(0);
    },
  );
});
