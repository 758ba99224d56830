// The rooms and closed paths of « Mesures », below the figures: a row each with its category and
// wall height typed in the row, the totals by category, the counting markers by category and the
// category that « Outil Comptage » places. Each edit is an input line; the rows come from the
// snapshot's "measures".

import { word } from "./net.js";
import { changeKey, sameKey } from "./patch.js";
import { VisibleRows } from "./rows.js";

const KINDS = { room: "Pièce", path: "Tracé" };
const CATEGORIES = ["Séjour", "Chambre", "Sanitaire"];
const COUNT_CATEGORIES = ["Prise", "Porte"];
const COLUMNS = 10;
const square = (u) => `${u}²`;

export class SurfacesTable {
  constructor(root, { conn }) {
    this.root = root;
    this.conn = conn;
    this.keys = {};
    this.build();
  }

  build() {
    const r = this.root;
    r.className = "surfaces";
    r.innerHTML = `<div class="surfaces-scroll"><table><thead><tr>
      <th class="num">N°</th><th class="name">Nom</th><th class="kind">Type</th><th class="category">Catégorie</th>
      <th class="s-area"></th><th class="s-net"></th><th class="s-perimeter"></th><th class="sides">Côtés</th>
      <th class="s-height"></th><th class="s-wall"></th></tr>
      <tr class="pad before"><td colspan="${COLUMNS}"></td></tr></thead><tbody></tbody>
      <tfoot><tr class="pad after"><td colspan="${COLUMNS}"></td></tr></tfoot></table>
      <p class="empty">Aucune pièce ni tracé fermé.</p></div>
      <datalist id="surface-categories">${CATEGORIES.map((c) => `<option value="${c}">`).join("")}</datalist>
      <datalist id="count-categories">${COUNT_CATEGORIES.map((c) => `<option value="${c}">`).join("")}</datalist>
      <div class="totals"><table class="categories" aria-label="Totaux par catégorie"><thead><tr>
      <th class="name">Catégorie</th><th>Nombre</th><th class="s-net"></th><th class="s-wall"></th></tr></thead>
      <tbody></tbody><tfoot></tfoot></table>
      <div class="counts"><label>Comptage <input class="count-category" list="count-categories" size="10"
      aria-label="Catégorie des repères de l'outil Comptage"
      title="La catégorie des repères que place l'outil Comptage (K)"></label><span class="count-list"></span></div></div>`;
    this.body = r.querySelector(".surfaces-scroll tbody");
    this.emptyEl = r.querySelector(".empty");
    this.catBody = r.querySelector("table.categories tbody");
    this.catFoot = r.querySelector("table.categories tfoot");
    this.countInput = r.querySelector(".count-category");
    this.countList = r.querySelector(".count-list");
    // Only the rows in view are made, as in the figures' list.
    this.visible = new VisibleRows({
      scroller: r.querySelector(".surfaces-scroll"),
      body: this.body,
      before: r.querySelector("tr.before td"),
      after: r.querySelector("tr.after td"),
      makeRow: (s) => this.row(s),
      laidOut: () => !!this.root.offsetParent,
      rowH: 22,
      viewH: 160,
    });
    // A typed category or height is sent when the field is left or Return pressed.
    this.body.addEventListener("change", (e) => {
      const input = e.target.closest("input");
      const tr = input?.closest("tr");
      if (!tr) return;
      const n = Number(tr.dataset.index) + 1;
      if (input.classList.contains("category")) this.conn.send(`figures category ${n} ${word(input.value.trim())}`);
      else if (input.classList.contains("height") && input.value.trim())
        this.conn.send(`figures height ${n} ${word(input.value.trim())}`).then((r) => {
          if (r && !r.ok) (input.setCustomValidity(r.text), input.reportValidity());
        });
    });
    this.body.addEventListener("input", (e) => e.target.setCustomValidity?.(""));
    this.body.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && e.target.matches("input")) e.target.blur();
    });
    this.countInput.addEventListener("change", () => {
      const v = this.countInput.value.trim();
      if (v) this.conn.send(`figures count ${word(v)}`);
    });
    this.countInput.addEventListener("keydown", (e) => {
      if (e.key === "Enter") this.countInput.blur();
    });
  }

  update(m) {
    const u = m.unit;
    const heads = {
      "s-area": `Aire (${square(u)})`,
      "s-net": `Nette (${square(u)})`,
      "s-perimeter": `Périmètre (${u})`,
      "s-height": `Hauteur (${u})`,
      "s-wall": `Murs (${square(u)})`,
    };
    if (this.unit !== u) {
      this.unit = u;
      for (const [cls, text] of Object.entries(heads))
        for (const th of this.root.querySelectorAll(`th.${cls}`)) th.textContent = text;
    }
    const rows = m.surfaces ?? [];
    const key = changeKey(rows);
    if (!sameKey(key, this.keys.rows)) {
      this.keys.rows = key;
      this.emptyEl.hidden = rows.length > 0;
      this.visible.show(rows);
    }
    const ck = changeKey(m.categories);
    const gk = changeKey(m.grandTotal);
    if (!sameKey(ck, this.keys.cats) || !sameKey(gk, this.keys.grand)) {
      this.keys.cats = ck;
      this.keys.grand = gk;
      this.catBody.replaceChildren(
        ...(m.categories ?? []).map((c) => this.totalRow(c.category, c.count, c.net, c.wall)),
      );
      const g = m.grandTotal;
      this.catFoot.replaceChildren(g ? this.totalRow("Total général", g.count, g.net, g.wall) : "");
    }
    if (document.activeElement !== this.countInput && this.countInput.value !== m.countCategory)
      this.countInput.value = m.countCategory ?? "";
    // In the order of the categories' names, as the dump writes them (a patch adds a key at the end).
    const counts = Object.entries(m.counts ?? {}).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    const text = counts.length ? counts.map(([c, n]) => `${c} : ${n}`).join(" · ") : "aucun repère";
    if (this.countList.textContent !== text) this.countList.textContent = text;
  }

  totalRow(name, count, net, wall) {
    const tr = document.createElement("tr");
    for (const [cls, t] of [
      ["name", name],
      ["n", String(count)],
      ["n", net],
      ["n", wall],
    ]) {
      const td = document.createElement("td");
      td.className = cls;
      td.textContent = t;
      tr.appendChild(td);
    }
    return tr;
  }

  row(s) {
    const tr = document.createElement("tr");
    tr.className = s.kind;
    tr.title = s.why ? `${s.name} : ${s.why}` : `${s.name}, calque « ${s.layer} »`;
    const sides = s.why && !s.area ? "" : s.sides?.length ? s.sides.join(" · ") : `${s.sideCount} côtés`;
    const room = s.kind === "room";
    const cells = [
      ["num", ""],
      ["name", s.name],
      ["kind", KINDS[s.kind] ?? s.kind],
      ["category", null],
      ["n s-area", s.area ?? "—"],
      ["n net", room ? s.net : ""],
      ["n", s.perimeter ?? "—"],
      ["sides", sides],
      ["height", null],
      ["n wall", room ? s.wall : ""],
    ];
    for (const [cls, text] of cells) {
      const td = document.createElement("td");
      td.className = cls;
      if (cls === "category") {
        const input = document.createElement("input");
        input.className = "category";
        input.setAttribute("list", "surface-categories");
        input.setAttribute("aria-label", `Catégorie de ${s.name}`);
        input.size = 8;
        input.value = s.category ?? "";
        td.appendChild(input);
      } else if (cls === "height") {
        if (room) {
          const input = document.createElement("input");
          input.className = "height";
          input.setAttribute("aria-label", `Hauteur des murs de ${s.name}`);
          input.title = "La hauteur des murs (« 2,5 m », « 250 » cm)";
          input.size = 5;
          input.value = s.height ?? "";
          td.appendChild(input);
        }
      } else if (s.number && cls === "name") {
        // A room of « Outil Pièce »: its name and each of its sides can be typed again.
        td.appendChild(
          this.editable(
            s.name,
            "room-name",
            "Double-cliquez pour renommer la pièce",
            (t) => `room name ${s.number} ${word(t)}`,
          ),
        );
      } else if (s.number && cls === "sides" && s.sides?.length) {
        s.sides.forEach((side, i) => {
          if (i) td.append(" · ");
          td.appendChild(
            this.editable(
              side,
              "room-side",
              `Côté ${i + 1} : double-cliquez pour taper sa longueur`,
              (t) => `room side ${s.number} ${i + 1} ${word(t)}`,
            ),
          );
        });
      } else {
        td.textContent = text;
      }
      tr.appendChild(td);
    }
    return tr;
  }

  editable(text, cls, title, lineOf) {
    const el = document.createElement("span");
    el.className = `editable ${cls}`;
    el.textContent = text;
    el.title = title;
    el.addEventListener("dblclick", () => this.edit(el, text, lineOf));
    return el;
  }

  // An entry in place of `el`: Return sends the line, Escape or leaving it puts the text back; a
  // refusal stays beside the entry with its reason.
  edit(el, text, lineOf) {
    const input = document.createElement("input");
    input.className = "cell-entry";
    input.value = text;
    input.size = Math.max(6, text.length + 2);
    const why = document.createElement("span");
    why.className = "cell-error";
    why.setAttribute("role", "alert");
    el.replaceWith(input);
    input.after(why);
    input.focus();
    input.select();
    let done = false;
    const end = () => {
      if (done) return;
      done = true;
      why.remove();
      input.replaceWith(el);
      this.visible.place(); // what changed while the entry was open
    };
    input.addEventListener("click", (e) => e.stopPropagation());
    input.addEventListener("keydown", async (e) => {
      e.stopPropagation();
      if (e.key === "Escape") end();
      if (e.key !== "Enter") return;
      e.preventDefault();
      const r = await this.conn.send(lineOf(input.value));
      if (r.ok) end();
      else why.textContent = r.text;
    });
    input.addEventListener("blur", () => setTimeout(end, 0));
  }
}
