// Updates written by hand for what today's Yjs does not make but reads:
// - items of legacy JSON content (one JSON text per element, "undefined" for an undefined element);
// - a run that ends between the two halves of a surrogate pair that another update holds whole,
//   so that the merge has to cut a string inside the pair;
// - client sections from the lowest client up (Yjs writes the highest first, and its own
//   mergeUpdates loses structs of such an update).
import { createRequire } from "node:module";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const encoding = require("lib0/encoding");

const CLIENT = 7;
const JSON_REF = 2;
const STRING_REF = 4;
const HAS_ORIGIN = 0x80;

// One update holding, for each section {client, clock, origin, root, content}, one item at
// `clock` after `origin` (an id) or at the start of the root type `root`; `content` writes the
// content and returns its content ref.
function update(sections) {
  const e = encoding.createEncoder();
  encoding.writeVarUint(e, sections.length);
  for (const { client = CLIENT, clock, origin, root, content } of sections) {
    encoding.writeVarUint(e, 1); // one struct
    encoding.writeVarUint(e, client);
    encoding.writeVarUint(e, clock);
    const body = encoding.createEncoder();
    const ref = content(body);
    if (origin === null) {
      encoding.writeUint8(e, ref);
      encoding.writeVarUint(e, 1); // parent is a root type, by name
      encoding.writeVarString(e, root);
    } else {
      encoding.writeUint8(e, ref | HAS_ORIGIN);
      encoding.writeVarUint(e, origin[0]);
      encoding.writeVarUint(e, origin[1]);
    }
    encoding.writeUint8Array(e, encoding.toUint8Array(body));
  }
  encoding.writeVarUint(e, 0); // no deletions
  return encoding.toUint8Array(e);
}

const stringContent = (text) => (e) => {
  encoding.writeVarString(e, text);
  return STRING_REF;
};

function item(clock, origin, root, content) {
  return update([{ clock, origin: origin === null ? null : [CLIENT, origin], root, content }]);
}

function jsonItem(clock, origin, elements) {
  return item(clock, origin, "a", (e) => {
    encoding.writeVarUint(e, elements.length);
    for (const s of elements) encoding.writeVarString(e, s);
    return JSON_REF;
  });
}

function stringItem(clock, origin, text) {
  return item(clock, origin, "t", stringContent(text));
}

export function handmadeCases() {
  const first = jsonItem(0, null, ["1", '"x😀"', "undefined"]);
  const next = jsonItem(3, 2, ['{"k":[1,2.5,null]}', "[]"]);
  const overlap = jsonItem(1, 0, ['"x😀"', "undefined", '{"k":[1,2.5,null]}']);
  return [
    { name: "legacy JSON: continuing items", inputs: [first, next] },
    { name: "legacy JSON: continuing items, reversed", inputs: [next, first] },
    { name: "legacy JSON: an item overlapping both", inputs: [first, overlap, next] },
    { name: "legacy JSON: the overlapping item first", inputs: [overlap, next, first] },
    ...surrogateCases(),
    ...clientOrderCases(),
  ];
}

function clientOrderCases() {
  const ascending = update([
    { client: 5, clock: 0, origin: null, root: "t", content: stringContent("a") },
    { client: 9, clock: 0, origin: null, root: "t", content: stringContent("b") },
  ]);
  const next = update([{ client: 9, clock: 1, origin: [9, 0], content: stringContent("c") }]);
  return [
    { name: "client sections from the lowest up", inputs: [ascending, next] },
    { name: "client sections from the lowest up, last", inputs: [next, ascending] },
  ];
}

function surrogateCases() {
  // Clocks 0..1 as a replica that split the pair holds them, then the whole item.
  const cut = stringItem(0, null, "a\ufffd");
  const whole = stringItem(0, null, "a😀b😀");
  const after = stringItem(2, 1, "\ufffdb");
  return [
    { name: "surrogate pair cut by an earlier run", inputs: [cut, whole] },
    { name: "surrogate pair cut, the rest continuing", inputs: [cut, after, whole] },
    { name: "surrogate pair whole first", inputs: [whole, cut] },
  ];
}
