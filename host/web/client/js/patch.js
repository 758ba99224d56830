// Applies the session's patches to the page's state in place, and says what they touched, so that
// a frame redraws only that. An operation is [op, path, value]: RFC 6902's add, remove and replace
// written as arrays (PROTOCOL.md).

// How many times each object of the state was changed inside by a patch: a widget redraws when its
// model is another object or its count moved, never by comparing texts.
const versions = new WeakMap();
export function version(obj) {
  return obj && typeof obj === "object" ? (versions.get(obj) ?? 0) : 0;
}
// What a view of `model` needs to know whether to draw again: call with the key it kept.
export function changeKey(model) {
  return [model, version(model)];
}
export function sameKey(a, b) {
  return !!a && !!b && a[0] === b[0] && a[1] === b[1];
}

// The state's member of each operation, and whether finished art (anything but a guide's points)
// changed: the artwork layer is drawn again only then. `artSteps` lists, in order, the operations
// that did so, as [op, steps], so that only the art they name is read again.
export function applyPatch(state, ops) {
  const members = new Set();
  const artSteps = [];
  let art = false;
  for (const [kind, path, value] of ops) {
    const op = { op: kind, path, value };
    const steps = op.path
      .split("/")
      .slice(1)
      .map((s) => s.replaceAll("~1", "/").replaceAll("~0", "~"));
    members.add(steps[0]);
    let parent = state;
    let inGuide = false;
    versions.set(state, version(state) + 1);
    for (let i = 0; i < steps.length - 1; ++i) {
      parent = Array.isArray(parent) ? parent[Number(steps[i])] : parent[steps[i]];
      versions.set(parent, version(parent) + 1);
      if (parent && parent.kind === "path") inGuide = parent.guide === true;
    }
    const last = steps[steps.length - 1];
    if (steps[0] === "document" && !(inGuide && last !== "guide")) {
      art = true;
      artSteps.push([kind, steps]);
    }
    if (Array.isArray(parent)) {
      const i = last === "-" ? parent.length : Number(last);
      if (op.op === "add") parent.splice(i, 0, op.value);
      else if (op.op === "remove") parent.splice(i, 1);
      else parent[i] = op.value;
    } else if (op.op === "remove") {
      delete parent[last];
    } else {
      parent[last] = op.value;
    }
  }
  return { members, art, artSteps };
}

// A whole state comes with the points of corner-only paths packed, "pts": [h, v, ...] in place of
// their "segments" (PROTOCOL.md). The page keeps them packed: a path's segments are made on the
// first read of them (a patch into them, a guide drawn), so that a document of 10⁵ figures does not
// hold ten small objects per point. The state still reads exactly as the dump.
// The points of a path whose segments nobody read yet, under a key that neither JSON nor
// Object.keys sees; the segments' accessors are the same two functions for every path, so that the
// paths keep one shape.
const PTS = Symbol("pts");

// The packed points of a path whose segments nobody read yet, or null.
export function packedPoints(path) {
  return path?.[PTS] ?? null;
}

// The number of segments of a path, without making them.
export function segmentCount(path) {
  const pts = packedPoints(path);
  return pts ? pts.length / 2 : (path?.segments?.length ?? 0);
}

function setSegments(path, value) {
  path[PTS] = null;
  Object.defineProperty(path, "segments", { value, writable: true, enumerable: true, configurable: true });
}

function readSegments() {
  const pts = this[PTS];
  const segments = [];
  for (let i = 0; i + 1 < pts.length; i += 2) {
    segments.push({ p: [pts[i], pts[i + 1]], in: [pts[i], pts[i + 1]], out: [pts[i], pts[i + 1]] });
  }
  setSegments(this, segments);
  return segments;
}

function writeSegments(value) {
  setSegments(this, value);
}

function unpackPath(art) {
  const path = {};
  for (const key of Object.keys(art)) {
    if (key !== "pts") {
      path[key] = art[key];
      continue;
    }
    // In the place of "pts", so that the keys stay in the dump's order.
    path[PTS] = art.pts;
    Object.defineProperty(path, "segments", {
      get: readSegments,
      set: writeSegments,
      enumerable: true,
      configurable: true,
    });
  }
  return path;
}

function unpackList(list) {
  for (let i = 0; i < list.length; ++i) {
    const art = list[i];
    if (!art || typeof art !== "object") continue;
    if (Array.isArray(art.pts)) list[i] = unpackPath(art);
    else if (Array.isArray(art.children)) unpackList(art.children);
  }
}

// The rows of « Mesures » repeat their texts (a layer's title, a figure's name, "90,00"): each text
// is kept once, the rows sharing it (texts cannot change in place; a patch puts another one).
function shareTexts(rows) {
  const texts = new Map();
  const one = (t) => {
    if (typeof t !== "string") return t;
    const seen = texts.get(t);
    if (seen !== undefined) return seen;
    texts.set(t, t);
    return t;
  };
  for (const row of rows) {
    if (!row || typeof row !== "object") continue;
    for (const key of Object.keys(row)) {
      const v = row[key];
      if (Array.isArray(v)) for (let i = 0; i < v.length; ++i) v[i] = one(v[i]);
      else row[key] = one(v);
    }
  }
}

// The whole state as the wire brings it, made the page's state in place.
export function unpackState(state) {
  for (const layer of state?.document?.layers ?? []) if (Array.isArray(layer?.art)) unpackList(layer.art);
  if (Array.isArray(state?.measures?.figures)) shareTexts(state.measures.figures);
  return state;
}
