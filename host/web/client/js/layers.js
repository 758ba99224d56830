// The « Calques » palette (Fenêtre › Calques): the document's layers top to bottom with their
// visibility and lock toggles, the current layer marked; new, delete, rename by double-click,
// reorder by drag, the selection moved to a layer. Each action is an input line.

import { movableByTitle } from "./palette.js";
import { word } from "./net.js";

const EYE =
  '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M1 8c2-3.5 4.5-5 7-5s5 1.5 7 5c-2 3.5-4.5 5-7 5S3 11.5 1 8z" fill="none" stroke="#222" stroke-width="1.3"/><circle cx="8" cy="8" r="2.2" fill="#222"/></svg>';
const LOCK =
  '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><rect x="3" y="7" width="10" height="7" rx="1" fill="#222"/><path d="M5 7V5a3 3 0 0 1 6 0v2" fill="none" stroke="#222" stroke-width="1.5"/></svg>';
const INTO =
  '<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><rect x="4" y="4" width="8" height="8" fill="#1a73e8"/></svg>';

export class LayersPalette {
  constructor(root, { conn }) {
    this.root = root;
    this.conn = conn;
    this.shows = null;
    this.renaming = null;
    this.build();
  }

  build() {
    const r = this.root;
    r.className = "layers-palette";
    r.hidden = true;
    r.setAttribute("role", "dialog");
    r.setAttribute("aria-label", "Calques");
    r.innerHTML = `<div class="title"><span>Calques</span><button type="button" class="close" title="Fermer"
      aria-label="Fermer">×</button></div><ul class="rows" role="list"></ul><div class="actions">
      <button type="button" class="new" title="Nouveau calque au-dessus du calque courant">Nouveau</button>
      <button type="button" class="delete" title="Supprimer le calque courant et ce qu'il contient">Supprimer</button></div>`;
    this.rows = r.querySelector(".rows");
    r.querySelector(".close").addEventListener("click", () => this.conn.send("command Calques"));
    r.querySelector(".new").addEventListener("click", () => this.conn.send("layer new"));
    r.querySelector(".delete").addEventListener("click", () => {
      if (this.current !== undefined) this.conn.send(`layer ${this.current} delete`);
    });
    movableByTitle(r);
  }

  update(state) {
    const shown = !!state?.edit?.layersPalette;
    if (this.root.hidden === shown) this.root.hidden = !shown; // an attribute written is a style to work out
    if (!shown) return;
    const doc = state.document;
    const layers = doc?.layers ?? [];
    const selected = new Set((state.edit?.selection ?? []).map((s) => s.art?.[0]));
    const some = selected.size > 0;
    // What the rows show, as a flat list compared item by item (the art of the layers plays no part).
    const shows = [
      doc?.currentLayer,
      layers.length,
      ...layers.flatMap((l) => [l.title, l.visible, l.editable]),
      ...selected,
    ];
    if (
      (this.shows && shows.length === this.shows.length && shows.every((x, i) => x === this.shows[i])) ||
      this.renaming
    )
      return;
    this.shows = shows;
    this.current = doc?.currentLayer;
    this.root.querySelector(".delete").disabled = layers.length < 2;
    this.rows.replaceChildren(...layers.map((l, i) => this.row(l, i, i === doc.currentLayer, selected.has(i), some)));
  }

  row(layer, i, current, holdsSelection, some) {
    const li = document.createElement("li");
    li.className = "layer";
    li.dataset.index = String(i);
    li.draggable = true;
    if (current) li.classList.add("current");
    if (!layer.visible) li.classList.add("hidden-layer");
    const toggle = (cls, on, svg, titleOn, titleOff, line) => {
      const b = document.createElement("button");
      b.type = "button";
      b.className = `toggle ${cls}`;
      b.innerHTML = on ? svg : "";
      b.title = on ? titleOn : titleOff;
      b.setAttribute("aria-label", b.title);
      b.setAttribute("aria-pressed", String(on));
      b.addEventListener("click", (e) => {
        e.stopPropagation();
        this.conn.send(line);
      });
      return b;
    };
    li.appendChild(
      toggle(
        "eye",
        layer.visible,
        EYE,
        "Masquer le calque",
        "Afficher le calque",
        `layer ${i} ${layer.visible ? "hide" : "show"}`,
      ),
    );
    li.appendChild(
      toggle(
        "lock",
        !layer.editable,
        LOCK,
        "Déverrouiller le calque",
        "Verrouiller le calque",
        `layer ${i} ${layer.editable ? "lock" : "unlock"}`,
      ),
    );
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = layer.title;
    name.title = "Double-clic : renommer";
    li.appendChild(name);
    const into = document.createElement("button");
    into.type = "button";
    into.className = "into";
    into.innerHTML = holdsSelection || some ? INTO : "";
    into.classList.toggle("holds", holdsSelection);
    into.disabled = !some;
    into.title = holdsSelection ? "La sélection est dans ce calque" : "Placer la sélection dans ce calque";
    into.setAttribute("aria-label", into.title);
    into.addEventListener("click", (e) => {
      e.stopPropagation();
      this.conn.send(`layer ${i} selection`);
    });
    li.appendChild(into);
    li.addEventListener("click", () => {
      if (!current) this.conn.send(`layer ${i} current`);
    });
    name.addEventListener("dblclick", (e) => {
      e.stopPropagation();
      this.rename(name, i, layer.title);
    });
    li.addEventListener("dragstart", (e) => {
      e.dataTransfer.setData("text/x-tetrax-layer", String(i));
      e.dataTransfer.effectAllowed = "move";
    });
    li.addEventListener("dragover", (e) => {
      if (!e.dataTransfer.types.includes("text/x-tetrax-layer")) return;
      e.preventDefault();
      li.classList.add("drop");
    });
    li.addEventListener("dragleave", () => li.classList.remove("drop"));
    li.addEventListener("drop", (e) => {
      e.preventDefault();
      li.classList.remove("drop");
      const from = Number(e.dataTransfer.getData("text/x-tetrax-layer"));
      if (Number.isInteger(from) && from !== i) this.conn.send(`layer ${from} move ${i}`);
    });
    return li;
  }

  rename(name, i, title) {
    const input = document.createElement("input");
    input.type = "text";
    input.value = title;
    input.className = "rename";
    input.setAttribute("aria-label", "Nom du calque");
    this.renaming = input;
    name.replaceWith(input);
    input.focus();
    input.select();
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      this.renaming = null;
      const text = input.value.trim();
      if (keep && text && text !== title) this.conn.send(`layer ${i} rename ${word(text)}`);
      this.shows = null;
      input.replaceWith(name);
    };
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        finish(true);
      }
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        finish(false);
      }
    });
    input.addEventListener("blur", () => finish(true));
  }
}
