// The artboard: the document drawn at its true proportions (y up, as the document has it), the
// annotation display list over it, zoom and scroll, and the mouse turned into the tool's input
// lines in document points.

import { fitCanvas, image, replay } from "./draw.js";
import { num } from "./net.js";
import { hostToolCursor, selectedTool } from "./edit.js";
import { packedPoints, segmentCount } from "./patch.js";

const MIN_ZOOM = 0.05,
  MAX_ZOOM = 64;
const ZOOM_STEPS = [
  0.05, 0.0833, 0.125, 0.1667, 0.25, 0.3333, 0.5, 0.6667, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 64,
];
const DEFAULT_CURSOR_HOTSPOT = [10, 10];

export function modifiers(event) {
  const mods = [];
  if (event.altKey) mods.push("option");
  if (event.shiftKey) mods.push("shift");
  if (event.metaKey) mods.push("command");
  if (event.ctrlKey) mods.push("control");
  return mods.length ? " " + mods.join(" ") : "";
}

export class Artboard {
  constructor({ canvas, overlay, hscroll, vscroll, conn, onViewChange, onPointer, blocked = () => false }) {
    this.blocked = blocked;
    this.pendingUp = null;
    this.canvas = canvas;
    this.overlay = overlay;
    this.hscroll = hscroll;
    this.vscroll = vscroll;
    this.conn = conn;
    this.onViewChange = onViewChange;
    this.onPointer = onPointer;
    this.zoom = 1;
    this.cx = 297.64;
    this.cy = 420.94;
    this.W = 0;
    this.H = 0;
    this.state = null;
    this.viewAdopted = false;
    this.buttonDown = false;
    this.panning = null;
    this.spaceHeld = false;
    this.cursorCss = "";
    this.dirty = true;
    this.artVersion = 0; // counts the changes of the finished art
    this.indexedVersion = -1; // the one that guides and runs were read from
    this.guides = [];
    this.layerChunks = null; // per layer, its art in chunks (indexArt); null: all to be read
    this.damage = "all"; // what of the artwork its next drawing paints again (damaged)
    // The artboard's layers are drawn outside the page's frames ("desynchronized"): a frame that
    // paints something else on the page then leaves them alone, where it would copy every canvas.
    for (const c of [canvas, overlay]) c.getContext("2d", { desynchronized: true });
    this.snapMarker = document.getElementById("snap-marker");
    this.bind();
  }

  // --- coordinates -------------------------------------------------------------------------

  toView(h, v) {
    return [(h - this.cx) * this.zoom + this.W / 2, (this.cy - v) * this.zoom + this.H / 2];
  }
  toDoc(x, y) {
    return [(x - this.W / 2) / this.zoom + this.cx, this.cy - (y - this.H / 2) / this.zoom];
  }
  artboardSize() {
    const a = this.state?.document?.artboard;
    return [a?.width ?? 595.28, a?.height ?? 841.89];
  }

  // --- snapshots -----------------------------------------------------------------------------

  // The finished art changed (not only a guide): the artwork layer is drawn again. `steps` are the
  // patch's operations on the document ([op, steps] from applyPatch), or nothing for a whole
  // snapshot: the chunks of art that they name are read again, the others are kept.
  artChanged(steps = null) {
    this.artVersion++;
    this.dirty = true;
    if (!steps || !this.layerChunks) {
      this.layerChunks = null;
      this.damage = "all";
      return;
    }
    for (const [op, s] of steps) {
      if (s.length >= 2 && s[1] !== "layers") {
        // the artboard, the scale: nothing indexed
        this.damage = "all";
        continue;
      }
      const layer = s.length >= 4 ? this.layerChunks[Number(s[2])] : null;
      if (s.length < 4 || !layer) {
        this.layerChunks = null; // layers added, removed or replaced
        this.damage = "all";
        return;
      }
      if (s[3] !== "art") {
        // its visibility, its name: read as it is drawn
        this.damage = "all";
        continue;
      }
      if (s.length === 4) {
        layer.whole = true;
        this.damage = "all";
        continue;
      }
      const chunks = layer.chunks;
      const i = s[4] === "-" ? Infinity : Number(s[4]);
      // An object added at the end of one chunk and at the start of the next is the same place.
      const adds = op === "add" && s.length === 5;
      let start = 0,
        k = 0;
      while (k < chunks.length - 1 && !(i < start + chunks[k].count || (adds && i === start + chunks[k].count))) {
        start += chunks[k].count;
        ++k;
      }
      const c = chunks[k];
      if (!c || !c.items) {
        layer.whole = true;
        this.damage = "all";
        continue;
      }
      // The place that an object leaves is painted again, and the one it takes once it is read.
      c.dirty = true;
      const j = Math.min(i - start, c.count);
      if (s.length === 5 && op === "add") {
        c.count++;
        c.items.splice(j, 0, { box: null, touched: true });
      } else if (c.items[j]) {
        this.damaged(c.items[j].box);
        if (s.length === 5 && op === "remove") {
          c.count--;
          c.items.splice(j, 1);
        } else {
          c.items[j].touched = true;
        }
      } else {
        layer.whole = true;
        this.damage = "all";
      }
    }
  }

  // What of the artwork must be painted again: "all", or the document box [x0, y0, x1, y1, w] around
  // what changed (w: the widest stroke in it), or null for nothing.
  damaged(box) {
    if (!box || this.damage === "all") return;
    if (box === "image" || !this.damage) {
      this.damage = box === "image" ? "all" : [...box];
      return;
    }
    this.damage = unionBox(this.damage, box);
  }

  setState(state) {
    this.state = state;
    if (!this.viewAdopted && state.view) {
      this.viewAdopted = true;
      const v = state.view;
      // A view that still has the session's defaults has not been set by anyone: fit it to the window.
      const d = v.defaults ?? {};
      const pristine = v.zoom === d.zoom && v.width === d.width && v.height === d.height;
      this.resize(false);
      if (pristine) this.fit(false);
      else {
        // A tab opened on a running session (a reload, a second tab) takes up the session's view.
        this.zoom = v.zoom;
        [this.cx, this.cy] = v.center;
        this.onViewChange?.(this.zoom);
      }
      this.postView();
    }
    this.adoptHostView(state);
    // Another artboard (a document opened or made new): show it whole.
    const ab = state.document?.artboard;
    const size = ab ? `${ab.width}x${ab.height}` : "";
    if (this.artboardSeen !== undefined && size !== this.artboardSeen) this.fit();
    this.artboardSeen = size;
    this.dirty = true;
  }

  // The host moved the view (its zoom or hand tool, 100 %, fit): the page takes it up.
  adoptHostView(state) {
    const moves = state.edit?.viewMoves;
    if (moves === undefined || moves === this.hostViewMoves) return;
    const first = this.hostViewMoves === undefined;
    this.hostViewMoves = moves;
    // While the hand drags, the page scrolls by itself as the host does.
    if (first || !state.view || this.handGrip) return;
    this.zoom = state.view.zoom;
    [this.cx, this.cy] = state.view.center;
    this.clampCenter();
    this.onViewChange?.(this.zoom);
  }

  // --- view changes ----------------------------------------------------------------------------

  // The view fills the stage but for the scroll bars. The stage is measured, not the canvas: drawing
  // gives the canvas a fixed size of its own, which would hide every later change of the window.
  resize(post = true) {
    const stage = this.canvas.parentElement;
    const W = Math.max(0, stage.clientWidth - this.vscroll.offsetWidth);
    const H = Math.max(0, stage.clientHeight - this.hscroll.offsetHeight);
    this.hTrack = this.hscroll.clientWidth;
    this.vTrack = this.vscroll.clientHeight;
    this.scrollSig = "";
    if (W === this.W && H === this.H) return;
    this.overlayRect = null;
    this.W = W;
    this.H = H;
    this.dirty = true;
    this.onViewChange?.(this.zoom);
    if (post) this.postView();
  }

  fit(post = true) {
    const [aw, ah] = this.artboardSize();
    const z = Math.min((this.W - 40) / aw, (this.H - 40) / ah);
    this.zoom = Math.max(MIN_ZOOM, Math.min(MAX_ZOOM, Math.round(z * 10000) / 10000));
    this.cx = aw / 2;
    this.cy = ah / 2;
    this.changed(post);
  }

  setZoom(z, anchor = null) {
    z = Math.max(MIN_ZOOM, Math.min(MAX_ZOOM, z));
    const [ax, ay] = anchor ?? [this.W / 2, this.H / 2];
    const [h, v] = this.toDoc(ax, ay);
    this.zoom = z;
    // Keep the document point under the anchor where it was.
    this.cx = h - (ax - this.W / 2) / z;
    this.cy = v + (ay - this.H / 2) / z;
    this.changed();
  }

  zoomStep(dir) {
    const z = this.zoom;
    const next = dir > 0 ? ZOOM_STEPS.find((s) => s > z * 1.001) : [...ZOOM_STEPS].reverse().find((s) => s < z / 1.001);
    this.setZoom(next ?? z);
  }

  scrollBy(dx, dy) {
    this.cx += dx / this.zoom;
    this.cy -= dy / this.zoom;
    this.changed();
  }

  clampCenter() {
    const [aw, ah] = this.artboardSize();
    this.cx = Math.max(0, Math.min(aw, this.cx));
    this.cy = Math.max(0, Math.min(ah, this.cy));
  }

  changed(post = true) {
    this.clampCenter();
    this.dirty = true;
    this.onViewChange?.(this.zoom);
    if (post) this.postView();
  }

  postView() {
    // Before the first snapshot the page's view is only its own default: sent then (a resize of the
    // window while the page loads), it would take the place of the session's before this tab read it.
    if (!this.W || !this.H || !this.viewAdopted) return;
    this.conn.sendCoalesced("view", `view ${num(this.zoom, 4)} ${num(this.cx)} ${num(this.cy)} ${this.W} ${this.H}`);
  }

  // --- drawing ---------------------------------------------------------------------------------

  // Two layers: the artwork (redrawn when it or the view changes) and, over it, the guides and
  // the annotations, which change with every move. Only canvases are drawn here; what the page's
  // other elements show follows (afterDraw), so that no text drawn on a canvas has the browser work
  // out styles that a write just before it made stale.
  draw() {
    if (!this.dirty || !this.W) return false;
    this.dirty = false;
    const doc = this.state?.document;
    if (this.indexedVersion !== this.artVersion) this.indexArt(doc);
    // The artwork is drawn again when the view or the finished art changed (the patches say so).
    const key = [this.zoom, this.cx, this.cy, this.W, this.H, this.artVersion, this.imagesLoaded];
    if (!this.artKey || key.some((k, i) => k !== this.artKey[i])) {
      // In the same view, only the place of what changed is painted again.
      const same = this.artKey && key.every((k, i) => i === 5 || k === this.artKey[i]);
      this.artKey = key;
      if (same && this.damage !== "all") this.drawArtworkPart(this.damage);
      else this.drawArtwork();
      this.damage = null;
    }
    // The overlay covers only what it shows: a small layer is cheaper to paint on every move.
    const box = this.overlayBounds();
    const ov = this.overlay;
    this.overlayPlace = null;
    if (box) {
      const [x0, y0, x1, y1] = box;
      // Sizes go by steps and leave a margin, and the layer stays where it is while what it shows
      // fits in it: a moving guide seldom reallocates it, and seldom moves it (a move of the layer
      // has the browser work out the page's compositor layers again).
      const MARGIN = 48;
      const step = (n, max) => Math.min(max, Math.ceil(n / 128) * 128);
      const w = step(x1 - x0 + 2 * MARGIN, this.W),
        h = step(y1 - y0 + 2 * MARGIN, this.H);
      let [ox, oy, ow, oh] = this.overlayRect ?? [0, 0, 0, 0];
      const fits = ow <= 2 * w && oh <= 2 * h && x0 >= ox && y0 >= oy && x1 <= ox + ow && y1 <= oy + oh;
      if (!fits) {
        [ow, oh] = [w, h];
        ox = Math.max(0, Math.min(Math.round((x0 + x1 - ow) / 2), this.W - ow));
        oy = Math.max(0, Math.min(Math.round((y0 + y1 - oh) / 2), this.H - oh));
      }
      this.overlayRect = [ox, oy, ow, oh];
      const ctx = fitCanvas(ov, ow, oh);
      ctx.clearRect(0, 0, ow, oh);
      ctx.translate(-ox, -oy);
      const color = doc?.guideColor ? `rgb(${doc.guideColor.join(",")})` : "rgb(74,168,255)";
      for (const g of this.guides) this.drawGuide(ctx, g, color);
      this.drawAnnotations(ctx);
      this.overlayPlace = `translate(${ox}px, ${oy}px)`;
    }
    this.placed = false;
    return true;
  }

  // The styles that go with the canvases just drawn, the cursor, the scroll bars, and the release of
  // a press that a dialog or an alert interrupted: it reaches the tool once they are gone.
  // The session's snap point under the pointer, with its kind and its hint, at the view's place.
  placeSnapMarker() {
    const m = this.snapMarker;
    const s = this.state?.snap;
    if (!m) return;
    const shown = !!(s?.kind && s.point) && !this.handGrip;
    if (m.hidden !== !shown) m.hidden = !shown;
    if (!shown) return;
    const [x, y] = this.toView(s.point[0], s.point[1]);
    const place = `translate(${Math.round(x)}px, ${Math.round(y)}px)`;
    if (m.style.transform !== place) m.style.transform = place;
    if (m.dataset.kind !== s.kind) {
      m.dataset.kind = s.kind;
      m.lastElementChild.textContent = s.hint;
    }
  }

  afterDraw() {
    this.placeSnapMarker();
    this.updateCursor();
    if (this.pendingUp && !this.blocked()) {
      this.conn.send(this.pendingUp);
      this.pendingUp = null;
    }
    if (this.placed) return;
    this.placed = true;
    const ov = this.overlay;
    const visibility = this.overlayPlace ? "" : "hidden";
    if (ov.style.visibility !== visibility) ov.style.visibility = visibility;
    if (this.overlayPlace && ov.style.transform !== this.overlayPlace) ov.style.transform = this.overlayPlace;
    this.updateScrollbars();
  }

  // A placed image finished loading: the artwork shows it.
  imageLoaded() {
    this.imagesLoaded = (this.imagesLoaded ?? 0) + 1;
    this.dirty = true;
  }

  // The art of the layers, read after a change of the finished art (never at a move), in chunks of
  // consecutive top-level objects: the guides, drawn over the artwork at every frame from this list,
  // and the other paths as runs of one stroke, each run one Path2D in document points that any view
  // strokes again as it is. A change reads again only the chunks it touched, so that an edit of one
  // figure costs the same in a document of ten figures and in one of 10⁵.
  indexArt(doc) {
    this.indexedVersion = this.artVersion;
    const layers = doc?.layers ?? [];
    if (!this.layerChunks || this.layerChunks.length !== layers.length)
      this.layerChunks = layers.map(() => ({ whole: true, chunks: [] }));
    const guides = [];
    for (let l = layers.length - 1; l >= 0; --l) {
      const art = layers[l].art ?? [];
      const entry = this.layerChunks[l];
      if (!entry.whole && entry.chunks.reduce((n, c) => n + c.count, 0) !== art.length) entry.whole = true;
      // What the layer draws changes: its bitmap, if it has one, is painted again.
      if (entry.whole || entry.chunks.some((c) => c.dirty)) entry.revision = (entry.revision ?? 0) + 1;
      if (entry.whole) {
        entry.whole = false;
        entry.chunks = [];
        for (let i = 0; i < art.length; i += ART_CHUNK)
          entry.chunks.push({ count: Math.min(ART_CHUNK, art.length - i), dirty: true });
      }
      // Chunks that edits made too large are split as they are read again.
      const chunks = [];
      let start = 0;
      for (const c of entry.chunks) {
        if (c.count === 0) continue;
        if (c.dirty && c.count > 2 * ART_CHUNK) {
          for (let i = 0; i < c.count; i += ART_CHUNK)
            chunks.push({ count: Math.min(ART_CHUNK, c.count - i), dirty: true });
        } else {
          chunks.push(c);
        }
      }
      entry.chunks = chunks;
      for (const c of chunks) {
        if (c.dirty) this.indexChunk(c, art, start);
        start += c.count;
      }
      if (layers[l].visible === false) continue;
      for (let k = chunks.length - 1; k >= 0; --k) for (const g of chunks[k].guides) guides.push(g);
    }
    this.guides = guides;
  }

  // Reads the chunk's art (art[start .. start + count)) into its runs and guides, painting from the
  // back (art is listed front-most first), with the box of each object and of the whole chunk; the
  // objects that edits touched have their new place painted again.
  indexChunk(chunk, art, start) {
    const guides = [],
      runs = [],
      items = [];
    let run = null,
      box = null;
    const walk = (art, inCompound = false) => {
      if (art.kind === "group") {
        const list = art.children ?? [];
        if (art.compound) {
          // One shape of several contours: filled as one by its rule, then each stroked as it is.
          const first = list.find((c) => c.kind === "path" && !c.guide && segmentCount(c) && fillOf(c));
          if (first) {
            const path = new Path2D();
            for (const c of list)
              if (c.kind === "path" && !c.guide && segmentCount(c)) tracePath(path, c, (h, v) => [h, v]);
            runs.push({ fill: fillOf(first), path });
            run = null;
          }
        }
        for (let i = list.length - 1; i >= 0; --i) walk(list[i], !!art.compound);
      } else if (art.kind === "path" && art.guide) {
        guides.push(art);
      } else if (art.kind === "path" && segmentCount(art)) {
        const stroke = strokeOf(art),
          fill = inCompound ? null : fillOf(art);
        if (!stroke && !fill) return; // paints nothing
        if (fill || !stroke.plain) {
          // Its own run: a fill must not meet another path's contours, a dash starts at the path's
          // start, and a translucent stroke does not blend with itself where it crosses itself.
          const path = new Path2D();
          tracePath(path, art, (h, v) => [h, v]);
          runs.push({ stroke, fill, path });
          run = null;
          return;
        }
        if (!run || run.key !== stroke.key) runs.push((run = { key: stroke.key, stroke, path: new Path2D() }));
        tracePath(run.path, art, (h, v) => [h, v], { retrace: true });
      } else if (art.kind === "image") {
        runs.push({ image: art });
        run = null;
      }
    };
    for (let i = start; i < start + chunk.count; ++i) items.push({ box: artBox(art[i]), touched: false });
    for (let i = start + chunk.count - 1; i >= start; --i) walk(art[i]);
    const old = chunk.items;
    if (!old || old.length !== items.length) this.damage = "all";
    for (const [j, it] of items.entries()) {
      if (old?.[j]?.touched) this.damaged(it.box);
      if (it.box === "image") box = "image";
      else if (it.box && box !== "image") box = box ? unionBox(box, it.box) : it.box;
    }
    Object.assign(chunk, { guides, runs, items, box, dirty: false });
  }

  // View pixels [x0, y0, x1, y1] that the guides and annotations cover, or null.
  overlayBounds() {
    let x0 = Infinity,
      y0 = Infinity,
      x1 = -Infinity,
      y1 = -Infinity;
    const add = (x, y) => {
      if (x < x0) x0 = x;
      if (y < y0) y0 = y;
      if (x > x1) x1 = x;
      if (y > y1) y1 = y;
    };
    for (const a of this.guides) {
      for (const g of a.segments ?? []) {
        for (const p of [g.p, g.in, g.out]) if (p) add(...this.toView(p[0], p[1]));
      }
    }
    const list = this.state?.annotations ?? [];
    if (list.length) {
      const map = this.annotationMap();
      const P = map ?? ((x, y) => [x, y]);
      for (const c of list) {
        if (c.rect) {
          const [l, t, r, b] = c.rect;
          const [cx, cy] = P((l + r) / 2, (t + b) / 2);
          add(cx - (r - l) / 2, cy - (b - t) / 2);
          add(cx + (r - l) / 2, cy + (b - t) / 2);
        }
        if (c.from) add(...P(...c.from));
        if (c.to) add(...P(...c.to));
        if (c.at) {
          const [x, y] = P(...c.at);
          add(x, y - 16);
          add(x + 64, y + 16);
        }
      }
    }
    if (x0 === Infinity) return null;
    const pad = 4;
    x0 = Math.max(0, Math.floor(x0) - pad);
    y0 = Math.max(0, Math.floor(y0) - pad);
    x1 = Math.min(this.W, Math.ceil(x1) + pad);
    y1 = Math.min(this.H, Math.ceil(y1) + pad);
    return x1 > x0 && y1 > y0 ? [x0, y0, x1, y1] : null;
  }

  drawArtwork() {
    this.paintArtwork(fitCanvas(this.canvas, this.W, this.H), null);
  }

  // The artwork painted again inside the document box `box` (see damaged) alone, clipped to whole
  // device pixels, which are then painted as a whole drawing would paint them.
  drawArtworkPart(box) {
    if (!box) return;
    const ratio = window.devicePixelRatio || 1,
      z = this.zoom;
    const cw = this.canvas.width,
      ch = this.canvas.height;
    // A miter join reaches out to five widths of its stroke; and a pixel of anti-aliasing.
    const pad = 5 * Math.max(1, box[4] * z) + 2;
    const [vx0, vy0] = this.toView(box[0], box[3]),
      [vx1, vy1] = this.toView(box[2], box[1]);
    const L = Math.max(0, Math.floor((vx0 - pad) * ratio)),
      T = Math.max(0, Math.floor((vy0 - pad) * ratio));
    const R = Math.min(cw, Math.ceil((vx1 + pad) * ratio)),
      B = Math.min(ch, Math.ceil((vy1 + pad) * ratio));
    if (R <= L || B <= T) return;
    if ((R - L) * (B - T) > (cw * ch) / 2) {
      this.drawArtwork();
      return;
    }
    const ctx = this.canvas.getContext("2d");
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(L, T, R - L, B - T);
    ctx.clip();
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const [dx0, dy1] = this.toDoc(L / ratio, T / ratio),
      [dx1, dy0] = this.toDoc(R / ratio, B / ratio);
    this.paintArtwork(ctx, [dx0, dy0, dx1, dy1]);
    ctx.restore();
  }

  // The artboard and the art on ctx (CSS pixels); with `within` (a document box), only the chunks
  // that may paint inside it.
  paintArtwork(ctx, within) {
    ctx.fillStyle = "#b5b5b5";
    ctx.fillRect(0, 0, this.W, this.H);
    const [aw, ah] = this.artboardSize();
    const [l, t] = this.toView(0, ah);
    const [r, b] = this.toView(aw, 0);
    ctx.fillStyle = "rgba(0,0,0,0.28)";
    ctx.fillRect(l + 4, t + 4, r - l, b - t);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(l, t, r - l, b - t);
    ctx.strokeStyle = "#6e6e6e";
    ctx.lineWidth = 1;
    ctx.strokeRect(Math.round(l) - 0.5, Math.round(t) - 0.5, Math.round(r - l) + 1, Math.round(b - t) + 1);
    // Document points to device pixels: the view's zoom and centre, y flipped.
    const ratio = window.devicePixelRatio || 1,
      z = this.zoom;
    const toDevice = [
      ratio * z,
      0,
      0,
      -ratio * z,
      ratio * (this.W / 2 - this.cx * z),
      ratio * (this.H / 2 + this.cy * z),
    ];
    ctx.lineJoin = "miter";
    const layers = this.state?.document?.layers ?? [];
    const reaches = (b) => {
      if (!within || !b || b === "image") return !!b;
      const m = (5 * Math.max(1, b[4] * z) + 2) / z;
      return b[0] - m <= within[2] && b[2] + m >= within[0] && b[1] - m <= within[3] && b[3] + m >= within[1];
    };
    const entries = this.layerChunks ?? [];
    const used = new Set();
    for (let l = entries.length - 1; l >= 0; --l) {
      // Locked layers (imported plans, up to 10⁵ segments a page) are painted from a bitmap, one for
      // each run of them one above the other, stroked again only when the view or what they draw
      // changes: a figure finished over a plan paints again its own place, not the plan under it.
      if (layers[l]?.editable === false) {
        let top = l;
        while (top > 0 && layers[top - 1]?.editable === false) --top;
        used.add(l);
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(this.layersBitmap(l, top, toDevice), 0, 0);
        ctx.restore();
        l = top;
        continue;
      }
      if (layers[l]?.visible === false) continue;
      const chunks = entries[l].chunks;
      for (let k = chunks.length - 1; k >= 0; --k) {
        if (reaches(chunks[k].box)) for (const run of chunks[k].runs) this.paintRun(ctx, run, toDevice);
      }
    }
    // The bitmaps of runs that are no more (layers unlocked, deleted, moved) are let go.
    for (const k of this.bitmaps?.keys() ?? []) if (!used.has(k)) this.bitmaps.delete(k);
  }

  paintRun(ctx, run, toDevice) {
    if (run.image) {
      this.drawImage(ctx, run.image);
      return;
    }
    const z = this.zoom;
    ctx.save();
    ctx.setTransform(...toDevice);
    const { fill, stroke } = run;
    if (fill) {
      ctx.fillStyle = fill.color;
      ctx.fill(run.path, fill.rule);
    }
    if (stroke) {
      ctx.strokeStyle = stroke.color;
      // The width is the document's at this zoom, never under a pixel.
      ctx.lineWidth = Math.max(1, stroke.width * z) / z;
      ctx.lineCap = stroke.cap;
      ctx.lineJoin = stroke.join;
      if (stroke.dash) {
        ctx.setLineDash(stroke.dash);
        ctx.lineDashOffset = stroke.dashOffset;
      }
      ctx.stroke(run.path);
    }
    ctx.restore();
  }

  // Layers bottom .. top (indices, bottom the larger) on a transparent bitmap of the artwork
  // canvas's size, in the current view; kept while the view, their art, their visibility and the
  // pictures loaded stay the same.
  layersBitmap(bottom, top, toDevice) {
    const cw = this.canvas.width,
      ch = this.canvas.height;
    const layers = this.state?.document?.layers ?? [];
    const parts = [];
    for (let l = bottom; l >= top; --l) {
      const e = this.layerChunks[l];
      e.id ??= ++layerIds;
      parts.push(e.id, e.revision, layers[l]?.visible !== false);
    }
    const key = [...toDevice, cw, ch, this.imagesLoaded, ...parts].join(" ");
    this.bitmaps ??= new Map();
    let b = this.bitmaps.get(bottom);
    if (b?.key === key) return b.canvas;
    if (!b || b.canvas.width !== cw || b.canvas.height !== ch) {
      b = { canvas: new OffscreenCanvas(cw, ch), key: "" };
      this.bitmaps.set(bottom, b);
    }
    b.key = key;
    const ctx = b.canvas.getContext("2d");
    const ratio = window.devicePixelRatio || 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, cw, ch);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.lineJoin = "miter";
    this.bitmapPaints = (this.bitmapPaints ?? 0) + 1; // how often locked layers were stroked into a bitmap
    for (let l = bottom; l >= top; --l) {
      if (layers[l]?.visible === false) continue;
      const chunks = this.layerChunks[l].chunks;
      for (let k = chunks.length - 1; k >= 0; --k) for (const run of chunks[k].runs) this.paintRun(ctx, run, toDevice);
    }
    return b.canvas;
  }

  drawGuide(ctx, path, color) {
    if (!path.segments?.length) return;
    ctx.beginPath();
    tracePath(ctx, path, (h, v) => this.toView(h, v));
    ctx.lineJoin = "miter";
    ctx.strokeStyle = color;
    ctx.lineWidth = 1;
    ctx.stroke();
  }

  // A placed image: its bytes come once per key from the session (they stay out of the snapshot).
  drawImage(ctx, art) {
    this.imageData ??= new Map();
    let url = this.imageData.get(art.key);
    if (url === undefined) {
      this.imageData.set(art.key, null);
      this.conn.send(`document image ${art.key}`).then((r) => {
        if (!r.ok) return;
        this.imageData.set(art.key, r.text);
        this.dirty = true;
        image(r.text); // loads it; the draw module's listener asks for a new frame
      });
      return;
    }
    if (!url) return;
    const img = image(url);
    if (!img) return; // still loading: its listener asks for the artwork again
    // Pixel space to the document (the placement), then to the view (y flipped, zoomed).
    const [a, b, c, d, e, f] = art.matrix;
    const [ox, oy] = this.toView(e, f);
    const [ax, ay] = this.toView(e + a, f + b);
    const [cx, cy] = this.toView(e + c, f + d);
    ctx.save();
    ctx.transform(ax - ox, ay - oy, cx - ox, cy - oy, ox, oy);
    ctx.drawImage(img, 0, 0);
    ctx.restore();
  }

  // The annotations were computed in the host's view; while the page's view runs ahead of it
  // (a zoom or scroll in flight) their points are carried over through document coordinates.
  drawAnnotations(ctx) {
    const list = this.state?.annotations;
    if (!list || list.length === 0) return;
    replay(ctx, list, { map: this.annotationMap() });
  }

  annotationMap() {
    const hv = this.state?.view;
    if (
      !hv ||
      (hv.zoom === this.zoom &&
        hv.center[0] === this.cx &&
        hv.center[1] === this.cy &&
        hv.width === this.W &&
        hv.height === this.H)
    )
      return null;
    return (x, y) =>
      this.toView((x - hv.width / 2) / hv.zoom + hv.center[0], hv.center[1] - (y - hv.height / 2) / hv.zoom);
  }

  // Track lengths are measured on resize only: reading them while drawing would force a layout.
  updateScrollbars() {
    const [aw, ah] = this.artboardSize();
    const sig = `${this.zoom}|${this.cx}|${this.cy}|${this.W}|${this.H}|${aw}|${ah}`;
    if (sig === this.scrollSig) return;
    this.scrollSig = sig;
    const place = (bar, vertical) => {
      const track = vertical ? this.vTrack : this.hTrack;
      const visible = (vertical ? this.H : this.W) / this.zoom;
      const extent = vertical ? ah : aw;
      const size = Math.max(20, track * (visible / (extent + visible)));
      const frac = vertical ? 1 - this.cy / ah : this.cx / aw;
      const pos = (track - size) * frac;
      const thumb = bar.firstElementChild;
      if (vertical) {
        thumb.style.top = `${pos}px`;
        thumb.style.height = `${size}px`;
      } else {
        thumb.style.left = `${pos}px`;
        thumb.style.width = `${size}px`;
      }
      return { track, size };
    };
    this.hbar = place(this.hscroll, false);
    this.vbar = place(this.vscroll, true);
  }

  updateCursor() {
    let css;
    if (this.panning) css = "grabbing";
    else if (this.spaceHeld) css = "grab";
    else if (this.state?.calibration)
      css = "crosshair"; // « Étalonner l'échelle… » holds the mouse
    else {
      const id = this.state?.cursor ?? 0;
      const hs = this.state?.cursorHotspot ?? DEFAULT_CURSOR_HOTSPOT;
      css = id
        ? `url(/res/cursor/${id}) ${hs[0]} ${hs[1]}, crosshair`
        : (this.cursorOver?.() ??
          hostToolCursor(this.state, { buttonDown: this.buttonDown, alt: this.altHeld }) ??
          "default");
    }
    if (css !== this.cursorCss) {
      this.cursorCss = css;
      this.canvas.style.cursor = css;
    }
  }

  // --- input -------------------------------------------------------------------------------------

  docPoint(event) {
    const r = this.canvas.getBoundingClientRect();
    return this.toDoc(event.clientX - r.left, event.clientY - r.top);
  }

  bind() {
    const c = this.canvas;
    c.addEventListener("contextmenu", (e) => e.preventDefault());
    c.addEventListener("pointerdown", (e) => {
      c.focus({ preventScroll: true });
      if (e.button === 1 || (e.button === 0 && this.spaceHeld)) {
        e.preventDefault();
        c.setPointerCapture(e.pointerId);
        this.panning = { x: e.clientX, y: e.clientY };
        return;
      }
      if (e.button !== 0 || this.blocked()) return;
      c.setPointerCapture(e.pointerId);
      this.buttonDown = true;
      const [h, v] = this.docPoint(e);
      // The hand tool's points are read in the view of the press (PROTOCOL.md).
      // (While calibrating the mouse draws a line, whatever the tool.)
      const hand = selectedTool(this.state)?.handler === "hand" && !this.state?.calibration;
      this.handGrip = hand ? { h, v, zoom: this.zoom, cx: this.cx, cy: this.cy } : null;
      this.conn.send(`down ${num(h)} ${num(v)}${modifiers(e)}`);
    });
    // A move goes to the session as soon as the browser has it (pointerrawupdate, where the page
    // may listen to it), not with the next frame's pointermove: its answer then comes back in time
    // for that frame, which shows the guide where the pointer is, as a page drawing on the move
    // event itself would. The pointermove that follows carries the same place and is let go; one
    // that no raw update announced (another browser, an event made by a script) is taken.
    const moved = (e) => {
      if (this.panning) {
        const dx = e.clientX - this.panning.x,
          dy = e.clientY - this.panning.y;
        this.panning = { x: e.clientX, y: e.clientY };
        this.scrollBy(-dx, -dy);
        return;
      }
      let [h, v] = this.docPoint(e);
      if (this.handGrip && this.buttonDown) [h, v] = this.handDrag(e);
      this.onPointer?.(h, v);
      if (this.blocked()) return;
      const verb = this.buttonDown ? "drag" : "move";
      this.conn.sendCoalesced("pointer", `${verb} ${num(h)} ${num(v)}${modifiers(e)}`);
    };
    let raw = null; // the place of the last raw update taken
    if ("onpointerrawupdate" in window) {
      c.addEventListener("pointerrawupdate", (e) => {
        raw = [e.clientX, e.clientY, e.buttons, modifiers(e)];
        moved(e);
      });
    }
    c.addEventListener("pointermove", (e) => {
      if (raw && raw[0] === e.clientX && raw[1] === e.clientY && raw[2] === e.buttons && raw[3] === modifiers(e))
        return;
      raw = null;
      moved(e);
    });
    const release = (e) => {
      if (this.panning) {
        this.panning = null;
        return;
      }
      if (!this.buttonDown || e.button !== 0) return;
      this.buttonDown = false;
      const [h, v] = this.handGrip ? this.handDrag(e) : this.docPoint(e);
      this.handGrip = null;
      const line = `up ${num(h)} ${num(v)}${modifiers(e)}`;
      if (this.blocked()) this.pendingUp = line;
      else this.conn.send(line);
    };
    c.addEventListener("pointerup", release);
    // A double-click closes the room under way (its two clicks came first, the second on the same point).
    c.addEventListener("dblclick", () => {
      if (selectedTool(this.state)?.handler === "room" && this.state?.edit?.preview?.kind === "room" && !this.blocked())
        this.conn.send("room close");
    });
    c.addEventListener("pointercancel", release);
    c.addEventListener(
      "wheel",
      (e) => {
        e.preventDefault();
        const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? this.H : 1;
        if (e.ctrlKey || e.metaKey) {
          const r = c.getBoundingClientRect();
          this.setZoom(this.zoom * Math.exp(-e.deltaY * unit * 0.002), [e.clientX - r.left, e.clientY - r.top]);
        } else if (e.shiftKey) {
          this.scrollBy(e.deltaY * unit, 0);
        } else {
          this.scrollBy(e.deltaX * unit, e.deltaY * unit);
        }
      },
      { passive: false },
    );

    window.addEventListener("keydown", (e) => {
      this.altHeld = e.altKey;
      if (e.code === "Space" && !isTyping(e.target)) {
        this.spaceHeld = true;
        e.preventDefault();
      }
    });
    window.addEventListener("keyup", (e) => {
      this.altHeld = e.altKey;
      if (e.code === "Space") this.spaceHeld = false;
    });
    window.addEventListener("blur", () => {
      this.spaceHeld = false;
    });

    this.bindScrollbar(this.hscroll, false);
    this.bindScrollbar(this.vscroll, true);
    new ResizeObserver(() => this.resize()).observe(c.parentElement);
  }

  // The pointer in the view of the hand's press; the page's view follows at once.
  handDrag(e) {
    const g = this.handGrip;
    const r = this.canvas.getBoundingClientRect();
    const x = e.clientX - r.left,
      y = e.clientY - r.top;
    const h = (x - this.W / 2) / g.zoom + g.cx,
      v = g.cy - (y - this.H / 2) / g.zoom;
    this.cx = g.cx - (h - g.h);
    this.cy = g.cy - (v - g.v);
    this.clampCenter();
    this.dirty = true;
    this.onViewChange?.(this.zoom);
    return [h, v];
  }

  bindScrollbar(bar, vertical) {
    const thumb = bar.firstElementChild;
    let drag = null;
    thumb.addEventListener("pointerdown", (e) => {
      e.stopPropagation();
      thumb.setPointerCapture(e.pointerId);
      drag = { start: vertical ? e.clientY : e.clientX, cx: this.cx, cy: this.cy };
    });
    thumb.addEventListener("pointermove", (e) => {
      if (!drag) return;
      const [aw, ah] = this.artboardSize();
      const m = vertical ? this.vbar : this.hbar;
      const free = Math.max(1, m.track - m.size);
      const d = (vertical ? e.clientY : e.clientX) - drag.start;
      if (vertical) this.cy = drag.cy - (d / free) * ah;
      else this.cx = drag.cx + (d / free) * aw;
      this.changed();
    });
    thumb.addEventListener("pointerup", () => {
      drag = null;
    });
    bar.addEventListener("pointerdown", (e) => {
      if (e.target !== bar) return;
      const r = thumb.getBoundingClientRect();
      const before = vertical ? e.clientY < r.top : e.clientX < r.left;
      const page = (vertical ? this.H : this.W) * 0.8;
      if (vertical) this.scrollBy(0, before ? -page : page);
      else this.scrollBy(before ? -page : page, 0);
    });
  }
}

let layerIds = 0; // names each layer's index entry, for the bitmaps of locked layers
// How a path of the state strokes and fills (the members the state leaves out have their defaults),
// or null for what paints nothing. A plain stroke (opaque, solid, butt caps, mitred joins) shares a
// run with the paths of the same key.
function strokeOf(art) {
  const width = art.strokeWidth ?? 1,
    alpha = art.strokeOpacity ?? 1;
  if (!(width > 0) || !(alpha > 0)) return null;
  const color = paintColor(art.stroke ?? [0, 0, 0], alpha);
  const dash = art.dash?.length ? art.dash : null,
    cap = art.cap ?? "butt",
    join = art.join ?? "miter";
  const plain = alpha === 1 && !dash && cap === "butt" && join === "miter";
  return { color, width, dash, dashOffset: art.dashOffset ?? 0, cap, join, plain, key: `${color} ${width}` };
}

function fillOf(art) {
  const alpha = art.fillOpacity ?? 1;
  if (!art.fill || !(alpha > 0)) return null;
  return { color: paintColor(art.fill, alpha), rule: art.fillRule === "evenodd" ? "evenodd" : "nonzero" };
}

function paintColor([r, g, b], alpha) {
  return alpha < 1 ? `rgba(${r}, ${g}, ${b}, ${alpha})` : `rgb(${r}, ${g}, ${b})`;
}

// Top-level art objects per chunk of the index: small enough that an edit reads few of them again,
// large enough that a document of 10⁵ figures is stroked in a few hundred calls.
const ART_CHUNK = 256;

// The box of what an art object paints on the artwork, [x0, y0, x1, y1, w] in document points (w:
// its widest stroke), "image" for a placed image, or null. Curves lie inside their handles.
function artBox(art) {
  let box = null;
  const walk = (a) => {
    if (a.kind === "group") for (const c of a.children ?? []) walk(c);
    else if (a.kind === "image") box = "image";
    else if (a.kind === "path" && !a.guide && segmentCount(a) && box !== "image") {
      const w = a.strokeWidth ?? 1;
      const pts = packedPoints(a);
      if (pts) {
        for (let i = 0; i + 1 < pts.length; i += 2) {
          const h = pts[i],
            v = pts[i + 1];
          box = box ? unionBox(box, [h, v, h, v, w]) : [h, v, h, v, w];
        }
        return;
      }
      for (const g of a.segments) {
        for (const p of [g.p, g.in, g.out]) {
          if (!p) continue;
          box = box ? unionBox(box, [p[0], p[1], p[0], p[1], w]) : [p[0], p[1], p[0], p[1], w];
        }
      }
    }
  };
  walk(art);
  return box;
}

function unionBox(a, b) {
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3]), Math.max(a[4], b[4])];
}

// The outline of a path on a canvas context or a Path2D, its points taken through P (document
// points to the target's). A side whose handles lie on its ends is a straight line.
// With `retrace`, a closed outline is not closed but goes on over its first side again: in a
// Path2D that holds many outlines, Chromium's closePath costs the length of all that came before
// (quadratic over a run), and the first side drawn twice gives the start the same join as a close.
export function tracePath(target, path, P, { retrace = false } = {}) {
  const pts = packedPoints(path);
  if (pts) {
    // Corners only: straight sides between the points.
    const n = pts.length / 2;
    target.moveTo(...P(pts[0], pts[1]));
    for (let i = 1; i < n; ++i) target.lineTo(...P(pts[2 * i], pts[2 * i + 1]));
    if (path.closed && n > 1) {
      target.lineTo(...P(pts[0], pts[1]));
      if (retrace) target.lineTo(...P(pts[2], pts[3]));
      else target.closePath();
    }
    return;
  }
  const segs = path.segments;
  const same = (a, b) => !a || (a[0] === b[0] && a[1] === b[1]);
  const side = (a, b) => {
    const [x, y] = P(...b.p);
    if (same(a.out, a.p) && same(b.in, b.p)) target.lineTo(x, y);
    else target.bezierCurveTo(...P(...(a.out ?? a.p)), ...P(...(b.in ?? b.p)), x, y);
  };
  target.moveTo(...P(...segs[0].p));
  for (let i = 1; i < segs.length; ++i) side(segs[i - 1], segs[i]);
  if (path.closed && segs.length > 1) {
    side(segs[segs.length - 1], segs[0]);
    if (retrace) side(segs[0], segs[1]);
    else target.closePath();
  }
}

export function isTyping(target) {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target?.isContentEditable;
}
