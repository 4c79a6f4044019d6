// Random editing sessions: a few replicas of one document (the shapes the page writes: rich text
// with formatting, maps, arrays, nested types, an XML fragment of elements and text as a
// TipTap editor keeps it), edited concurrently and synced now and then. Every update a replica
// makes is kept, in the order made, together with the kinds of overlapping updates a store meets:
// full states, state-vector diffs that start inside items, states of a replica that collects
// garbage, and Y.mergeUpdates of a window of updates.
import { Y } from "./yjs.mjs";

const REMOTE = "remote";
const TEXT_PIECES = ["a", "bc", " ", "xyz", "\n", "é", "中文", "😀", "👍🏽", "a😀b", "🇩🇪", "q"];
const MAP_KEYS = ["title", "level", "note", "list", "k"];

function anyValue(rng) {
  return rng.pick([
    () => rng.int(100),
    () => -rng.int(1e6),
    () => 2 ** 40 + rng.int(10),
    () => 1.5,
    () => 0.1 + rng.int(5),
    () => true,
    () => false,
    () => null,
    () => "str" + rng.int(10),
    () => "😀" + rng.int(3),
    () => ({ k: [1, "x", { deep: true, bin: new Uint8Array([rng.int(256), 7]) }] }),
    () => [1, [2, [3, "four"]]],
  ])();
}

function attributes(rng) {
  return rng.pick([
    { bold: true },
    { italic: true },
    { bold: null },
    { link: { href: "https://example.test/" + rng.int(5) } },
    { color: "#f0" + rng.int(10) },
  ]);
}

function textPiece(rng) {
  let s = "";
  for (let n = 1 + rng.int(3); n > 0; n--) s += rng.pick(TEXT_PIECES);
  return s;
}

// Every type of the document that an edit can reach, roots first.
function reachableTypes(doc) {
  const out = [];
  const visit = (t) => {
    out.push(t);
    if (t instanceof Y.Text) return;
    if (t instanceof Y.Map) {
      for (const v of t.values()) if (v instanceof Y.AbstractType) visit(v);
    } else if (t instanceof Y.Array || t instanceof Y.XmlFragment) {
      for (const v of t.toArray()) if (v instanceof Y.AbstractType) visit(v);
    }
  };
  visit(doc.getText("t"));
  visit(doc.getMap("m"));
  visit(doc.getArray("a"));
  visit(doc.getXmlFragment("x"));
  return out;
}

function editText(rng, t) {
  const len = t.length;
  const pos = rng.int(len + 1); // may fall between the halves of a surrogate pair
  const r = rng.next();
  if (r < 0.45 || len === 0)
    t.insert(pos, textPiece(rng), rng.chance(0.3) ? attributes(rng) : undefined);
  else if (r < 0.75)
    t.delete(Math.min(pos, len - 1), 1 + rng.int(Math.min(4, len - Math.min(pos, len - 1))));
  else if (r < 0.93) t.format(Math.min(pos, len - 1), 1 + rng.int(3), attributes(rng));
  else t.insertEmbed(pos, { image: "img" + rng.int(3) + ".png" });
}

function editMap(rng, m, fresh) {
  const key = rng.pick(MAP_KEYS);
  const r = rng.next();
  if (r < 0.15 && m.has(key)) m.delete(key);
  else if (r < 0.25)
    m.set(key, rng.pick([() => new Y.Map(), () => new Y.Array(), () => new Y.Text("init")])());
  else if (r < 0.3) m.set(key, new Uint8Array([1, 2, rng.int(256)]));
  else if (r < 0.33) m.set(key, BigInt(rng.int(1000)) * 1000000007n);
  else if (r < 0.35) m.set(key, undefined);
  else if (r < 0.37) m.set("sub", new Y.Doc({ guid: fresh("sub") }));
  else m.set(key, anyValue(rng));
}

function editArray(rng, a) {
  const len = a.length;
  const pos = rng.int(len + 1);
  const r = rng.next();
  if (r < 0.25 && len > 0)
    a.delete(Math.min(pos, len - 1), 1 + rng.int(Math.min(3, len - Math.min(pos, len - 1))));
  else if (r < 0.35)
    a.insert(pos, [
      rng.pick([() => new Y.Map(), () => new Y.Text("nested"), () => new Y.Array()])(),
    ]);
  else if (r < 0.4) a.insert(pos, [new Uint8Array([9, rng.int(256)])]);
  else {
    const items = [];
    for (let n = 1 + rng.int(3); n > 0; n--) items.push(anyValue(rng));
    a.insert(pos, items);
  }
}

function editXml(rng, x) {
  const len = x.length;
  const r = rng.next();
  if (r < 0.2 && len > 0) {
    x.delete(rng.int(len), 1);
  } else if (r < 0.35 && x instanceof Y.XmlElement) {
    x.setAttribute(rng.pick(["level", "textAlign", "indent"]), String(rng.int(4)));
  } else if (r < 0.4) {
    x.insert(rng.int(len + 1), [new Y.XmlHook("mention")]);
  } else if (r < 0.7 || !(x instanceof Y.XmlElement)) {
    const p = new Y.XmlElement(rng.pick(["paragraph", "heading", "blockquote"]));
    p.insert(0, [new Y.XmlText(textPiece(rng))]);
    x.insert(rng.int(len + 1), [p]);
  } else {
    x.insert(rng.int(len + 1), [new Y.XmlText(textPiece(rng))]);
  }
}

function edit(rng, doc, fresh) {
  const t = rng.pick(reachableTypes(doc));
  if (t instanceof Y.Text) editText(rng, t);
  else if (t instanceof Y.Map) editMap(rng, t, fresh);
  else if (t instanceof Y.Array) editArray(rng, t);
  else editXml(rng, t);
}

function sync(from, to) {
  Y.applyUpdate(to, Y.encodeStateAsUpdate(from, Y.encodeStateVector(to)), REMOTE);
}

// Typing into the root text: one keystroke per transaction at a moving caret, as an editor sends
// them, so that consecutive items continue each other. Now and then another replica types at the
// same caret in between, which gives the typist's next item a different right origin.
function typeBurst(rng, doc, docs) {
  const t = doc.getText("t");
  let pos = rng.int(t.length + 1);
  for (let n = 2 + rng.int(10); n > 0; n--) {
    const key = rng.pick(["a", "b", "c", " ", "é", "😀"]);
    doc.transact(() => t.insert(pos, key, rng.chance(0.1) ? { bold: true } : undefined));
    pos += key.length;
    const other = rng.pick(docs);
    if (other !== doc && rng.chance(0.2)) {
      sync(doc, other);
      other.transact(() => other.getText("t").insert(pos, rng.pick(["X", "Y"])));
      sync(other, doc);
    }
  }
}

// One session. Returns { local: [Uint8Array] (every replica's own updates, in the order made),
// extras: [{ kind, bytes, at }] (overlapping updates; `at` = number of local updates made before) }.
export function runSession(rng, { replicas = 2 + rng.int(3), steps = 20 + rng.int(60) } = {}) {
  const local = [];
  const extras = [];
  let serial = 0;
  const fresh = (prefix) => `${prefix}-${serial++}`;
  const docs = [];
  const ids = new Set();
  for (let i = 0; i < replicas; i++) {
    const doc = new Y.Doc({ gc: false });
    // Mostly 32-bit ids like Yjs picks, sometimes small ones so that client order varies; never
    // one id twice (Yjs gives a replica a new id when it sees its own id used by another).
    let id;
    do id = rng.chance(0.3) ? 1 + rng.int(9) : 1 + rng.int(2 ** 31 - 3);
    while (ids.has(id));
    ids.add(id);
    doc.clientID = id;
    doc.on("update", (u, origin) => {
      if (origin !== REMOTE) local.push(u);
    });
    docs.push(doc);
  }
  // A replica that collects garbage, as the page's own document does.
  const gcDoc = new Y.Doc({ gc: true });
  const svs = [];
  for (let step = 0; step < steps; step++) {
    const doc = rng.pick(docs);
    if (rng.chance(0.25)) {
      typeBurst(rng, doc, docs);
    } else if (rng.chance(0.3)) {
      doc.transact(() => {
        for (let n = 2 + rng.int(4); n > 0; n--) edit(rng, doc, fresh);
      });
    } else {
      edit(rng, doc, fresh);
    }
    if (rng.chance(0.25)) {
      const a = rng.pick(docs);
      const b = rng.pick(docs);
      if (a !== b) {
        sync(a, b);
        if (rng.chance(0.5)) sync(b, a);
      }
    }
    if (rng.chance(0.1)) svs.push({ doc, sv: Y.encodeStateVector(doc) });
    const at = local.length;
    if (rng.chance(0.08))
      extras.push({ kind: "state", bytes: Y.encodeStateAsUpdate(rng.pick(docs)), at });
    if (rng.chance(0.1) && svs.length > 0) {
      const { doc: d, sv } = rng.pick(svs);
      extras.push({ kind: "diff", bytes: Y.encodeStateAsUpdate(d, sv), at });
    }
    if (rng.chance(0.08)) {
      for (const d of docs) sync(d, gcDoc);
      extras.push({ kind: "gc-state", bytes: Y.encodeStateAsUpdate(gcDoc), at });
    }
    if (rng.chance(0.1) && at > 2) {
      const from = rng.int(at - 1);
      extras.push({
        kind: "yjs-merge",
        bytes: Y.mergeUpdates(local.slice(from, from + 1 + rng.int(8))),
        at,
      });
    }
  }
  for (const d of docs) d.destroy();
  gcDoc.destroy();
  return { local, extras };
}
