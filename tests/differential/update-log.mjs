// The update log the C++ programs read and write: each record is a 32-bit little-endian byte
// length followed by the update's bytes.
export function encodeLog(updates) {
  const parts = [];
  for (const u of updates) {
    const head = Buffer.alloc(4);
    head.writeUInt32LE(u.length);
    parts.push(head, u);
  }
  return Buffer.concat(parts);
}

export function decodeLog(buf) {
  const out = [];
  for (let off = 0; off < buf.length;) {
    const n = buf.readUInt32LE(off);
    off += 4;
    out.push(buf.subarray(off, off + n));
    off += n;
  }
  return out;
}
