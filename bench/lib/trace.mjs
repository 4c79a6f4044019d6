// The paper trace as the window benchmarks use it: its final text, that text as one update of the
// editor's paragraphs, and the quantiles they report.
import { readFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";

import * as Y from "../../web/node_modules/yjs/dist/yjs.mjs";

// The final text of the trace: every tuple applied in order.
export function finalText(file) {
  const tuples = JSON.parse(gunzipSync(readFileSync(file)).toString("utf8"));
  let text = "";
  for (const [position, deleteCount, inserted] of tuples) {
    text = text.slice(0, position) + inserted + text.slice(position + deleteCount);
  }
  return text;
}

// One update that holds the lines as the editor's paragraphs.
export function documentUpdate(lines) {
  const doc = new Y.Doc();
  doc.getXmlFragment("default").insert(
    0,
    lines.map((line) => {
      const paragraph = new Y.XmlElement("paragraph");
      if (line) paragraph.insert(0, [new Y.XmlText(line)]);
      return paragraph;
    }),
  );
  return Y.encodeStateAsUpdate(doc);
}

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
