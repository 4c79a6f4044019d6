// The end of a document's text, as the "Pick up where you left off" cards show it: where the
// writer stopped.

export const CONTINUE_EXCERPT_LENGTH = 70;

export function continueExcerpt(excerpt: string | null | undefined): string {
  const text = (excerpt ?? "").trim().replace(/\s+/g, " ");
  const characters = Array.from(text);
  if (characters.length <= CONTINUE_EXCERPT_LENGTH) return text;
  return `…${characters.slice(-CONTINUE_EXCERPT_LENGTH).join("")}`;
}
