// The id of one open page in the presence lists: a random UUID where the platform offers one,
// else 32 lower-case hexadecimal digits of 16 random bytes.
export function newSessionId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}
