// « Objet › Relevé… »: the dialog where the user types the tape measurements of a quadrilateral, sees
// each residual and the verdict of the fit (« Calculer »), leaves out the measurement that the verdict
// names and computes again (« Écarter et recalculer »), and draws the figure that fits best: A at the
// centre of the view (« Tracer »), or A and the direction of B picked on the plan (« Placer sur le
// plan »: two clicks on the artboard, the figure following the pointer in between). The session does
// the fit (the `survey` line).

import { fitCanvas } from "./draw.js";
import { word, num } from "./net.js";
import { POINTS_PER, frenchDecimal, frenchTrimmed } from "./units.js";

const LENGTHS = [
  { name: "AB", label: "Côté AB" },
  { name: "BC", label: "Côté BC" },
  { name: "CD", label: "Côté CD" },
  { name: "DA", label: "Côté DA" },
  { name: "AC", label: "Diagonale AC" },
  { name: "BD", label: "Diagonale BD" },
];
const ANGLES = ["A", "B", "C", "D"];
const OUTLINE = "#e0006a";

function el(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  for (const c of children) e.append(c);
  return e;
}

function field(id, placeholder, width) {
  const input = el("input", { type: "text", id, spellcheck: false, placeholder, autocomplete: "off" });
  input.style.width = width;
  return input;
}

function button(text, onClick) {
  const b = el("button", { type: "button", textContent: text });
  b.addEventListener("click", onClick);
  return b;
}

export class Survey {
  constructor({ conn, getState, status, stage, artboard }) {
    this.conn = conn;
    this.getState = getState;
    this.status = status;
    this.artboard = artboard;
    this.box = null;
    // What was typed stays for the next opening: a survey is often corrected and computed again. So
    // do the measurements left out ("BD", "A" for the angle at A), until their field is typed again.
    this.values = {};
    this.omitted = new Set();
    // « Placer sur le plan »: the figure over the artwork while A and the direction of B are picked.
    this.placing = null;
    this.canvas = el("canvas", { className: "survey-place-layer", hidden: true });
    this.canvas.setAttribute("aria-hidden", "true");
    this.hint = el("div", { className: "calibrate-hint survey-place-hint", hidden: true });
    this.hint.setAttribute("role", "status");
    stage.append(this.canvas, this.hint);
    // Ahead of the artboard's own handlers (capture on its parent): the two clicks are the
    // placement's, not the tool's.
    stage.addEventListener("pointerdown", (e) => this.pick(e), true);
    stage.addEventListener(
      "pointermove",
      (e) => {
        if (this.placing) this.drawOutline(this.artboard.docPoint(e));
      },
      true,
    );
  }

  isOpen() {
    return this.box !== null;
  }

  open() {
    if (this.box) return;
    const layer = el("div", { className: "file-layer" });
    const box = el("div", { className: "file-box survey-box" });
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-label", "Relevé");
    box.append(el("div", { className: "file-title", textContent: "Relevé" }));
    // Everything but the title and the buttons scrolls: the buttons stay in the box in a small window.
    const content = el("div", { className: "survey-content" });
    content.append(
      el("p", {
        className: "survey-hint",
        textContent:
          "Les sommets A, B, C, D se suivent dans le sens inverse des aiguilles d'une montre. " +
          "Longueurs : « 5,12 m », « 312 cm », « 31 mm » (un nombre seul est en centimètres). " +
          "Les angles intérieurs sont facultatifs, en degrés.",
      }),
    );

    // The figure is drawn at the document's scale: say which, so that a room does not come out at
    // full size by surprise.
    const sc = this.getState()?.document?.scale ?? { drawing: 1, real: 1 };
    const term = (x) => frenchTrimmed(x, 4);
    content.append(
      el("p", {
        className: "survey-hint",
        textContent: `Tracé à l'échelle du document : ${term(sc.drawing)}/${term(sc.real)}, le sommet A au centre de la vue, ou sur le point choisi du plan.`,
      }),
    );
    const inputs = {};
    const grid = el("div", { className: "survey-grid" });
    for (const l of LENGTHS) {
      const id = `survey-${l.name}`;
      inputs[l.name] = field(id, "", "7em");
      grid.append(el("label", { htmlFor: id, textContent: l.label }), inputs[l.name]);
    }
    for (const a of ANGLES) {
      const id = `survey-angle-${a}`;
      inputs[`angle${a}`] = field(id, "facultatif", "7em");
      grid.append(el("label", { htmlFor: id, textContent: `Angle en ${a}` }), inputs[`angle${a}`]);
    }
    content.append(grid);
    const precision = el("div", { className: "survey-precision" });
    inputs.precision = field("survey-precision", "", "5em");
    inputs.anglePrecision = field("survey-angle-precision", "", "4em");
    precision.append(
      el("label", { htmlFor: "survey-precision", textContent: "Précision des longueurs ±" }),
      inputs.precision,
      el("label", { htmlFor: "survey-angle-precision", textContent: "des angles ±" }),
      inputs.anglePrecision,
      el("span", { textContent: "°" }),
    );
    content.append(precision);
    for (const [key, input] of Object.entries(inputs)) {
      input.value = this.values[key] ?? (key === "precision" ? "1 cm" : key === "anglePrecision" ? "0,1" : "");
      input.addEventListener("input", () => {
        this.values[key] = input.value;
        // A measurement typed again is taken again.
        this.omitted.delete(key.replace(/^angle(?=[A-D]$)/, ""));
        this.stale();
      });
    }

    const table = el("table", { className: "survey-results" });
    table.append(
      el(
        "thead",
        {},
        el(
          "tr",
          {},
          ...["Mesure", "Mesurée", "Figure", "Résidu", "Écart normé"].map((t) => el("th", { textContent: t })),
        ),
      ),
    );
    const body = el("tbody");
    table.append(body);
    const legend = el("p", {
      className: "survey-legend",
      textContent:
        "Résidu : la mesure moins la figure, qui tient compte de toutes les mesures (sauf les écartées) ; " +
        "écart normé : le résidu rapporté à ce que permet la précision (au-delà de 3,3, la mesure se distingue).",
    });
    const verdict = el("p", { className: "survey-verdict" });
    verdict.setAttribute("role", "status");
    // The measurement named, left out and computed again; or those left out, taken back.
    const actions = el("div", { className: "survey-actions" });
    const error = el("div", { className: "file-error" });
    error.setAttribute("role", "alert");
    content.append(table, legend, verdict, actions, error);
    box.append(content);

    const row = el("div", { className: "file-buttons" });
    const make = (text, primary, onClick) => {
      const b = el("button", { type: "button", textContent: text });
      if (primary) b.classList.add("primary");
      b.addEventListener("click", onClick);
      row.append(b);
      return b;
    };
    make("Fermer", false, () => this.close());
    make("Placer sur le plan", false, () => this.startPlacing());
    make("Tracer", false, () => this.run(true));
    make("Calculer", true, () => this.run(false));
    box.append(row);
    layer.append(box);
    document.body.append(layer);

    const onKey = (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        if (this.placing) this.stopPlacing(true);
        else this.close();
      } else if (this.placing && e.code === "Space") {
        // (Space held pans the plan, as everywhere on the artboard.)
      } else if (e.key === "Enter" && !this.placing) {
        e.preventDefault();
        e.stopPropagation();
        this.run(false);
      } else {
        e.stopPropagation(); // the page's shortcuts (tools, nudges) are not for this box
      }
    };
    window.addEventListener("keydown", onKey, true);
    this.box = { layer, inputs, body, table, legend, verdict, actions, error, onKey };
    this.stale();
    inputs.AB.focus();
  }

  close() {
    if (!this.box) return;
    this.stopPlacing(false);
    window.removeEventListener("keydown", this.box.onKey, true);
    this.box.layer.remove();
    this.box = null;
  }

  // The results shown belong to the measurements as they were computed.
  stale() {
    const b = this.box;
    b.body.replaceChildren();
    b.table.hidden = true;
    b.legend.hidden = true;
    b.verdict.textContent = "";
    b.verdict.className = "survey-verdict";
    b.actions.replaceChildren();
    b.error.textContent = "";
  }

  line() {
    const v = (key) => this.box.inputs[key].value.trim();
    const words = ["survey", ...LENGTHS.map((l) => (v(l.name) ? word(v(l.name)) : "-"))];
    for (const a of ANGLES) if (v(`angle${a}`)) words.push("angle", a, word(v(`angle${a}`)));
    if (v("precision") || v("anglePrecision")) {
      words.push("precision", word(v("precision") || "1 cm"));
      if (v("anglePrecision")) words.push(word(v("anglePrecision")));
    }
    // Only what is still typed: an emptied field has nothing left to leave out.
    for (const name of this.omitted)
      if (v(LENGTHS.some((l) => l.name === name) ? name : `angle${name}`)) words.push("omit", name);
    return words.join(" ");
  }

  // Sends the line (with `draw` and its points when given); the answer, or null when refused (the
  // reason then shows in the box).
  async send(draw) {
    const b = this.box;
    const reply = await this.conn.send(draw ? `${this.line()} draw ${draw.map((x) => num(x)).join(" ")}` : this.line());
    if (this.box !== b) return null;
    this.stale();
    if (!reply.ok) {
      b.error.textContent = reply.text;
      // Refused without them, the measurements left out can still be taken back.
      if (this.omitted.size) this.offerTakeBack([...this.omitted]);
      return null;
    }
    return JSON.parse(reply.text);
  }

  async run(drawIt) {
    if (!this.box) return;
    const answer = await this.send(drawIt ? (this.getState()?.view?.center ?? [0, 0]) : null);
    if (!answer) return;
    if (drawIt) {
      this.close();
      this.status?.(`Relevé tracé. ${answer.message}`);
      return;
    }
    this.show(answer);
  }

  show(answer) {
    const b = this.box;
    b.table.hidden = false;
    b.legend.hidden = false;
    for (const m of answer.measures) {
      const normed = m.omitted ? "écartée" : m.checked ? frenchDecimal(Math.abs(m.w), 1) : "—";
      const tr = el(
        "tr",
        {},
        ...[m.label, m.measured, m.fitted, m.residual, normed].map((t) => el("td", { textContent: t })),
      );
      if (answer.named === m.name) tr.className = "named";
      else if (m.omitted) tr.className = "omitted";
      b.body.append(tr);
    }
    b.verdict.textContent = answer.message;
    b.verdict.classList.add(answer.verdict);
    const omitted = answer.measures.filter((m) => m.omitted);
    if (omitted.length) this.offerTakeBack(omitted.map((m) => m.name));
    if (answer.verdict === "outlier" && answer.named)
      b.actions.prepend(
        button("Écarter et recalculer", () => {
          this.omitted.add(answer.named);
          this.run(false);
        }),
      );
    // In a small window the results are below the fields.
    (b.actions.childElementCount ? b.actions : b.verdict).scrollIntoView({ block: "nearest" });
  }

  // names: "BD", "A" (the angle at A).
  offerTakeBack(names) {
    const spoken = (n) =>
      n.length === 1 ? `l'angle en ${n}` : ["AC", "BD"].includes(n) ? `la diagonale ${n}` : `le côté ${n}`;
    this.box.actions.append(
      el("span", {
        textContent: `Écartée${names.length > 1 ? "s" : ""} du calcul : ${names.map(spoken).join(", ")} ; la figure est celle des autres mesures.`,
      }),
      button("Reprendre", () => {
        this.omitted.clear();
        this.run(false);
      }),
    );
  }

  // --- « Placer sur le plan » --------------------------------------------------------------------

  // The figure must fit before it is placed: computed first, and the box steps aside only then.
  async startPlacing() {
    if (!this.box || this.placing) return;
    const answer = await this.send(null);
    if (!answer) return;
    this.show(answer);
    const sc = this.getState()?.document?.scale ?? { drawing: 1, real: 1 };
    this.placing = {
      vertices: answer.vertices,
      k: (POINTS_PER.cm * sc.drawing) / sc.real,
      a: null,
      message: answer.message,
    };
    this.box.layer.hidden = true;
    this.setHint("Cliquez où placer le sommet A sur le plan. Échap : revenir au relevé.");
  }

  stopPlacing(back) {
    if (!this.placing) return;
    this.placing = null;
    this.canvas.hidden = true;
    this.setHint("");
    if (back && this.box) this.box.layer.hidden = false;
  }

  setHint(text) {
    this.hint.textContent = text;
    this.hint.hidden = !text;
  }

  async pick(e) {
    const p = this.placing;
    if (!p || e.button !== 0 || this.artboard.spaceHeld || e.target !== this.artboard.canvas) return;
    e.stopPropagation();
    e.preventDefault();
    const at = this.artboard.docPoint(e);
    if (!p.a) {
      p.a = at;
      this.setHint("Cliquez un point de la direction de B : la figure tourne autour de A. Échap : revenir au relevé.");
      this.drawOutline(at);
      return;
    }
    if (at[0] === p.a[0] && at[1] === p.a[1]) return; // no direction yet
    this.stopPlacing(false);
    const answer = await this.send([...p.a, ...at]);
    if (!this.box) return;
    if (!answer) {
      this.box.layer.hidden = false;
      return;
    }
    this.close();
    this.status?.(`Relevé placé. ${answer.placement} ${answer.message}`);
  }

  // The figure at the document's scale: A on the pointer until A is placed, then AB towards it.
  drawOutline(pointer) {
    const p = this.placing,
      a = this.artboard;
    if (!p) return;
    const anchor = p.a ?? pointer;
    let c = 1,
      s = 0;
    if (p.a) {
      const dx = pointer[0] - anchor[0],
        dy = pointer[1] - anchor[1],
        d = Math.hypot(dx, dy);
      if (d > 0) ((c = dx / d), (s = dy / d));
    }
    if (this.canvas.hidden) this.canvas.hidden = false;
    const ctx = fitCanvas(this.canvas, a.W || 1, a.H || 1);
    ctx.clearRect(0, 0, a.W, a.H);
    const corners = p.vertices.map(([x, y]) =>
      a.toView(anchor[0] + (x * c - y * s) * p.k, anchor[1] + (x * s + y * c) * p.k),
    );
    ctx.strokeStyle = OUTLINE;
    ctx.lineWidth = 1.5;
    ctx.setLineDash([6, 4]);
    ctx.beginPath();
    corners.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.closePath();
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.fillStyle = OUTLINE;
    ctx.font = "12px 'DejaVu Sans', sans-serif";
    corners.forEach(([x, y], i) => {
      ctx.fillRect(x - 2.5, y - 2.5, 5, 5);
      ctx.fillText("ABCD"[i], x + 5, y - 5);
    });
  }
}
