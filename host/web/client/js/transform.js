// The « Transformation » palette (Fenêtre › Transformation): the place, the size and the angle of the
// selection's bounds, as real lengths at the document's scale in the unit of « Mesures », about one of
// nine reference points. A value typed (Return or leaving the field) is one `transform` line.

import { movableByTitle } from "./palette.js";
import {
  frenchDecimal,
  frenchTrimmed,
  parseLength,
  parseAngle,
  realLength,
  documentLength,
  lengthDecimals,
  lengthUnit,
} from "./units.js";

// The reference points as the host names them, in reading order.
const REFS = ["tl", "t", "tr", "l", "centre", "r", "bl", "b", "br"];
const REF_TITLES = [
  "en haut à gauche",
  "en haut au centre",
  "en haut à droite",
  "au milieu à gauche",
  "au centre",
  "au milieu à droite",
  "en bas à gauche",
  "en bas au centre",
  "en bas à droite",
];
const FIELDS = [
  { key: "x", label: "X", title: "Position horizontale du point de référence" },
  { key: "y", label: "Y", title: "Position verticale du point de référence" },
  { key: "w", label: "L", title: "Largeur de la sélection" },
  { key: "h", label: "H", title: "Hauteur de la sélection" },
  { key: "angle", label: "∠", title: "Angle de la sélection (degrés, sens inverse des aiguilles d'une montre)" },
];

// The reference point of bounds [l, b, r, t].
export function refPoint([l, b, r, t], ref) {
  const i = REFS.indexOf(ref);
  return [[l, (l + r) / 2, r][i % 3], [t, (b + t) / 2, b][Math.floor(i / 3)]];
}

export class TransformPalette {
  constructor(root, { conn }) {
    this.root = root;
    this.conn = conn;
    this.ref = "centre";
    this.state = null;
    this.shows = null;
    this.typing = new Set(); // fields typed in and not applied yet
    this.build();
  }

  build() {
    const r = this.root;
    r.className = "transform-palette";
    r.hidden = true;
    r.setAttribute("role", "dialog");
    r.setAttribute("aria-label", "Transformation");
    r.innerHTML = `<div class="title"><span>Transformation</span><button type="button" class="close" title="Fermer"
      aria-label="Fermer">×</button></div><div class="body"><div class="refs" role="radiogroup"
      aria-label="Point de référence"></div><div class="fields"></div></div><p class="note" role="status"></p>`;
    r.querySelector(".close").addEventListener("click", () => this.conn.send("command Transformation"));
    const refs = r.querySelector(".refs");
    this.refButtons = REFS.map((ref, i) => {
      const b = document.createElement("button");
      b.type = "button";
      b.className = "ref";
      b.dataset.ref = ref;
      b.title = `Point de référence ${REF_TITLES[i]}`;
      b.setAttribute("role", "radio");
      b.setAttribute("aria-label", b.title);
      b.addEventListener("click", () => {
        this.ref = ref;
        this.shows = null;
        this.update(this.state);
      });
      refs.appendChild(b);
      return b;
    });
    const fields = r.querySelector(".fields");
    this.note = r.querySelector(".note");
    this.inputs = {};
    for (const f of FIELDS) {
      const label = document.createElement("label");
      label.title = f.title;
      const span = document.createElement("span");
      span.textContent = f.label;
      const input = document.createElement("input");
      input.type = "text";
      input.className = `field-${f.key}`;
      input.setAttribute("aria-label", f.title);
      input.spellcheck = false;
      const unit = document.createElement("span");
      unit.className = "unit";
      label.append(span, input, unit);
      fields.appendChild(label);
      this.inputs[f.key] = { input, unit };
      input.addEventListener("keydown", (e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          e.stopPropagation();
          this.apply(f.key);
          input.select();
        }
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          this.typing.delete(f.key);
          this.shows = null;
          this.update(this.state);
          input.blur();
        }
      });
      input.addEventListener("input", () => this.typing.add(f.key));
      input.addEventListener("change", () => this.apply(f.key));
      input.addEventListener("focus", () => input.select());
    }
    movableByTitle(r);
  }

  // The numbers shown, exactly (document points and degrees), or null with nothing selected.
  values(state) {
    const b = state?.edit?.bounds;
    if (!b) return null;
    const [x, y] = refPoint(b, this.ref);
    return { x, y, w: b[2] - b[0], h: b[3] - b[1], angle: state.edit.angle ?? 0 };
  }

  apply(key) {
    const now = this.values(this.state);
    const text = this.inputs[key].input.value;
    this.typing.delete(key);
    // Return, then the change event that follows it (or leaving the field) send one line, not two.
    if (this.applied?.key === key && this.applied.text === text) return;
    this.applied = { key, text };
    if (!now) {
      this.refuse("");
      return;
    }
    // The fields not typed in keep their exact values, not the rounded ones they show.
    const shown = this.texts(this.state, now);
    if (text.trim() === shown[key]) return;
    const got = key === "angle" ? parseAngle(text) : parseLength(text, lengthUnit(this.state));
    if (got.why) {
      this.refuse(got.why);
      return;
    }
    if (key === "angle") {
      this.note.textContent = "";
      this.conn.send(`transform angle ${got.value} ${this.ref}`);
      return;
    }
    const v = { ...now, [key]: documentLength(got.value, this.state) };
    if (v.w < 0 || v.h < 0) {
      this.refuse(`${key === "w" ? "La largeur" : "La hauteur"} ne peut être négative.`);
      return;
    }
    this.note.textContent = "";
    this.conn.send(`transform bounds ${v.x} ${v.y} ${v.w} ${v.h} ${this.ref}`).then((reply) => {
      if (reply && !reply.ok && reply.text) this.note.textContent = reply.text;
    });
  }

  // An entry not taken: its reason beside the fields, which show the selection as it is.
  refuse(why) {
    this.shows = null;
    this.update(this.state);
    this.note.textContent = why;
  }

  texts(state, v) {
    const d = lengthDecimals(state);
    const len = (p) => frenchDecimal(realLength(p, state), d);
    return { x: len(v.x), y: len(v.y), w: len(v.w), h: len(v.h), angle: frenchTrimmed(v.angle, 2) };
  }

  update(state) {
    this.state = state;
    const shown = !!state?.edit?.transformPalette;
    if (this.root.hidden === shown) this.root.hidden = !shown;
    if (!shown) return;
    const v = this.values(state);
    const texts = v ? this.texts(state, v) : null;
    const unit = lengthUnit(state);
    const shows = [this.ref, unit, ...(texts ? Object.values(texts) : [])];
    if (this.shows && shows.length === this.shows.length && shows.every((x, i) => x === this.shows[i])) return;
    this.shows = shows;
    this.applied = null;
    // What was said of an entry is of the selection it was typed for.
    this.note.textContent = "";
    this.refButtons.forEach((b) => {
      const on = b.dataset.ref === this.ref;
      b.classList.toggle("on", on);
      b.setAttribute("aria-checked", String(on));
    });
    for (const f of FIELDS) {
      const { input, unit: u } = this.inputs[f.key];
      u.textContent = f.key === "angle" ? "°" : unit;
      input.disabled = !v;
      // A field being typed in keeps what the user wrote until it is applied.
      if (!this.typing.has(f.key) || !v) input.value = texts ? texts[f.key] : "";
    }
  }
}
