// Menus: the page's menu bar (its own "Fichier" menu, then the host's menu groups with the
// plug-ins' items and submenus) and the pop-up menus that lists and palettes open.

import { changeKey, sameKey } from "./patch.js";
import { word } from "./net.js";

// Host groups and the menu of the bar each lives in, when the snapshot does not say.
const GROUP_MENUS = { "About": "Aide", "Tool Palettes": "Fenêtre" };

// The keys of the host's commands, shown beside them (the keyboard itself is main.js's).
const SHORTCUTS = {
  "Couper": "Ctrl+X", "Copier": "Ctrl+C", "Coller": "Ctrl+V", "Dupliquer": "Ctrl+D", "Supprimer": "Suppr",
  "Tout sélectionner": "Ctrl+A", "Désélectionner": "Maj+Ctrl+A",
};

let openMenu = null; // {close()}

export function closeMenus() {
  if (openMenu) {
    const m = openMenu;
    openMenu = null;
    m.close();
  }
}

window.addEventListener("pointerdown", (e) => {
  if (openMenu && !openMenu.contains(e.target)) closeMenus();
}, true);
window.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && openMenu) {
    e.stopPropagation();
    e.preventDefault();
    closeMenus();
  }
}, true);
window.addEventListener("blur", closeMenus);

// A list of entries {text, checked, enabled, separator, submenu?} as a menu element; choose(path)
// gets the entry (and its position among its siblings).
function buildList(entries, choose, level = 0) {
  const ul = document.createElement("ul");
  ul.className = "menu";
  ul.setAttribute("role", "menu");
  entries.forEach((entry, pos) => {
    const li = document.createElement("li");
    if (entry.separator || entry.text === "-") {
      li.className = "separator";
      li.setAttribute("role", "separator");
      ul.appendChild(li);
      return;
    }
    li.className = "item";
    li.setAttribute("role", "menuitem");
    li.textContent = entry.text ?? "";
    // Drawn by the style sheet, so that the item's text stays its command's.
    if (entry.shortcut) li.dataset.shortcut = entry.shortcut;
    li.dataset.pos = String(pos);
    if (entry.checked) li.classList.add("checked");
    const enabled = entry.enabled !== false;
    if (!enabled) {
      li.classList.add("disabled");
      li.setAttribute("aria-disabled", "true");
    }
    const sub = entry.submenu?.items;
    if (sub && sub.length) {
      li.classList.add("has-submenu");
      let child = null;
      li.addEventListener("pointerenter", () => {
        for (const other of ul.querySelectorAll(":scope > li > ul.menu")) other.remove();
        for (const other of ul.querySelectorAll(":scope > li.active")) other.classList.remove("active");
        if (!enabled) return;
        li.classList.add("active");
        child = buildList(sub, choose, level + 1);
        li.appendChild(child);
        const r = li.getBoundingClientRect();
        child.style.left = `${r.right - 2}px`;
        child.style.top = `${r.top - 5}px`;
      });
    } else {
      li.addEventListener("pointerenter", () => {
        for (const other of ul.querySelectorAll(":scope > li > ul.menu")) other.remove();
        for (const other of ul.querySelectorAll(":scope > li.active")) other.classList.remove("active");
      });
      li.addEventListener("click", (e) => {
        e.stopPropagation();
        if (!enabled) return;
        closeMenus();
        choose(entry, pos, e);
      });
    }
    ul.appendChild(li);
  });
  return ul;
}

// Opens entries as a pop-up menu at (x, y); onChoose(position) for an enabled entry.
export function openPopupMenu(entries, x, y, onChoose, { anchor = null, minWidth = 0 } = {}) {
  closeMenus();
  const ul = buildList(entries, (entry, pos) => onChoose(pos));
  ul.classList.add("popup-menu");
  ul.style.minWidth = `${Math.max(minWidth, 60)}px`;
  document.getElementById("popups").appendChild(ul);
  const r = ul.getBoundingClientRect();
  const left = Math.min(x, window.innerWidth - r.width - 4);
  const top = y + r.height > window.innerHeight - 4 ? Math.max(4, y - r.height) : y;
  ul.style.left = `${Math.max(0, left)}px`;
  ul.style.top = `${top}px`;
  openMenu = {
    close: () => ul.remove(),
    contains: (t) => ul.contains(t) || (anchor && anchor.contains(t)),
  };
}

export class MenuBar {
  constructor(root, { conn, fileMenu, pageCommands = {} }) {
    this.root = root;
    this.conn = conn;
    this.fileMenu = fileMenu; // [{text, action}]
    this.pageCommands = pageCommands; // host items whose dialog is the page's: {text: action}
    this.key = null;
    this.menus = [];
    this.openTitle = null;
  }

  // Menus of the bar: the host's groups gathered by the bar menu they live in, the page's own
  // file commands first in "Fichier"; menus with nothing in them are left out.
  update(groups) {
    const key = changeKey(groups ?? null);
    if (sameKey(key, this.key)) return;
    this.key = key;
    const bar = new Map([["Fichier", this.fileMenu.map((f) => (f.separator ? { separator: true }
      : { text: f.text, shortcut: f.shortcut, enabled: true, action: f.action }))]]);
    for (const g of groups ?? []) {
      const items = g.items ?? [];
      if (!items.length) continue;
      const title = g.menu ?? g.title ?? GROUP_MENUS[g.group] ?? g.group;
      if (!bar.has(title)) bar.set(title, []);
      const list = bar.get(title);
      if (list.length) list.push({ separator: true });
      list.push(...items);
    }
    const reopen = this.openTitle;
    this.root.replaceChildren();
    // The application's name heads the bar as a label, not as a menu: its commands live in the
    // menus the host gives them (Fichier › Quitter, Aide › À propos…).
    const brand = document.createElement("span");
    brand.className = "brand";
    brand.textContent = "Tetrax";
    this.root.appendChild(brand);
    for (const [title, items] of bar) this.addTitle(title, items);
    // A menu open while its items changed (the answers to its opening) shows them at once.
    if (reopen) {
      const b = [...this.root.children].find((c) => c.dataset.menu === reopen);
      if (b && bar.has(reopen)) this.show(reopen, bar.get(reopen), b);
      else closeMenus();
    }
  }

  addTitle(title, items) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "menu-title";
    b.textContent = title;
    b.dataset.menu = title;
    this.root.appendChild(b);
    b.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      if (this.openTitle === title) closeMenus();
      else this.open(title, items, b);
    });
    b.addEventListener("pointerenter", () => {
      if (this.openTitle && this.openTitle !== title) this.open(title, items, b);
    });
    b.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " " || e.key === "ArrowDown") {
        e.preventDefault();
        this.open(title, items, b);
      }
    });
  }

  // Opening a menu asks the plug-ins to bring their items up to date, as a host does before it
  // shows a menu; the snapshot that follows redraws the open menu if anything changed.
  open(title, items, button) {
    if (!items || !button) return;
    this.show(title, items, button);
    this.conn.send("menus open");
  }

  show(title, items, button) {
    closeMenus();
    const ul = buildList(items, (entry) => {
      if (entry.action) entry.action();
      else if (!entry.plugin && this.pageCommands[entry.text]) this.pageCommands[entry.text]();
      else this.conn.send(`command ${word(entry.text)}`);
    });
    document.getElementById("popups").appendChild(ul);
    const r = button.getBoundingClientRect();
    ul.style.left = `${r.left}px`;
    ul.style.top = `${r.bottom}px`;
    button.classList.add("open");
    this.openTitle = title;
    openMenu = {
      title,
      close: () => {
        ul.remove();
        button.classList.remove("open");
        if (this.openTitle === title) this.openTitle = null;
      },
      contains: (t) => ul.contains(t) || this.root.contains(t),
    };
  }
}
