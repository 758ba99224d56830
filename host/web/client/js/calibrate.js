// « Objet › Étalonner l'échelle… » in the page: the hint while the user drags along a known length,
// the line over the artwork, and the box that asks for its real length (with the scale and the
// precision it gives, as the host computes them) and sends it as a `calibrate` line.

import { fitCanvas } from "./draw.js";
import { num, word } from "./net.js";
import { POINTS_PER, frenchDecimal } from "./units.js";

const LINE = "#e0006a";

// The sentence of a `calibrate` answer (JSON: the scale, its precision, the sentence).
function message(text) {
  try {
    return JSON.parse(text).message ?? "";
  } catch {
    return text;
  }
}

export class Calibrate {
  constructor({ stage, artboard, conn, status }) {
    this.artboard = artboard;
    this.conn = conn;
    this.status = status;
    this.canvas = document.createElement("canvas");
    this.canvas.className = "calibrate-layer";
    this.canvas.setAttribute("aria-hidden", "true");
    // Shown only while there is a line: a blank layer over the artboard would still be copied at
    // every frame (and drawn outside the page's frames, as the artboard's layers: artboard.js).
    this.canvas.hidden = true;
    this.canvas.getContext("2d", { desynchronized: true });
    this.hint = document.createElement("div");
    this.hint.className = "calibrate-hint";
    this.hint.setAttribute("role", "status");
    this.hint.hidden = true;
    stage.append(this.canvas, this.hint);
    this.key = null;
    this.box = null;
    this.checks = 0;
  }

  // True while the box asks for the length: the page's keys and the artboard wait.
  asking() {
    return this.box !== null;
  }

  draw(state) {
    const cal = state?.calibration ?? null;
    const hint = cal && cal.phase !== "asking" ? cal.message || "Glissez le long d'une longueur connue du plan." : "";
    if (this.hint.textContent !== hint) this.hint.textContent = hint;
    if (this.hint.hidden !== !hint) this.hint.hidden = !hint;
    this.drawLine(cal);
    if (cal?.phase === "asking") this.ask(cal);
    else this.closeBox();
  }

  drawLine(cal) {
    const a = this.artboard;
    const line = cal?.from && cal?.to ? [...cal.from, ...cal.to] : [];
    const key = [a.zoom, a.cx, a.cy, a.W, a.H, ...line];
    if (this.key && key.length === this.key.length && key.every((k, i) => k === this.key[i])) return;
    this.key = key;
    if (this.canvas.hidden !== !line.length) this.canvas.hidden = !line.length;
    if (!line.length) return;
    const ctx = fitCanvas(this.canvas, a.W || 1, a.H || 1);
    ctx.clearRect(0, 0, a.W, a.H);
    const [x0, y0] = a.toView(...cal.from),
      [x1, y1] = a.toView(...cal.to);
    ctx.strokeStyle = LINE;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
    // Square ends across the line, as on a tape.
    const len = Math.hypot(x1 - x0, y1 - y0) || 1;
    const nx = (-(y1 - y0) / len) * 7,
      ny = ((x1 - x0) / len) * 7;
    ctx.lineWidth = 1.5;
    for (const [x, y] of [
      [x0, y0],
      [x1, y1],
    ]) {
      ctx.beginPath();
      ctx.moveTo(x - nx, y - ny);
      ctx.lineTo(x + nx, y + ny);
      ctx.stroke();
    }
  }

  // --- The box ---------------------------------------------------------------------------------

  ask(cal) {
    const line = `${num(cal.from[0], 3)} ${num(cal.from[1], 3)} ${num(cal.to[0], 3)} ${num(cal.to[1], 3)}`;
    if (this.box) {
      if (this.box.line !== line) this.box.update(cal, line);
      return;
    }
    const layer = document.createElement("div");
    layer.className = "file-layer";
    const el = document.createElement("div");
    el.className = "file-box calibrate-box";
    el.setAttribute("role", "dialog");
    el.setAttribute("aria-modal", "true");
    el.setAttribute("aria-label", "Étalonner l'échelle");
    el.innerHTML = `
      <div class="file-title">Étalonner l'échelle</div>
      <p class="file-message calibrate-drawn"></p>
      <label class="file-name">Longueur réelle :
        <input type="text" spellcheck="false" autocomplete="off" placeholder="90 cm" aria-label="Longueur réelle"></label>
      <p class="calibrate-units">En mm, cm, m, km, in ou ft (sans unité : cm), virgule ou point décimal.</p>
      <p class="calibrate-preview" aria-live="polite"></p>
      <div class="file-error" role="alert"></div>
      <div class="file-buttons"><button type="button" class="cancel">Annuler</button>
        <button type="button" class="primary ok">OK</button></div>`;
    layer.appendChild(el);
    document.body.appendChild(layer);
    const input = el.querySelector("input");
    const drawn = el.querySelector(".calibrate-drawn");
    const preview = el.querySelector(".calibrate-preview");
    const error = el.querySelector(".file-error");
    const box = {
      layer,
      line,
      cal,
      update: (c, l) => {
        box.cal = c;
        box.line = l;
        const where = c.over === "image" ? "pixels du plan" : "pixels de l'écran";
        const cm = frenchDecimal(c.length / POINTS_PER.cm, 2);
        drawn.textContent =
          `Ligne tracée : ${cm} cm sur le dessin, ${frenchDecimal(c.pixels, 0)} ${where} ` +
          `(précision ${c.precision}).`;
        this.check(input.value, box, preview, error);
      },
    };
    this.box = box;
    box.update(cal, line);
    input.addEventListener("input", () => this.check(input.value, box, preview, error));
    const ok = async () => {
      const r = await this.conn.send(`calibrate ${box.line} ${word(input.value.trim())}`);
      if (!r.ok) {
        error.textContent = r.text;
        input.focus();
        return;
      }
      this.status?.(message(r.text), true);
    };
    el.querySelector(".ok").addEventListener("click", ok);
    el.querySelector(".cancel").addEventListener("click", () => this.conn.send("calibrate cancel"));
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        ok();
      }
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        this.conn.send("calibrate cancel");
      }
    });
    input.focus();
  }

  // The scale and precision the typed length gives, while it is typed; only the newest answer shows.
  async check(text, box, preview, error) {
    const n = ++this.checks;
    if (text.trim() === "") {
      preview.textContent = "";
      error.textContent = "";
      return;
    }
    const r = await this.conn.send(`calibrate-check ${word(text.trim())}`);
    if (n !== this.checks || this.box !== box) return;
    preview.textContent = r.ok ? message(r.text) : "";
    error.textContent = r.ok ? "" : r.text;
  }

  closeBox() {
    if (!this.box) return;
    this.box.layer.remove();
    this.box = null;
    this.artboard.canvas.focus({ preventScroll: true });
  }
}
