// Byte arrays, joined.

// The arrays (Uint8Array) one after the other, in one new array.
export function concat_bytes(chunks) {
  const size = chunks.reduce((n, c) => n + c.length, 0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}
