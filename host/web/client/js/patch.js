// Applies the session's patches to the page's state in place, and says what they touched, so that
// a frame redraws only that. An operation is [op, path, value]: RFC 6902's add, remove and replace
// written as arrays (PROTOCOL.md).

// How many times each object of the state was changed inside by a patch: a widget redraws when its
// model is another object or its count moved, never by comparing texts.
const versions = new WeakMap();
export function version(obj) {
  return obj && typeof obj === "object" ? versions.get(obj) ?? 0 : 0;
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
    const steps = op.path.split("/").slice(1).map((s) => s.replaceAll("~1", "/").replaceAll("~0", "~"));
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
