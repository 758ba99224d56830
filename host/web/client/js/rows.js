// A long table made only where it is seen: the rows in view and MARGIN_ROWS around them, the others
// standing as two blank rows of their height (`before`, `after`). A row whose data did not change
// keeps its element, so that an edit costs the rows in view whatever the length of the list; a row
// whose field has the focus is kept while the user types in it, and made again once it is left.

import { version } from "./patch.js";

const MARGIN_ROWS = 16;

export class VisibleRows {
  // makeRow(item) builds a row's element; laidOut() says whether the table is laid out now, for the
  // row height measured on the first row shown; rowH and viewH are the heights (style.css) until
  // they are measured and observed.
  constructor({ scroller, body, before, after, makeRow, laidOut, rowH, viewH }) {
    Object.assign(this, { scroller, body, before, after, makeRow, laidOut });
    this.list = [];
    this.shown = new Map(); // item → {tr, v}: the rows in the table, by the item they show
    this.rowH = 0; // a row's height, measured once a row is laid out
    this.guessH = rowH;
    this.scrollTop = 0;
    this.viewH = viewH; // the scroll area's height, until it is observed
    scroller.addEventListener(
      "scroll",
      () => {
        this.scrollTop = scroller.scrollTop;
        this.place();
      },
      { passive: true },
    );
    new ResizeObserver(([e]) => {
      const h = e.contentRect.height;
      if (h > 0 && h !== this.viewH) {
        this.viewH = h;
        this.place();
      }
    }).observe(scroller);
  }

  show(list) {
    this.list = list;
    this.place();
  }

  place() {
    const list = this.list;
    const n = list.length;
    const rowH = this.rowH || this.guessH;
    const first = Math.min(n, Math.max(0, Math.floor(this.scrollTop / rowH) - MARGIN_ROWS));
    const last = Math.min(n, Math.max(first, Math.ceil((this.scrollTop + this.viewH) / rowH) + MARGIN_ROWS));
    const shown = new Map();
    const rows = [];
    for (let i = first; i < last; ++i) {
      const item = list[i];
      const v = version(item);
      const old = this.shown.get(item);
      const kept = old && (old.v === v || old.tr.contains(document.activeElement));
      const tr = kept ? old.tr : this.makeRow(item);
      const index = String(i);
      if (tr.dataset.index !== index) {
        tr.dataset.index = index;
        tr.firstChild.textContent = String(i + 1);
      }
      // A row kept for its focus keeps the version it shows, to be made again once the field is left.
      shown.set(item, { tr, v: kept ? old.v : v });
      rows.push(tr);
    }
    const kept = new Set(rows);
    for (const { tr } of this.shown.values()) if (!kept.has(tr)) tr.remove();
    // What is left is in the list's order but for the rows added: each goes in before the first row
    // found out of place.
    let at = this.body.firstElementChild;
    for (const tr of rows) {
      if (tr === at) at = at.nextElementSibling;
      else this.body.insertBefore(tr, at);
    }
    this.shown = shown;
    this.before.style.height = `${first * rowH}px`;
    this.after.style.height = `${(n - last) * rowH}px`;
    // The height that the window was worked out with is measured on the first row laid out.
    if (!this.rowH && rows.length > 0 && this.laidOut()) {
      const h = rows[0].getBoundingClientRect().height;
      if (h > 0) {
        this.rowH = h;
        if (h !== rowH) this.place();
      }
    }
  }
}
