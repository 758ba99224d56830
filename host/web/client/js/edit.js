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
    canvas.getContext("2d", { desynchronized: true }); // as the artboard's layers (artboard.js)
  }

  draw(state) {
    const a = this.artboard;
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
      for (const [x, y] of [[l, t], [(l + r) / 2, t], [r, t], [r, (t + b) / 2], [r, b], [(l + r) / 2, b], [l, b], [l, (t + b) / 2]]) {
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
      this.line(ctx, P(...pv.from), P(...pv.to));
    }
    if (pv?.kind === "room") this.room(ctx, pv, P);
    if (edit.measure) {
      const from = P(...edit.measure.from), to = P(...edit.measure.to);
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
