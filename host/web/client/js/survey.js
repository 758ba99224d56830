// « Objet › Relevé… »: the dialog where the user types the tape measurements of a quadrilateral, sees
// each residual and the verdict of the fit (« Calculer »), and draws the figure that fits best
// (« Tracer »), A at the centre of the view. The session does the fit (the `survey` line).

import { word, num } from "./net.js";

const LENGTHS = [
  { name: "AB", label: "Côté AB" }, { name: "BC", label: "Côté BC" },
  { name: "CD", label: "Côté CD" }, { name: "DA", label: "Côté DA" },
  { name: "AC", label: "Diagonale AC" }, { name: "BD", label: "Diagonale BD" },
];
const ANGLES = ["A", "B", "C", "D"];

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

export class Survey {
  constructor({ conn, getState, status }) {
    this.conn = conn;
    this.getState = getState;
    this.status = status;
    this.box = null;
    // What was typed stays for the next opening: a survey is often corrected and computed again.
    this.values = {};
  }

  isOpen() { return this.box !== null; }

  open() {
    if (this.box) return;
    const layer = el("div", { className: "file-layer" });
    const box = el("div", { className: "file-box survey-box" });
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.setAttribute("aria-label", "Relevé");
    box.append(el("div", { className: "file-title", textContent: "Relevé" }));
    box.append(el("p", {
      className: "survey-hint",
      textContent: "Les sommets A, B, C, D se suivent dans le sens inverse des aiguilles d'une montre. " +
        "Longueurs : « 5,12 m », « 312 cm », « 31 mm » (un nombre seul est en centimètres). " +
        "Les angles intérieurs sont facultatifs, en degrés.",
    }));

    // The figure is drawn at the document's scale: say which, so that a room does not come out at
    // full size by surprise.
    const sc = this.getState()?.document?.scale ?? { drawing: 1, real: 1 };
    const term = (x) => String(Math.round(x * 10000) / 10000).replace(".", ",");
    box.append(el("p", { className: "survey-hint", textContent: `Tracé à l'échelle du document : ${term(sc.drawing)}/${term(sc.real)}, le sommet A au centre de la vue.` }));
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
    box.append(grid);
    const precision = el("div", { className: "survey-precision" });
    inputs.precision = field("survey-precision", "", "5em");
    inputs.anglePrecision = field("survey-angle-precision", "", "4em");
    precision.append(el("label", { htmlFor: "survey-precision", textContent: "Précision des longueurs ±" }),
      inputs.precision, el("label", { htmlFor: "survey-angle-precision", textContent: "des angles ±" }),
      inputs.anglePrecision, el("span", { textContent: "°" }));
    box.append(precision);
    for (const [key, input] of Object.entries(inputs)) {
      input.value = this.values[key] ?? (key === "precision" ? "1 cm" : key === "anglePrecision" ? "0,1" : "");
      input.addEventListener("input", () => { this.values[key] = input.value; this.stale(); });
    }

    const table = el("table", { className: "survey-results" });
    table.append(el("thead", {}, el("tr", {},
      ...["Mesure", "Mesurée", "Figure", "Résidu", "Écart normé"].map((t) => el("th", { textContent: t })))));
    const body = el("tbody");
    table.append(body);
    const verdict = el("p", { className: "survey-verdict" });
    verdict.setAttribute("role", "status");
    const error = el("div", { className: "file-error" });
    error.setAttribute("role", "alert");
    box.append(table, verdict, error);

    const row = el("div", { className: "file-buttons" });
    const make = (text, primary, onClick) => {
      const b = el("button", { type: "button", textContent: text });
      if (primary) b.classList.add("primary");
      b.addEventListener("click", onClick);
      row.append(b);
      return b;
    };
    make("Fermer", false, () => this.close());
    const draw = make("Tracer", false, () => this.run(true));
    make("Calculer", true, () => this.run(false));
    box.append(row);
    layer.append(box);
    document.body.append(layer);

    const onKey = (e) => {
      if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); this.close(); }
      else if (e.key === "Enter") { e.preventDefault(); e.stopPropagation(); this.run(false); }
      else e.stopPropagation(); // the page's shortcuts (tools, nudges) are not for this box
    };
    window.addEventListener("keydown", onKey, true);
    this.box = { layer, inputs, body, table, verdict, error, draw, onKey };
    this.stale();
    inputs.AB.focus();
  }

  close() {
    if (!this.box) return;
    window.removeEventListener("keydown", this.box.onKey, true);
    this.box.layer.remove();
    this.box = null;
  }

  // The results shown belong to the measurements as they were computed.
  stale() {
    const b = this.box;
    b.body.replaceChildren();
    b.table.hidden = true;
    b.verdict.textContent = "";
    b.verdict.className = "survey-verdict";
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
    return words.join(" ");
  }

  async run(drawIt) {
    const b = this.box;
    if (!b) return;
    let line = this.line();
    if (drawIt) {
      const c = this.getState()?.view?.center ?? [0, 0];
      line += ` draw ${num(c[0])} ${num(c[1])}`;
    }
    const reply = await this.conn.send(line);
    if (this.box !== b) return;
    this.stale();
    if (!reply.ok) {
      b.error.textContent = reply.text;
      return;
    }
    const answer = JSON.parse(reply.text);
    if (drawIt) {
      this.close();
      this.status?.(`Relevé tracé. ${answer.message}`);
      return;
    }
    b.table.hidden = false;
    for (const m of answer.measures) {
      const tr = el("tr", {}, ...[m.label, m.measured, m.fitted, m.residual,
        m.checked ? Math.abs(m.w).toFixed(1).replace(".", ",") : "—"].map((t) => el("td", { textContent: t })));
      if (answer.named === m.name) tr.className = "named";
      b.body.append(tr);
    }
    b.verdict.textContent = answer.message;
    b.verdict.classList.add(answer.verdict);
  }
}
