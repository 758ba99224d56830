// Other tabs on the same session: the page shows how many tabs are open on it (they are one editor,
// each showing what the others do), and says so when a dialog that blocks it was opened in another.

const NOTE = "Boîte de dialogue ouverte dans un autre onglet de cette session : elle attend une réponse.";

export class Tabs {
  // count: the status bar's element for the number of tabs; note: the element shown over a dialog
  // opened elsewhere; held(): whether a modal dialog or an alert holds the page.
  constructor({ count, note, conn, held }) {
    this.countEl = count;
    this.noteEl = note;
    this.conn = conn;
    this.held = held;
    this.count = 1;
    this.wasHeld = false;
    // The lines of this tab waiting for their replies when the dialog came: the one that opened it
    // is answered only once it is closed; any other is refused while it is up, so answered soon.
    this.openers = new Set();
    this.noteEl.textContent = NOTE;
  }

  setCount(n) {
    this.count = n;
    const text = n > 1 ? `${n} onglets ouverts sur cette session` : "";
    if (this.countEl.textContent !== text) this.countEl.textContent = text;
    this.update();
  }

  answered(id) {
    if (this.openers.delete(id)) this.update();
  }

  // After each drawn state and each reply.
  update() {
    const held = this.held();
    if (held && !this.wasHeld) this.openers = new Set(this.conn.unanswered());
    if (!held) this.openers.clear();
    this.wasHeld = held;
    const elsewhere = held && this.count > 1 && this.openers.size === 0;
    if (this.noteEl.hidden === elsewhere) this.noteEl.hidden = !elsewhere;
  }
}
