// What "the same document" means here, independent of how the structs happen to be cut:
// - every unit (one clock of one client) with its kind, content, deleted flag, parent, map key and
//   the origins it was inserted between (units inside an item hang off the unit before them);
// - the order of the units in every sequence and the history of every map key;
// - what the types read as: JSON, text deltas with their formatting, XML;
// - whether structs or deletions are still waiting for missing updates.
//
// Two allowances, both about deleted units, where Yjs itself depends on history rather than on
// the updates a document holds:
// - Yjs replaces both halves of a surrogate pair by U+FFFD when it splits an item between them,
//   and a document splits items wherever one of the updates it applied happened to delete from or
//   to. A merged update unites those deletions, so a deleted half may still be the original code
//   unit. Deleted surrogate halves and U+FFFD compare equal.
// - With `lenientDeleted`, deleted units are compared by id only: when updates arrive before
//   those they depend on and the inputs hold the same units in different forms (with content,
//   garbage-collected, without content), which form a document keeps depends on how Yjs schedules
//   what it holds back.
import { Y } from "./yjs.mjs";

const idText = (id) => (id ? `${id.client}:${id.clock}` : "-");

function value(v) {
  if (v === undefined) return "<undefined>";
  if (typeof v === "bigint") return `<bigint ${v}>`;
  if (v instanceof Uint8Array) return `<bytes ${Array.from(v).join(",")}>`;
  if (v instanceof Y.Doc) return `<doc ${v.guid}>`;
  if (v instanceof Y.AbstractType) return typeValue(v);
  if (Array.isArray(v)) return v.map(value);
  if (v !== null && typeof v === "object") {
    const o = {};
    for (const k of Object.keys(v).sort()) o[k] = value(v[k]);
    return o;
  }
  return v;
}

function typeValue(t) {
  if (t instanceof Y.XmlText) return { xmlText: value(t.toDelta()) };
  if (t instanceof Y.Text) return { text: value(t.toDelta()) };
  if (t instanceof Y.XmlElement) {
    return {
      element: t.nodeName,
      attrs: value(t.getAttributes()),
      children: t.toArray().map(value),
    };
  }
  if (t instanceof Y.XmlHook)
    return { hook: t.hookName, entries: value(Object.fromEntries(t.entries())) };
  if (t instanceof Y.XmlFragment) return { fragment: t.toArray().map(value), xml: t.toString() };
  if (t instanceof Y.Map) return { map: value(Object.fromEntries(t.entries())) };
  if (t instanceof Y.Array) return { array: t.toArray().map(value) };
  return { type: t.constructor.name };
}

function unitContent(content, k, deleted) {
  if (content instanceof Y.ContentString) {
    const c = content.str.charCodeAt(k);
    if (deleted && ((c >= 0xd800 && c <= 0xdfff) || c === 0xfffd))
      return "s(surrogate half or fffd)";
    return "s" + c.toString(16);
  }
  if (content instanceof Y.ContentDeleted) return "deleted";
  if (content instanceof Y.ContentAny) return "any " + JSON.stringify(value(content.arr[k]));
  if (content instanceof Y.ContentJSON) return "json " + JSON.stringify(value(content.arr[k]));
  if (content instanceof Y.ContentBinary) return "bin " + Array.from(content.content).join(",");
  if (content instanceof Y.ContentEmbed) return "embed " + JSON.stringify(content.embed);
  if (content instanceof Y.ContentFormat)
    return `format ${content.key}=${JSON.stringify(content.value)}`;
  if (content instanceof Y.ContentType) {
    const t = content.type;
    return `type ${t.constructor.name} ${t.nodeName ?? t.hookName ?? ""}`;
  }
  if (content instanceof Y.ContentDoc)
    return `doc ${content.doc.guid} ${JSON.stringify(content.opts)}`;
  return "unknown " + content.constructor.name;
}

function parentName(doc, parent) {
  if (parent === null) return "-";
  if (parent._item) return idText(parent._item.id);
  for (const [name, t] of doc.share) if (t === parent) return "root " + name;
  return "?";
}

function unitIds(item) {
  const ids = [];
  for (let k = 0; k < item.length; k++) ids.push(`${item.id.client}:${item.id.clock + k}`);
  return ids;
}

function sequences(doc, lenientDeleted) {
  const out = {};
  let types = [...doc.share.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([name, t]) => ["root " + name, t]);
  for (const structs of doc.store.clients.values()) {
    for (const s of structs) {
      if (s instanceof Y.Item && s.content instanceof Y.ContentType)
        types.push([idText(s.id), s.content.type]);
    }
  }
  types.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  if (lenientDeleted) types = types.filter(([, t]) => !(t._item && t._item.deleted));
  for (const [name, t] of types) {
    const seq = [];
    for (let it = t._start; it !== null; it = it.right)
      if (!(lenientDeleted && it.deleted)) seq.push(...unitIds(it));
    const keys = {};
    for (const key of [...t._map.keys()].sort()) {
      const history = [];
      for (let it = t._map.get(key); it !== null; it = it.left) {
        if (!(lenientDeleted && it.deleted)) history.push(...unitIds(it).reverse());
      }
      keys[key] = history;
    }
    out[name] = { seq, keys };
  }
  return out;
}

function units(doc, lenientDeleted) {
  const out = [];
  const clients = [...doc.store.clients.keys()].sort((a, b) => a - b);
  for (const client of clients) {
    for (const s of doc.store.clients.get(client)) {
      for (let k = 0; k < s.length; k++) {
        const id = `${client}:${s.id.clock + k}`;
        if (!(s instanceof Y.Item) || (lenientDeleted && s.deleted)) {
          out.push(lenientDeleted ? `${id} deleted` : `${id} gc`);
          continue;
        }
        const origin = k === 0 ? idText(s.origin) : `${client}:${s.id.clock + k - 1}`;
        out.push(
          `${id} ${s.deleted ? "del" : "live"} ${unitContent(s.content, k, s.deleted)} in ${parentName(doc, s.parent)}` +
            ` ${s.parentSub ?? ""} after ${origin} before ${idText(s.rightOrigin)}`,
        );
      }
    }
  }
  return out;
}

export function describe(doc, { lenientDeleted = false } = {}) {
  return JSON.stringify(
    {
      t: typeValue(doc.getText("t")),
      m: typeValue(doc.getMap("m")),
      a: typeValue(doc.getArray("a")),
      x: typeValue(doc.getXmlFragment("x")),
      units: units(doc, lenientDeleted),
      sequences: sequences(doc, lenientDeleted),
      pendingStructs: doc.store.pendingStructs !== null,
      pendingDeletes: doc.store.pendingDs !== null,
    },
    null,
    1,
  );
}

// The first line where two descriptions part, for a failure message.
export function firstDifference(a, b) {
  const la = a.split("\n");
  const lb = b.split("\n");
  for (let i = 0; i < Math.max(la.length, lb.length); i++) {
    if (la[i] !== lb[i]) return `line ${i + 1}: expected ${la[i]} / got ${lb[i]}`;
  }
  return "none";
}
