// What the host's tools show over the artwork: the selection's bounding box and handles, the anchors
// of the direct selection, the rectangle, marquee and zoom being dragged, the pen's next side and the
// measuring line; the information line below the page; the cursor of each host tool.

import { fitCanvas } from "./draw.js";
import { changeKey } from "./patch.js";
import { word } from "./net.js";

const SELECTION = "#1a73e8";
const HANDLE = 6; // px

// The selected tool's entry of the tools' state, or null.
export function selectedTool(state) {
  const tools = state?.tools;
  return tools?.list?.find((t) => t.title === tools.selected) ?? null;
}

// The selected host tool's cursor (CSS), as its row in the tools' state gives it; null when the
// selected tool has none.
export function hostToolCursor(state, { buttonDown = false, alt = false } = {}) {
  const cursor = selectedTool(state)?.cursor;
  if (!cursor?.css) return null;
  if (buttonDown && cursor.pressed) return cursor.pressed;
  if (alt && cursor.alt) return cursor.alt;
  return cursor.css;
}

// Where a press on the selection's frame takes hold, in view pixels, as the host's selection tool
// reads it (host_tools.cpp): within HANDLE_REACH of a handle it scales, beyond a corner up to
// TURN_REACH it turns.
const HANDLE_REACH = 5,
  TURN_REACH = 20;
const HANDLE_CURSORS = [
  "nwse-resize",
  "ns-resize",
  "nesw-resize",
  "ew-resize",
  "nwse-resize",
  "ns-resize",
  "nesw-resize",
  "ew-resize",
];
// Two arrows round a quarter circle, white-edged so that it shows on any art.
const TURN_CURSOR = `url("data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
    '<path d="M6 16a10 10 0 0 1 10-10" fill="none" stroke="#fff" stroke-width="4"/>' +
    '<path d="M6 16a10 10 0 0 1 10-10" fill="none" stroke="#000" stroke-width="1.6"/>' +
    '<path d="M2 14l4 5 4-5zM14 2l5 4-5 4z" fill="#000" stroke="#fff" stroke-width="0.8"/></svg>',
)}") 12 12, crosshair`;

// The part of the frame [l, b, r, t] (document points) under the view point: 0 to 7 for a handle
// (top-left, top, top-right, right, bottom-right, bottom, bottom-left, left), 8 + a corner's handle to
// turn by, -1 for none.
export function framePart(artboard, [l, b, r, t], x, y) {
  const [x0, y0] = artboard.toView(l, t);
  const [x1, y1] = artboard.toView(r, b);
  const mx = (x0 + x1) / 2,
    my = (y0 + y1) / 2;
  const hs = [
    [x0, y0],
    [mx, y0],
    [x1, y0],
    [x1, my],
    [x1, y1],
    [mx, y1],
    [x0, y1],
    [x0, my],
  ];
  let best = -1,
    bestDist = HANDLE_REACH;
  hs.forEach(([hx, hy], i) => {
    const d = Math.max(Math.abs(x - hx), Math.abs(y - hy));
    if (d <= bestDist) {
      best = i;
      bestDist = d;
    }
  });
  if (best >= 0) return best;
  if (x >= x0 && x <= x1 && y >= y0 && y <= y1) return -1;
  for (const i of [0, 2, 4, 6]) if (Math.hypot(x - hs[i][0], y - hs[i][1]) <= TURN_REACH) return 8 + i;
  return -1;
}

// « Outil Pièce »'s typed entry: the length being typed for the side under way (sent with Return), and
// why the session refused the last one, shown beside it.
export const roomEntry = { text: "", error: "", version: 0 };
function touchEntry(text, error = "") {
  roomEntry.text = text;
  roomEntry.error = error;
  ++roomEntry.version;
}

// The answer to a line that editKeyLine gave: a length refused stays in the entry with the reason.
export async function answerRoomLine(reply, line) {
  if (!line.startsWith("room-length ")) return;
  const r = await reply;
  if (r.ok) touchEntry("");
  else touchEntry(roomEntry.text, r.text);
}

function roomUnderWay(state) {
  return selectedTool(state)?.handler === "room" && state?.edit?.preview?.kind === "room";
}

export class EditLayer {
  constructor({ canvas, info, artboard }) {
    this.canvas = canvas;
    this.info = info;
    this.artboard = artboard;
    this.key = null;
    this.state = null;
    this.part = -1;
    canvas.getContext("2d", { desynchronized: true }); // as the artboard's layers (artboard.js)
    // The artboard asks which cursor the frame's handles want before the tool's own.
    artboard.cursorOver = () => {
      if (this.part < 0) return null;
      return this.part >= 8 ? TURN_CURSOR : HANDLE_CURSORS[this.part];
    };
  }

  // The pointer moved to (h, v) (document points): the frame part under it, for the cursor.
  pointer(h, v) {
    const a = this.artboard;
    const edit = this.state?.edit;
    let part = -1;
    if (edit?.bounds && selectedTool(this.state)?.handler === "select" && !a.buttonDown) {
      const [x, y] = a.toView(h, v);
      part = framePart(a, edit.bounds, x, y);
    }
    if (a.buttonDown && this.part >= 0) return; // the cursor that took hold stays for the drag
    if (part !== this.part) {
      this.part = part;
      a.updateCursor();
    }
  }

  draw(state) {
    const a = this.artboard;
    this.state = state;
    const edit = state?.edit;
    const text = edit?.info ?? "";
    if (this.info.textContent !== text) {
      this.info.textContent = text;
      this.info.title = text;
    }
    // Drawn again when the view moved or a patch changed the edit member (or brought another one).
    const key = [a.zoom, a.cx, a.cy, a.W, a.H, roomEntry.version, ...changeKey(edit)];
    if (this.key && key.every((k, i) => k === this.key[i])) return;
    this.key = key;
    const ctx = fitCanvas(this.canvas, a.W || 1, a.H || 1);
    ctx.clearRect(0, 0, a.W, a.H);
    if (!edit) return;
    const P = (h, v) => a.toView(h, v);
    ctx.lineWidth = 1;
    // Each piece of the selection framed thinly, the whole with its eight handles.
    ctx.strokeStyle = SELECTION;
    if ((edit.selection?.length ?? 0) > 1) {
      ctx.globalAlpha = 0.5;
      for (const s of edit.selection) if (s.bounds) this.frame(ctx, s.bounds);
      ctx.globalAlpha = 1;
    }
    if (edit.bounds) {
      const [l, t, r, b] = this.frame(ctx, edit.bounds);
      ctx.fillStyle = "#ffffff";
      for (const [x, y] of [
        [l, t],
        [(l + r) / 2, t],
        [r, t],
        [r, (t + b) / 2],
        [r, b],
        [(l + r) / 2, b],
        [l, b],
        [l, (t + b) / 2],
      ]) {
        ctx.fillRect(Math.round(x - HANDLE / 2) + 0.5, Math.round(y - HANDLE / 2) + 0.5, HANDLE, HANDLE);
        ctx.strokeRect(Math.round(x - HANDLE / 2) + 0.5, Math.round(y - HANDLE / 2) + 0.5, HANDLE, HANDLE);
      }
    }
    if (edit.anchor) {
      edit.anchor.points.forEach(([h, v], i) => {
        const [x, y] = P(h, v);
        ctx.fillStyle = i === edit.anchor.index ? SELECTION : "#ffffff";
        ctx.fillRect(Math.round(x) - 3.5, Math.round(y) - 3.5, 7, 7);
        ctx.strokeRect(Math.round(x) - 3.5, Math.round(y) - 3.5, 7, 7);
      });
    }
    const pv = edit.preview;
    if (pv?.rect) {
      ctx.setLineDash(pv.kind === "rectangle" ? [] : [4, 3]);
      ctx.strokeStyle = pv.kind === "rectangle" ? SELECTION : "#333333";
      this.frame(ctx, pv.rect);
      ctx.setLineDash([]);
    } else if (pv?.kind === "pen") {
      ctx.strokeStyle = SELECTION;
      if (pv.from) this.line(ctx, P(...pv.from), P(...pv.to));
      // The anchors so far, the last one filled; the handles of a point being pulled smooth.
      const points = pv.points ?? [];
      points.forEach(([h, v], i) => {
        const [x, y] = P(h, v);
        ctx.fillStyle = i === points.length - 1 ? SELECTION : "#ffffff";
        ctx.fillRect(Math.round(x) - 2.5, Math.round(y) - 2.5, 5, 5);
        ctx.strokeRect(Math.round(x) - 2.5, Math.round(y) - 2.5, 5, 5);
      });
      if (pv.handles && points.length) {
        const anchor = P(...points[points.length - 1]);
        for (const hd of pv.handles) {
          const [x, y] = P(...hd);
          this.line(ctx, anchor, [x, y]);
          ctx.beginPath();
          ctx.arc(x, y, 3, 0, 2 * Math.PI);
          ctx.fillStyle = SELECTION;
          ctx.fill();
        }
      }
    }
    // The drag's length and angle beside the pointer, boxed as the figures' labels are.
    if (pv?.label) {
      const at = pv.to ?? (pv.rect ? [pv.rect[2], pv.rect[3]] : null);
      if (at) this.label(ctx, pv.label, P(...at));
    }
    if (pv?.kind === "room") this.room(ctx, pv, P);
    if (edit.measure) {
      const from = P(...edit.measure.from),
        to = P(...edit.measure.to);
      ctx.strokeStyle = "#d03000";
      this.line(ctx, from, to);
      for (const [x, y] of [from, to]) {
        this.line(ctx, [x - 5, y], [x + 5, y]);
        this.line(ctx, [x, y - 5], [x, y + 5]);
      }
    }
  }

  // The room under way: its sides laid, the side that follows the mouse, its length (or the length
  // being typed, and why it was refused) beside the pointer.
  room(ctx, pv, P) {
    const pts = pv.points.map(([h, v]) => P(h, v));
    const to = P(...pv.to);
    ctx.strokeStyle = SELECTION;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.stroke();
    ctx.setLineDash([5, 3]);
    this.line(ctx, pts[pts.length - 1], to);
    ctx.setLineDash([]);
    ctx.lineWidth = 1;
    ctx.fillStyle = "#ffffff";
    for (const [x, y] of pts) {
      ctx.fillRect(Math.round(x) - 2.5, Math.round(y) - 2.5, 5, 5);
      ctx.strokeRect(Math.round(x) - 2.5, Math.round(y) - 2.5, 5, 5);
    }
    const lines = [roomEntry.text ? `${roomEntry.text}▏` : pv.length];
    if (roomEntry.error) lines.push(roomEntry.error);
    ctx.font = "12px 'DejaVu Sans', sans-serif";
    ctx.textBaseline = "top";
    let y = to[1] + 14;
    for (const [i, text] of lines.entries()) {
      const w = ctx.measureText(text).width;
      ctx.fillStyle = i ? "#fff4f2" : "#ffffff";
      ctx.fillRect(to[0] + 12, y - 2, w + 8, 18);
      ctx.strokeStyle = i ? "#c5221f" : SELECTION;
      ctx.strokeRect(Math.round(to[0] + 12) + 0.5, Math.round(y - 2) + 0.5, Math.round(w + 8), 18);
      ctx.fillStyle = i ? "#c5221f" : "#202124";
      ctx.fillText(text, to[0] + 16, y + 1);
      y += 22;
    }
  }

  // The document rectangle [l, b, r, t] framed; its view corners [l, t, r, b] returned.
  frame(ctx, [l, b, r, t]) {
    const [x0, y0] = this.artboard.toView(l, t);
    const [x1, y1] = this.artboard.toView(r, b);
    ctx.strokeRect(Math.round(x0) + 0.5, Math.round(y0) + 0.5, Math.round(x1 - x0), Math.round(y1 - y0));
    return [x0, y0, x1, y1];
  }

  label(ctx, text, [x, y]) {
    ctx.font = "11px 'DejaVu Sans', sans-serif";
    const w = Math.ceil(ctx.measureText(text).width) + 8;
    const bx = Math.round(x + 14),
      by = Math.round(y + 14);
    ctx.fillStyle = "rgba(255, 255, 255, 0.92)";
    ctx.fillRect(bx, by, w, 17);
    ctx.strokeStyle = SELECTION;
    ctx.strokeRect(bx + 0.5, by + 0.5, w - 1, 16);
    ctx.fillStyle = "#1a1a1a";
    ctx.textBaseline = "middle";
    ctx.fillText(text, bx + 4, by + 9);
  }

  line(ctx, [x0, y0], [x1, y1]) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  }
}

// The keys of the host's tools (each tool's "key" in the tools' state) and of « Édition » as input
// lines, when no field has the keyboard.
const ARROWS = { ArrowLeft: "left", ArrowRight: "right", ArrowUp: "up", ArrowDown: "down" };

// The line for a key press, or null when the key is not the host tools'.
export function editKeyLine(e, state) {
  const ctrl = e.ctrlKey || e.metaKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const hostTool = !!selectedTool(state)?.cursor;
  // A room under way takes the digits of a length (and its unit once a digit is there), Backspace,
  // Return and Escape: "" when the key only changed the entry.
  if (roomUnderWay(state) && !ctrl && !e.altKey) {
    const t = roomEntry.text;
    if (/^[0-9.,]$/.test(e.key) || (t && /^[ a-zA-Z"]$/.test(e.key))) {
      touchEntry(t + e.key);
      return "";
    }
    if (e.key === "Backspace") {
      if (!t) return "key backspace";
      touchEntry(t.slice(0, -1));
      return "";
    }
    if (e.key === "Enter") return t ? `room-length ${word(t)}` : "key return";
    if (e.key === "Escape") {
      touchEntry("");
      return "key escape";
    }
  } else if (roomEntry.text || roomEntry.error) {
    touchEntry("");
  }
  const chosen = !ctrl && !e.altKey && !e.shiftKey && state?.tools?.list?.find((t) => t.key && t.key === key);
  if (chosen) return `tool "${chosen.title}"`;
  const some = (state?.edit?.selection?.length ?? 0) > 0;
  if (some && !ctrl && !e.altKey && ARROWS[e.key]) return `key ${e.shiftKey ? "shift+" : ""}${ARROWS[e.key]}`;
  if (some && !ctrl && (e.key === "Delete" || e.key === "Backspace")) return `key ${e.key.toLowerCase()}`;
  if (hostTool && e.key === "Escape") return "key escape";
  if (hostTool && e.key === "Enter" && state?.edit?.preview?.kind === "pen") return "key return";
  if (ctrl && !e.altKey) {
    // (Ctrl+Z and Ctrl+Y are main.js's: undo and redo.)
    if (e.shiftKey && key === "a") return "key ctrl+shift+a";
    if (!e.shiftKey && ["x", "c", "v", "d", "a"].includes(key)) return `key ctrl+${key}`;
  }
  return null;
}
