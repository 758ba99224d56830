// What the host's own floating palettes (« Calques », « Transformation », « Contour », « Mesures »)
// share: moved by their title bar, kept wholly on screen between the menu bar and the status bar, and
// shown where they cover neither another palette nor the plug-ins' panels. Where the user drags one
// is the session's (`palette NAME place`): every tab, and the page loaded again, put it there.

const palettes = new Set(); // the host palettes' root elements
let conn = null;

// The session the places go to.
export function paletteSession(c) {
  conn = c;
}

// The places the session holds ({name: [top, left]}, the snapshot's edit.palettePlaces), each put
// once it changes; not while the user is dragging that palette.
export function placePalettes(places) {
  for (const root of palettes) {
    const p = places?.[root.getAttribute("aria-label")];
    if (!p || root.dragging) continue;
    const sig = `${p[0]}|${p[1]}`;
    if (root.placeSig === sig) continue;
    root.placeSig = sig;
    put(root, clamp(root, p[1], p[0]));
  }
}

// The room palettes may take: the window between the menu bar and the status bar.
function room() {
  const bar = document.getElementById("menubar")?.getBoundingClientRect();
  const status = document.getElementById("statusbar")?.getBoundingClientRect();
  return {
    left: 0,
    top: bar ? bar.bottom : 0,
    right: window.innerWidth,
    bottom: status ? status.top : window.innerHeight,
  };
}

// The nearest place to (left, top) at which the whole of root lies in the room (its top-left corner
// when it is larger than the room).
function clamp(root, left, top) {
  const r = room();
  const box = root.getBoundingClientRect();
  return {
    left: Math.max(r.left, Math.min(left, r.right - box.width)),
    top: Math.max(r.top, Math.min(top, r.bottom - box.height)),
  };
}

function put(root, { left, top }) {
  root.style.left = `${Math.round(left)}px`;
  root.style.top = `${Math.round(top)}px`;
  root.style.right = "auto";
  root.style.bottom = "auto";
}

// The rectangles of the other palettes on screen: the host's and the plug-ins'.
function othersShown(root) {
  const out = [];
  const els = [...palettes, ...document.querySelectorAll("#palettes .dialog.palette")];
  for (const el of els) {
    if (el === root || el.hidden || el.style.display === "none") continue;
    const b = el.getBoundingClientRect();
    if (b.width > 0 && b.height > 0) out.push(b);
  }
  return out;
}

const GAP = 6;
const overlaps = (a, b) =>
  a.left < b.right + GAP && b.left < a.right + GAP && a.top < b.bottom + GAP && b.top < a.bottom + GAP;

// A palette coming on screen: at its own place (the style sheet's, or where the user put it) when that
// is free, else at the free place nearest to it, looked for on a grid of the room; where nothing is
// free it stays at its own place, within the room.
function placeShown(root) {
  if (root.hidden) return;
  const own = root.getBoundingClientRect();
  const at = clamp(root, own.left, own.top);
  const others = othersShown(root);
  const free = (left, top) =>
    !others.some((o) => overlaps({ left, top, right: left + own.width, bottom: top + own.height }, o));
  if (free(at.left, at.top)) {
    if (at.left !== own.left || at.top !== own.top) put(root, at);
    return;
  }
  const r = room();
  const step = 8;
  let best = null;
  for (let top = r.top + GAP; top + own.height <= r.bottom; top += step) {
    for (let left = r.right - own.width - GAP; left >= r.left; left -= step) {
      if (!free(left, top)) continue;
      const d = Math.hypot(left - at.left, top - at.top);
      if (!best || d < best.d) best = { left, top, d };
    }
  }
  put(root, best ?? at);
}

window.addEventListener("resize", () => {
  for (const root of palettes) {
    if (root.hidden || !root.style.left) continue;
    const box = root.getBoundingClientRect();
    const at = clamp(root, box.left, box.top);
    if (at.left !== box.left || at.top !== box.top) put(root, at);
  }
});

export function movableByTitle(root) {
  palettes.add(root);
  // Shown again (by its menu item, an undo, another tab): placed once its contents are laid out.
  new MutationObserver(() => {
    if (!root.hidden) requestAnimationFrame(() => placeShown(root));
  }).observe(root, { attributes: true, attributeFilter: ["hidden"] });
  const bar = root.querySelector(".title");
  let drag = null;
  bar.addEventListener("pointerdown", (e) => {
    if (e.target.closest("button")) return;
    bar.setPointerCapture(e.pointerId);
    const box = root.getBoundingClientRect();
    drag = { dx: e.clientX - box.left, dy: e.clientY - box.top, moved: false };
    root.dragging = true;
  });
  bar.addEventListener("pointermove", (e) => {
    if (!drag) return;
    put(root, clamp(root, e.clientX - drag.dx, e.clientY - drag.dy));
    drag.moved = true;
  });
  const end = () => {
    if (!drag) return;
    const moved = drag.moved;
    drag = null;
    root.dragging = false;
    if (!moved || !conn) return;
    const box = root.getBoundingClientRect();
    const top = Math.round(box.top),
      left = Math.round(box.left);
    root.placeSig = `${top}|${left}`;
    conn.send(`palette ${root.getAttribute("aria-label")} place ${top} ${left}`);
  };
  bar.addEventListener("pointerup", end);
  bar.addEventListener("pointercancel", end);
}
