// The « Mesures » palette (Fenêtre › Mesures): every figure of the document with its sides, diagonals,
// angles and area in the unit chosen, the total of the areas (of the selection when there is one),
// a click on a row selects its figure, and « Exporter les mesures… » writes the CSV into the
// documents folder. Each action is an input line; the rows come from the snapshot's "measures".

import { movableByTitle } from "./palette.js";
import { word } from "./net.js";
import { changeKey, sameKey } from "./patch.js";
import { VisibleRows } from "./rows.js";
import { ask, alertBox, fileDialog, notice } from "./files.js";
import { SurfacesTable } from "./surfaces.js";

const UNITS = ["mm", "cm", "m"];
const square = (u) => `${u}²`;
const plural = (n, one, many) => `${n} ${n > 1 ? many : one}`;
const COLUMNS = 14;

export class MeasuresPalette {
  constructor(root, { conn, getState }) {
    this.root = root;
    this.conn = conn;
    this.getState = getState;
    this.key = null;
    this.build();
  }

  build() {
    const r = this.root;
    r.className = "measures-palette";
    r.hidden = true;
    r.setAttribute("role", "dialog");
    r.setAttribute("aria-label", "Mesures");
    r.innerHTML = `<div class="title"><span>Mesures</span><button type="button" class="close" title="Fermer"
      aria-label="Fermer">×</button></div>
      <div class="bar"><label>Unité <select class="unit" aria-label="Unité des mesures">
      ${UNITS.map((u) => `<option value="${u}">${u}</option>`).join("")}</select></label>
      <span><select class="format" aria-label="Format de l'export des mesures"><option value="csv">CSV</option>
      <option value="xlsx">Classeur XLSX</option></select>
      <button type="button" class="export" title="Les mesures dans un fichier CSV (les figures) ou un classeur XLSX (les figures, les pièces et les tracés, avec les totaux par catégorie), dans le dossier des documents">Exporter les mesures…</button></span></div>
      <div class="scroll"><table class="figures"><thead><tr class="groups"><th rowspan="2" class="num">N°</th>
      <th rowspan="2" class="name">Figure</th><th colspan="4" class="sides"></th><th colspan="2" class="diagonals"></th>
      <th colspan="4">Angles (°)</th><th rowspan="2" class="area"></th></tr>
      <tr class="vertices"><th>AB</th><th>BC</th><th>CD</th><th>DA</th><th>AC</th><th>BD</th>
      <th>A</th><th>B</th><th>C</th><th>D</th></tr><tr class="pad before"><td colspan="${COLUMNS}"></td></tr></thead>
      <tbody></tbody><tfoot><tr class="pad after"><td colspan="${COLUMNS}"></td></tr></tfoot></table>
      <p class="empty">Aucune figure : dessinez-en une avec l'outil Tetrax.</p></div>
      <div class="total" role="status"></div><div class="surfaces-host"></div>`;
    this.body = r.querySelector("table.figures tbody");
    this.unit = r.querySelector(".unit");
    this.totalEl = r.querySelector(".total");
    this.emptyEl = r.querySelector(".empty");
    this.format = r.querySelector(".format");
    this.surfaces = new SurfacesTable(r.querySelector(".surfaces-host"), { conn: this.conn });
    // The rows not made stand as two blank rows of their height, one above those shown (in the
    // head, after its sticky rows, so that the head stays over the whole list) and one below.
    // Only the rows in view are made: a document of 10⁵ figures has as many elements in the table as
    // one of a hundred. The others stand as two blank rows (in the head, after its sticky rows, so
    // that the head stays over the whole list, and below).
    this.rows = new VisibleRows({
      scroller: r.querySelector(".scroll"),
      body: this.body,
      before: r.querySelector("table.figures tr.before td"),
      after: r.querySelector("table.figures tr.after td"),
      makeRow: (f) => this.row(f),
      laidOut: () => !this.root.hidden,
      rowH: 20,
      viewH: 220,
    });
    r.querySelector(".close").addEventListener("click", () => this.conn.send("command Mesures"));
    this.unit.addEventListener("change", () => this.conn.send(`figures unit ${this.unit.value}`));
    r.querySelector(".export").addEventListener("click", () => this.exportCsv());
    this.body.addEventListener("click", (e) => {
      const tr = e.target.closest("tr");
      if (tr) this.conn.send(`figures select ${Number(tr.dataset.index) + 1}${e.shiftKey ? " shift" : ""}`);
    });
    movableByTitle(r);
  }

  update(state) {
    const m = state?.measures;
    const shown = !!m?.shown;
    if (this.root.hidden === shown) this.root.hidden = !shown; // an attribute written is a style to work out
    if (!shown) return;
    const key = changeKey(m);
    if (sameKey(key, this.key)) return;
    this.key = key;
    const u = m.unit;
    if (this.unit.value !== u && document.activeElement !== this.unit) this.unit.value = u;
    this.root.querySelector("th.sides").textContent = `Côtés (${u})`;
    this.root.querySelector("th.diagonals").textContent = `Diagonales (${u})`;
    this.root.querySelector("th.area").textContent = `Aire (${square(u)})`;
    const figures = m.figures ?? [];
    this.rows.show(figures);
    this.emptyEl.hidden = figures.length > 0;
    this.surfaces.update(m);
    const t = m.total;
    this.totalEl.textContent =
      t.of === "selection"
        ? `Sélection (${plural(t.count, "figure", "figures")} sur ${figures.length}) : ${t.area} ${square(u)}`
        : `Total (${plural(t.count, "figure", "figures")}) : ${t.area} ${square(u)}`;
  }

  row(f) {
    const tr = document.createElement("tr");
    tr.className = f.selected ? "selected" : "";
    tr.title = `${f.name}, calque « ${f.layer} » : cliquez pour sélectionner la figure (Maj : l'ajouter ou l'ôter)`;
    const cells = [
      ["num", ""],
      ["name", f.name],
      ...f.sides.map((s) => ["n", s]),
      ...f.diagonals.map((s) => ["n", s]),
      ...f.angles.map((s) => ["n", s]),
      ["n area", f.area],
    ];
    for (const [cls, text] of cells) {
      const td = document.createElement("td");
      td.className = cls;
      td.textContent = text;
      tr.appendChild(td);
    }
    return tr;
  }

  // « Exporter les mesures… »: a name in the documents folder, as for the PDF.
  async exportCsv() {
    const f = this.getState()?.file;
    const base = f && f.name !== "Sans titre" ? f.name.replace(/\.svg$/i, "") : "mesures";
    const ext = this.format.value === "xlsx" ? ".xlsx" : ".csv";
    const chosen = await fileDialog(this.conn, {
      title: "Exporter les mesures",
      mode: "save",
      extension: ext,
      initial: `${base}${ext}`,
    });
    if (!chosen) return;
    let r = await this.conn.send(`figures export ${word(chosen.name)}${chosen.replace ? " replace" : ""}`);
    // The folder's list shows documents only: a file already there is found by the session.
    if (!r.ok && /existe déjà/.test(r.text) && !chosen.replace) {
      const replace = await ask(`« ${chosen.name} » existe déjà. Voulez-vous le remplacer ?`, [
        { text: "Remplacer", value: true },
        { text: "Annuler", value: false },
      ]);
      if (!replace) return;
      r = await this.conn.send(`figures export ${word(chosen.name)} replace`);
    }
    if (!r.ok) await alertBox(r.text);
    else notice(r.text);
  }
}
