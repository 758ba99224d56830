// Applies the session's patches (JSON Patch, RFC 6902: add, remove, replace) to the page's state in
// place, and says what they touched, so that a frame redraws only that.

// The state's member of each operation, and whether finished art (anything but a guide's points)
// changed: the artwork layer is drawn again only then.
export function applyPatch(state, ops) {
  const members = new Set();
  let art = false;
  for (const op of ops) {
    const steps = op.path.split("/").slice(1).map((s) => s.replaceAll("~1", "/").replaceAll("~0", "~"));
    members.add(steps[0]);
    let parent = state;
    let inGuide = false;
    for (let i = 0; i < steps.length - 1; ++i) {
      parent = Array.isArray(parent) ? parent[Number(steps[i])] : parent[steps[i]];
      if (parent && parent.kind === "path") inGuide = parent.guide === true;
    }
    const last = steps[steps.length - 1];
    if (steps[0] === "document" && !(inGuide && last !== "guide")) art = true;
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
  return { members, art };
}
