// The « Fichier » menu: new, open and save through the host's file dialog (names inside the
// documents folder), export and print the true-size PDF, import a plan image or a PDF plan, download the SVG,
// quit; the unsaved-changes question, the recovery offer, and the document's name in the title.

import { word } from "./net.js";

const CHUNK = 45000; // base64 characters a line: well inside the channel's 64 KiB a message

// --- Small modal boxes ----------------------------------------------------------------------------------

function box(title, { wide = false } = {}) {
  const layer = document.createElement("div");
  layer.className = "file-layer";
  const el = document.createElement("div");
  el.className = wide ? "file-box wide" : "file-box";
  el.setAttribute("role", "dialog");
  el.setAttribute("aria-modal", "true");
  el.setAttribute("aria-label", title);
  const h = document.createElement("div");
  h.className = "file-title";
  h.textContent = title;
  el.appendChild(h);
  layer.appendChild(el);
  document.body.appendChild(layer);
  return { layer, el, close: () => layer.remove() };
}

function buttons(el, list) {
  const row = document.createElement("div");
  row.className = "file-buttons";
  const made = list.map(({ text, primary, onClick }) => {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    if (primary) b.classList.add("primary");
    b.addEventListener("click", onClick);
    row.appendChild(b);
    return b;
  });
  el.appendChild(row);
  return made;
}

// A question with buttons; resolves with the chosen value (Escape: the last button's).
export function ask(message, choices) {
  return new Promise((resolve) => {
    const b = box("Tetrax");
    const p = document.createElement("p");
    p.className = "file-message";
    p.textContent = message;
    b.el.appendChild(p);
    const done = (v) => {
      window.removeEventListener("keydown", onKey, true);
      b.close();
      resolve(v);
    };
    const made = buttons(
      b.el,
      choices.map((c, i) => ({ text: c.text, primary: i === 0, onClick: () => done(c.value) })),
    );
    const onKey = (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        done(choices[choices.length - 1].value);
      }
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        done(choices[0].value);
      }
    };
    window.addEventListener("keydown", onKey, true);
    made[0].focus();
  });
}

export function alertBox(message) {
  return ask(message, [{ text: "OK", value: true }]);
}

// A line that tells, without stopping the user, what became of a file ("« plan.svg » est
// enregistré dans ~/Documents/Tetrax."): at the foot of the page for a few seconds, the newest
// in place of the one before.
let noticeTimer = 0;
export function notice(text) {
  if (!text) return;
  let el = document.getElementById("file-notice");
  if (!el) {
    el = document.createElement("div");
    el.id = "file-notice";
    el.setAttribute("role", "status");
    document.body.appendChild(el);
  }
  el.textContent = text;
  el.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => {
    el.hidden = true;
  }, 6000);
}

// --- The host's file dialog ------------------------------------------------------------------------------

// Lists the documents folder through the session; resolves with a name inside it ("plans/a.svg")
// or null. mode "open" chooses an existing SVG; "save" takes a name, asking before a file is replaced.
export function fileDialog(conn, { title, mode, extension, initial = "", fromComputer = null, listing = "list" }) {
  return new Promise((resolve) => {
    const b = box(title, { wide: true });
    const where = document.createElement("div");
    where.className = "file-where";
    const list = document.createElement("ul");
    list.className = "file-list";
    list.setAttribute("role", "listbox");
    const row = document.createElement("label");
    row.className = "file-name";
    row.textContent = "Nom : ";
    const name = document.createElement("input");
    name.type = "text";
    name.spellcheck = false;
    name.value = initial;
    row.appendChild(name);
    const error = document.createElement("div");
    error.className = "file-error";
    error.setAttribute("role", "alert");
    b.el.append(where, list, row, error);
    let folder = "";
    let entries = [];
    const finish = (v) => {
      window.removeEventListener("keydown", onKey, true);
      b.close();
      resolve(v);
    };
    const full = (n) => (folder ? `${folder}/${n}` : n);
    async function show(f) {
      const r = await conn.send(`document ${listing} ${word(f)}`);
      if (!r.ok) {
        error.textContent = r.text;
        return;
      }
      folder = f;
      entries = JSON.parse(r.text).entries;
      where.textContent = `Documents${folder ? " / " + folder.split("/").join(" / ") : ""}`;
      list.replaceChildren();
      const items = folder ? [{ name: "..", folder: true, up: true }, ...entries] : entries;
      for (const e of items) {
        const li = document.createElement("li");
        li.setAttribute("role", "option");
        li.className = e.folder ? "folder" : "file";
        li.textContent = e.up ? "⬑ Dossier parent" : e.folder ? `▸ ${e.name}` : e.name;
        // Two names that look alike, spelt otherwise: what tells them apart.
        if (e.note) {
          const note = document.createElement("span");
          note.className = "file-note";
          note.textContent = ` (${e.note})`;
          li.appendChild(note);
        }
        li.addEventListener("click", () => {
          for (const o of list.children) o.classList.remove("selected");
          li.classList.add("selected");
          if (!e.folder) name.value = e.name;
        });
        li.addEventListener("dblclick", () => {
          if (e.up) show(folder.split("/").slice(0, -1).join("/"));
          else if (e.folder) show(full(e.name));
          else accept();
        });
        list.appendChild(li);
      }
      error.textContent = "";
    }
    async function accept() {
      let n = name.value.trim();
      if (!n) {
        error.textContent = "Donnez un nom de fichier.";
        return;
      }
      if (extension && !n.toLowerCase().endsWith(extension)) n += extension;
      if (n.includes("/") || n === "." || n === "..") {
        error.textContent = "Le nom ne peut pas contenir « / ».";
        return;
      }
      const exists = entries.some((e) => !e.folder && e.name === n);
      if (mode === "open" && !exists) {
        error.textContent = `« ${n} » n'est pas dans ce dossier.`;
        return;
      }
      let replace = false;
      if (mode === "save" && exists) {
        replace = await ask(`« ${n} » existe déjà. Voulez-vous le remplacer ?`, [
          { text: "Remplacer", value: true },
          { text: "Annuler", value: false },
        ]);
        if (!replace) return;
      }
      finish({ name: full(n), replace });
    }
    const extra = [];
    if (fromComputer) extra.push({ text: "Depuis cet ordinateur…", onClick: () => finish({ fromComputer: true }) });
    buttons(b.el, [
      ...extra,
      { text: "Annuler", onClick: () => finish(null) },
      { text: mode === "open" ? "Ouvrir" : "Enregistrer", primary: true, onClick: accept },
    ]);
    const onKey = (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      }
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        accept();
      }
    };
    window.addEventListener("keydown", onKey, true);
    show("");
    name.focus();
  });
}

// --- Files from the user's computer -----------------------------------------------------------------

function pickFile(accept) {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.style.display = "none";
    input.addEventListener("change", () => {
      resolve(input.files[0] ?? null);
      input.remove();
    });
    // Closed without a file: no « change » comes, and the file actions must not wait for one.
    input.addEventListener("cancel", () => {
      resolve(null);
      input.remove();
    });
    document.body.appendChild(input);
    input.click();
  });
}

function base64(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

// Sends a file to the session in pieces; false (and the reason shown) when one is refused.
async function upload(conn, file) {
  const text = base64(new Uint8Array(await file.arrayBuffer()));
  await conn.send("document upload-clear");
  for (let i = 0; i < text.length; i += CHUNK) {
    const r = await conn.send(`document upload ${text.slice(i, i + CHUNK)}`);
    if (!r.ok) {
      await alertBox(r.text);
      return false;
    }
  }
  return true;
}

// The pages of a PDF, each with its picture, size, paths and scale; resolves with « 1,3 » or null.
function pageChooser(name, pages) {
  return new Promise((resolve) => {
    const b = box(`Pages de « ${name} »`, { wide: true });
    const list = document.createElement("ul");
    list.className = "file-list pdf-pages";
    const boxes = [];
    const cm = (pt) => ((pt * 2.54) / 72).toFixed(1).replace(".", ",");
    for (const p of pages) {
      const li = document.createElement("li");
      const row = document.createElement("label");
      const check = document.createElement("input");
      check.type = "checkbox";
      check.checked = p.page === 1;
      boxes.push([p.page, check]);
      row.appendChild(check);
      if (p.thumbnail) {
        const img = document.createElement("img");
        img.src = p.thumbnail;
        img.alt = "";
        row.appendChild(img);
      }
      const what = [`Page ${p.page}`, `${cm(p.width)} × ${cm(p.height)} cm`];
      if (p.paths !== undefined) what.push(`${p.paths} tracé${p.paths === 1 ? "" : "s"}`);
      if (p.scale) what.push(`échelle ${p.scale}`);
      if (p.problem) what.push(p.problem);
      const text = document.createElement("span");
      text.textContent = what.join(" — ");
      row.appendChild(text);
      li.appendChild(row);
      list.appendChild(li);
    }
    const error = document.createElement("div");
    error.className = "file-error";
    error.setAttribute("role", "alert");
    b.el.append(list, error);
    const finish = (v) => {
      window.removeEventListener("keydown", onKey, true);
      b.close();
      resolve(v);
    };
    const accept = () => {
      const chosen = boxes.filter(([, c]) => c.checked).map(([n]) => n);
      if (chosen.length === 0) {
        error.textContent = "Choisissez au moins une page.";
        return;
      }
      finish(chosen.join(","));
    };
    buttons(b.el, [
      { text: "Annuler", onClick: () => finish(null) },
      { text: "Importer", primary: true, onClick: accept },
    ]);
    const onKey = (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        finish(null);
      }
      if (e.key === "Enter") {
        e.preventDefault();
        e.stopPropagation();
        accept();
      }
    };
    window.addEventListener("keydown", onKey, true);
  });
}

// --- The menu ------------------------------------------------------------------------------------------

export class Files {
  // blocked(): true while the session cannot take a file command (a dialog or an alert is open).
  constructor({ conn, getState, quit, debug, blocked = () => false }) {
    this.conn = conn;
    this.blocked = blocked;
    this.getState = getState;
    this.quitSession = quit;
    this.debug = debug;
    this.busy = false;
    this.recoveryAsked = false;
    this.lastPdf = null;
    window.addEventListener("beforeunload", (e) => {
      if (this.file()?.dirty && !this.quitting) {
        e.preventDefault();
        e.returnValue = "";
      }
    });
  }

  file() {
    return this.getState()?.file ?? null;
  }

  entries() {
    const act = (fn) => () => this.run(fn);
    return [
      { text: "Nouveau", shortcut: "Ctrl+N", action: act(() => this.newDocument()) },
      { text: "Ouvrir…", shortcut: "Ctrl+O", action: act(() => this.open()) },
      { separator: true },
      { text: "Enregistrer", shortcut: "Ctrl+S", action: act(() => this.save()) },
      { text: "Enregistrer sous…", shortcut: "Ctrl+Maj+S", action: act(() => this.saveAs()) },
      { text: "Exporter en PDF…", action: act(() => this.exportPdf()) },
      { text: "Télécharger le SVG", action: () => this.download() },
      { separator: true },
      { text: "Importer une image…", action: act(() => this.importImage()) },
      { text: "Importer un plan PDF…", action: act(() => this.importPdf()) },
      { text: "Imprimer…", shortcut: "Ctrl+P", action: act(() => this.print()) },
      { separator: true },
      { text: "Quitter", action: act(() => this.quit()) },
    ];
  }

  // One file action at a time: a second shortcut while a dialog is up does nothing.
  async run(fn) {
    if (this.busy) return;
    this.busy = true;
    try {
      await fn();
    } finally {
      this.busy = false;
    }
  }

  // Ctrl-N, O, S, Shift-S, P; true when the key was one of them.
  key(e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return false;
    const k = e.key.toLowerCase();
    const map = {
      n: () => this.newDocument(),
      o: () => this.open(),
      p: () => this.print(),
      s: () => (e.shiftKey ? this.saveAs() : this.save()),
    };
    if (!map[k]) return false;
    e.preventDefault();
    if (this.blocked()) return true;
    this.run(map[k]);
    return true;
  }

  // Title, the name in the menu bar, and the recovery offer, from the snapshot.
  update(state) {
    const f = state?.file;
    if (!f) return;
    // Written only when they change: the title and the name are not laid out again at every move.
    if (f.name !== this.shownName || !!f.dirty !== this.shownDirty) {
      this.shownName = f.name;
      this.shownDirty = !!f.dirty;
      this.showName(f);
    }
    if (f.recovery && !this.recoveryAsked) {
      this.recoveryAsked = true;
      this.run(async () => {
        // A damaged file is offered too, with what of it cannot be read; « Ignorer » alone drops it.
        const damage = f.recovery.damage ? ` Attention : ${f.recovery.damage}.` : "";
        const yes = await ask(`Récupérer le document non enregistré (modifié à ${f.recovery.modified}) ?${damage}`, [
          { text: "Récupérer", value: true },
          { text: "Ignorer", value: false },
        ]);
        const r = await this.conn.send(yes ? "document recover" : "document decline-recovery");
        if (!r.ok || r.text) await alertBox(r.text);
      });
    }
  }

  showName(f) {
    const mark = f.dirty ? "• " : "";
    document.title = `${mark}${f.name} — Tetrax`;
    let el = document.getElementById("document-name");
    if (!el) {
      el = document.createElement("div");
      el.id = "document-name";
      document.getElementById("menubar").after(el);
    }
    el.textContent = `${mark}${f.name}`;
    el.classList.toggle("dirty", !!f.dirty);
    el.title = f.dirty ? "Modifications non enregistrées" : "Enregistré";
  }

  // Before the document is left: true to go on (saved, or the changes let go).
  async leave() {
    const f = this.file();
    if (!f?.dirty) return true;
    const choice = await ask(`Enregistrer les modifications de « ${f.name} » ?`, [
      { text: "Enregistrer", value: "save" },
      { text: "Ne pas enregistrer", value: "discard" },
      { text: "Annuler", value: "cancel" },
    ]);
    if (choice === "cancel") return false;
    if (choice === "discard") {
      await this.conn.send("document forget");
      return true;
    }
    return this.save();
  }

  async newDocument() {
    if (!(await this.leave())) return;
    await this.conn.send("document new");
  }

  async open() {
    if (!(await this.leave())) return;
    const chosen = await fileDialog(this.conn, {
      title: "Ouvrir",
      mode: "open",
      extension: ".svg",
      fromComputer: true,
    });
    if (!chosen) return;
    if (chosen.fromComputer) return this.openFromComputer();
    const r = await this.conn.send(`document open ${word(chosen.name)}`);
    if (!r.ok) await alertBox(r.text);
    else if (r.text) await alertBox(r.text);
  }

  async openFromComputer() {
    const file = await pickFile(".svg,image/svg+xml");
    if (!file || !(await upload(this.conn, file))) return;
    const r = await this.conn.send(`document open-upload ${word(file.name)}`);
    if (!r.ok || r.text) await alertBox(r.text);
  }

  // Saves to the document's own file, or asks for a name; true once saved.
  async save() {
    const r = await this.conn.send("document save");
    if (r.ok) {
      notice(r.text);
      return true;
    }
    if (!/pas encore de nom/.test(r.text)) {
      await alertBox(r.text);
      return false;
    }
    return this.saveAs();
  }

  async saveAs() {
    const f = this.file();
    const chosen = await fileDialog(this.conn, {
      title: "Enregistrer sous",
      mode: "save",
      extension: ".svg",
      initial: f && f.name !== "Sans titre" ? f.name : "sans titre.svg",
    });
    if (!chosen) return false;
    const r = await this.conn.send(`document save-as ${word(chosen.name)}${chosen.replace ? " replace" : ""}`);
    if (!r.ok) {
      await alertBox(r.text);
      return false;
    }
    notice(r.text);
    return true;
  }

  async exportPdf() {
    const f = this.file();
    const base = f && f.name !== "Sans titre" ? f.name.replace(/\.svg$/i, "") : "sans titre";
    const chosen = await fileDialog(this.conn, {
      title: "Exporter en PDF",
      mode: "save",
      extension: ".pdf",
      initial: `${base}.pdf`,
    });
    if (!chosen) return;
    const r = await this.conn.send(`document export-pdf ${word(chosen.name)}${chosen.replace ? " replace" : ""}`);
    if (!r.ok) {
      await alertBox(r.text);
      return;
    }
    // Where it went on the last line; before it, the images the PDF could not include.
    const lines = r.text.split("\n");
    notice(lines.pop());
    if (lines.length > 0) await alertBox(lines.join("\n"));
  }

  async importImage() {
    const file = await pickFile("image/png,image/jpeg");
    if (!file || !(await upload(this.conn, file))) return;
    const r = await this.conn.send(`document import-image ${word(file.name)}`);
    if (!r.ok) await alertBox(r.text);
  }

  // A plan in PDF, from the documents folder or this computer; the pages of a longer file chosen.
  async importPdf() {
    const chosen = await fileDialog(this.conn, {
      title: "Importer un plan PDF",
      mode: "open",
      extension: ".pdf",
      fromComputer: true,
      listing: "list-pdf",
    });
    if (!chosen) return;
    let name;
    if (chosen.fromComputer) {
      const file = await pickFile("application/pdf,.pdf");
      if (!file || !(await upload(this.conn, file))) return;
      name = file.name;
    } else {
      const r = await this.conn.send(`document upload-from ${word(chosen.name)}`);
      if (!r.ok) {
        await alertBox(r.text);
        return;
      }
      name = chosen.name.split("/").pop();
    }
    const list = await this.conn.send(`document pdf-pages ${word(name)}`);
    if (!list.ok) {
      await alertBox(list.text);
      return;
    }
    const { pages } = JSON.parse(list.text);
    const wanted = pages.length > 1 ? await pageChooser(name, pages) : "1";
    if (wanted === null) {
      await this.conn.send("document upload-clear");
      return;
    }
    const r = await this.conn.send(`document import-pdf ${word(name)} ${wanted}`);
    await alertBox(r.text);
  }

  // The true-size PDF in a tab of its own, where the browser's viewer prints it at 100 %.
  async print() {
    const r = await this.conn.send("document pdf");
    if (!r.ok) {
      await alertBox(r.text);
      return;
    }
    const { pdf, missing } = JSON.parse(r.text);
    if (missing) await alertBox(missing);
    const bytes = Uint8Array.from(atob(pdf), (c) => c.charCodeAt(0));
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
    this.debug.pdf = { size: bytes.length, head: pdf.slice(0, 8), missing };
    window.open(url, "_blank");
  }

  // Named after the document (the server names no file, so that this name is the one kept).
  download() {
    const a = document.createElement("a");
    a.href = "/document.svg";
    const name = this.file()?.name;
    a.download = name && name !== "Sans titre" ? name : "tetrax.svg";
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  async quit() {
    if (!(await this.leave())) return;
    this.quitting = true;
    this.quitSession();
  }
}
