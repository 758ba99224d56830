// The « Contour » palette (Fenêtre › Contour): the colour, width and dash of the selected paths' stroke.
// It shows what the snapshot's edit.contour says the paths share (a value they differ in shows
// empty) and sends a `stroke` line for each change, which leaves the rest of the stroke as it is.

import { movableByTitle } from "./palette.js";
import { frenchTrimmed, parseFrench } from "./units.js";

// Colours at hand, as a drawing of plans uses them; the colour field gives any other.
const SWATCHES = [
  ["000000", "Noir"],
  ["808080", "Gris"],
  ["ffffff", "Blanc"],
  ["d93025", "Rouge"],
  ["f29900", "Orange"],
  ["188038", "Vert"],
  ["1a73e8", "Bleu"],
  ["8e24aa", "Violet"],
];
const DASHES = [
  ["none", "Plein"],
  ["dash", "Tirets"],
  ["dot", "Pointillés"],
];
const MAX_WIDTH = 1000; // points, as the host takes them

export class ContourPalette {
  constructor(root, { conn }) {
    this.root = root;
    this.conn = conn;
    this.shows = null;
    this.build();
  }

  build() {
    const r = this.root;
    r.className = "contour-palette";
    r.hidden = true;
    r.setAttribute("role", "dialog");
    r.setAttribute("aria-label", "Contour");
    r.innerHTML = `<div class="title"><span>Contour</span><button type="button" class="close" title="Fermer"
      aria-label="Fermer">×</button></div><div class="body">
      <div class="row"><span class="label">Couleur</span><div class="swatches">${SWATCHES.map(
        ([hex, name]) =>
          `<button type="button" class="swatch" data-color="${hex}" title="${name}" aria-label="${name}"
          style="background:#${hex}"></button>`,
      ).join("")}</div>
        <input type="color" class="color" title="Autre couleur" aria-label="Couleur du contour"></div>
      <div class="row"><label class="label" for="contour-width">Épaisseur</label>
        <input type="text" id="contour-width" class="width" inputmode="decimal" autocomplete="off"
          aria-label="Épaisseur du contour en points"><span class="unit">pt</span></div>
      <div class="row"><div class="dashes" role="group" aria-label="Trait">${DASHES.map(
        ([d, text]) => `<button type="button" class="dash" data-dash="${d}" aria-pressed="false">${text}</button>`,
      ).join("")}</div></div>
      <p class="note" role="status"></p></div>`;
    this.color = r.querySelector(".color");
    this.width = r.querySelector(".width");
    this.note = r.querySelector(".note");
    r.querySelector(".close").addEventListener("click", () => this.conn.send("command Contour"));
    for (const b of r.querySelectorAll(".swatch")) b.addEventListener("click", () => this.send(b.dataset.color, "-"));
    this.color.addEventListener("change", () => this.send(this.color.value.slice(1), "-"));
    for (const b of r.querySelectorAll(".dash")) b.addEventListener("click", () => this.send("-", "-", b.dataset.dash));
    const commit = () => {
      const text = this.width.value.trim();
      if (text === this.widthShown) return;
      const w = parseFrench(text.replace(/\s*pt$/i, ""));
      if (!(w >= 0 && w <= MAX_WIDTH)) {
        this.note.textContent = `Épaisseur de 0 à ${MAX_WIDTH} pt`;
        this.width.value = this.widthShown;
        return;
      }
      this.send("-", String(w));
    };
    this.width.addEventListener("keydown", (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        commit();
      }
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        this.width.value = this.widthShown;
        this.width.blur();
      }
    });
    this.width.addEventListener("blur", commit);
    movableByTitle(r);
  }

  send(color, width, dash) {
    if (!this.paths) return;
    this.note.textContent = "";
    this.conn.send(`stroke ${color} ${width}${dash ? ` ${dash}` : ""}`);
  }

  update(state) {
    const shown = !!state?.edit?.contourPalette;
    if (this.root.hidden === shown) this.root.hidden = !shown;
    if (!shown) return;
    const c = state.edit.contour ?? {};
    const shows = [c.paths, c.color, c.width, c.dash];
    if (this.shows && shows.every((x, i) => x === this.shows[i])) return;
    this.shows = shows;
    this.paths = c.paths ?? 0;
    const some = this.paths > 0;
    for (const el of this.root.querySelectorAll(".body button, .body input")) el.disabled = !some;
    for (const b of this.root.querySelectorAll(".swatch"))
      b.setAttribute("aria-pressed", String(b.dataset.color === c.color));
    // A colour the paths do not share leaves the field at a neutral grey, its swatches unmarked.
    this.color.value = `#${c.color ?? "c0c0c0"}`;
    this.color.classList.toggle("mixed", some && c.color === undefined);
    this.widthShown = c.width === undefined ? "" : frenchTrimmed(c.width, 3);
    if (document.activeElement !== this.width) this.width.value = this.widthShown;
    for (const b of this.root.querySelectorAll(".dash"))
      b.setAttribute("aria-pressed", String(b.dataset.dash === c.dash));
    this.note.textContent = some ? "" : "Sélectionnez un tracé.";
  }
}
