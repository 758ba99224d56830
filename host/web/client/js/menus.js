// Menus: the page's menu bar (its own "Fichier" menu, then the host's menu groups with the
// plug-ins' items and submenus) and the pop-up menus that lists and palettes open. Both answer the
// keyboard as a desktop's menus do: F10 or Alt and a title's letter open the bar, the arrows move,
// Return chooses, Escape closes.

import { changeKey, sameKey } from "./patch.js";
import { word } from "./net.js";

// Host groups and the menu of the bar each lives in, when the snapshot does not say.
const GROUP_MENUS = { About: "Aide", "Tool Palettes": "Fenêtre" };

// The keys of the host's commands, shown beside them (the keyboard itself is main.js's).
const SHORTCUTS = {
  Couper: "Ctrl+X",
  Copier: "Ctrl+C",
  Coller: "Ctrl+V",
  Dupliquer: "Ctrl+D",
  Supprimer: "Suppr",
  "Tout sélectionner": "Ctrl+A",
  Désélectionner: "Maj+Ctrl+A",
};

// The open menu, if any: {close(), contains(target), levels, bar?}. levels are its lists, the
// outermost first, then each submenu open in it; the keyboard works in the last one. bar(d) opens
// the menu of the bar d titles to the right (-1: to the left), for a menu of the bar.
let openMenu = null;

// Whether the last thing the user did was a key: a menu opened from the keyboard shows an entry
// highlighted at once, as one opened with the mouse does not.
let lastInputKey = false;
window.addEventListener(
  "keydown",
  () => {
    lastInputKey = true;
  },
  true,
);
window.addEventListener(
  "pointerdown",
  () => {
    lastInputKey = false;
  },
  true,
);
// Where the pointer was last seen. A menu that opens under a pointer at rest is not highlighted by it
// (the browser tells of the entry that came under it as if the pointer had moved): only a real move
// does, so that the pointer left at rest does not take the highlight from the keyboard.
let pointerAt = null;
window.addEventListener(
  "pointermove",
  (e) => {
    pointerAt = [e.clientX, e.clientY];
  },
  true,
);

function pointerMoved(e) {
  const still = openMenu?.still;
  if (still && e.clientX === still[0] && e.clientY === still[1]) return false;
  if (openMenu) openMenu.still = null;
  return true;
}

export function closeMenus() {
  if (openMenu) {
    const m = openMenu;
    openMenu = null;
    m.close();
  }
}

window.addEventListener(
  "pointerdown",
  (e) => {
    if (openMenu && !openMenu.contains(e.target)) closeMenus();
  },
  true,
);
// While a menu is open it has the keyboard: the arrows move in it, Return chooses, Escape closes the
// innermost list, a letter goes to the next entry that begins with it. No key without Ctrl or Alt
// reaches the page meanwhile (a letter would choose a tool under the menu).
window.addEventListener(
  "keydown",
  (e) => {
    if (!openMenu || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
    if (menuKey(e)) {
      e.stopPropagation();
      e.preventDefault();
    }
  },
  true,
);
window.addEventListener("blur", closeMenus);

// Letters compared without case or accents: « É » is reached with « e ».
function bareLetters(text) {
  return String(text)
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
}

// The keys of an open menu; true when the key was the menu's.
function menuKey(e) {
  const m = openMenu;
  const ul = m.levels[m.levels.length - 1];
  const li = activeRow(ul);
  switch (e.key) {
    case "ArrowDown":
      moveActive(ul, 1);
      break;
    case "ArrowUp":
      moveActive(ul, -1);
      break;
    case "Home":
      setActive(ul, usableRows(ul)[0]);
      break;
    case "End":
      setActive(ul, usableRows(ul).at(-1));
      break;
    case "ArrowRight":
      if (li?.openSubmenu && usable(li)) enterSubmenu(li);
      else m.bar?.(1);
      break;
    case "ArrowLeft":
      if (m.levels.length > 1) closeLevel(m.levels.length - 1);
      else m.bar?.(-1);
      break;
    case "Enter":
    case " ":
      if (li && usable(li)) {
        if (li.openSubmenu) enterSubmenu(li);
        else li.choose(e);
      }
      break;
    case "Escape":
      if (m.levels.length > 1) closeLevel(m.levels.length - 1);
      else closeMenus();
      break;
    case "Tab":
    case "F10":
      closeMenus();
      break;
    default:
      if (e.key.length !== 1) return false;
      jumpTo(ul, bareLetters(e.key));
  }
  return true;
}

// The entries a list's keyboard may land on: enabled ones, separators and disabled entries skipped.
function usable(li) {
  return !li.classList.contains("disabled");
}

function usableRows(ul) {
  return ul.rows.filter(usable);
}

function activeRow(ul) {
  return ul.rows.find((li) => li.classList.contains("active")) ?? null;
}

function setActive(ul, li) {
  for (const row of ul.rows) row.classList.toggle("active", row === li);
}

function moveActive(ul, d) {
  const rows = usableRows(ul);
  if (!rows.length) return;
  const at = rows.indexOf(activeRow(ul));
  setActive(ul, rows[at < 0 ? (d > 0 ? 0 : rows.length - 1) : (at + d + rows.length) % rows.length]);
}

function jumpTo(ul, letter) {
  const rows = usableRows(ul);
  const at = rows.indexOf(activeRow(ul));
  for (let n = 1; n <= rows.length; ++n) {
    const li = rows[(at + n + rows.length) % rows.length];
    if (
      bareLetters(li.firstChild?.textContent ?? "")
        .trimStart()
        .startsWith(letter)
    ) {
      setActive(ul, li);
      return;
    }
  }
}

function enterSubmenu(li) {
  const child = li.openSubmenu();
  setActive(child, usableRows(child)[0]);
}

// Closes the lists from level on (their openers stay highlighted).
function closeLevel(level) {
  const levels = openMenu?.levels;
  if (!levels) return;
  for (const ul of levels.splice(level)) ul.remove();
}

// Where the keyboard is in the open menu: the position of the highlighted entry in each list.
function activePath() {
  return (openMenu?.levels ?? []).map((ul) => activeRow(ul)?.dataset.pos ?? null);
}

function restorePath(path) {
  for (let level = 0; level < path.length && openMenu; ++level) {
    const ul = openMenu.levels[level];
    const li = ul?.rows.find((row) => row.dataset.pos === path[level]);
    if (!li) return;
    setActive(ul, li);
    if (level + 1 < path.length && li.openSubmenu && usable(li)) li.openSubmenu();
  }
}

// A new open menu of lists ul (its first level), worked by the keyboard from now on.
function opened(ul, menu) {
  openMenu = { ...menu, levels: [ul], still: pointerAt };
  if (lastInputKey) {
    const rows = usableRows(ul);
    setActive(
      ul,
      rows.find((li) => li.classList.contains("chosen")) ??
        rows.find((li) => li.classList.contains("checked")) ??
        rows[0],
    );
  }
}

// A list of entries {text, checked, enabled, separator, submenu?} as a menu element; choose(path)
// gets the entry (and its position among its siblings). The list's rows are its entries, each with
// choose(event) or, for a submenu, openSubmenu() that opens it and answers its list.
function buildList(entries, choose, level = 0) {
  const ul = document.createElement("ul");
  ul.className = "menu";
  ul.setAttribute("role", "menu");
  ul.rows = [];
  // Only one submenu open in a list: the others close when the pointer or the keyboard moves on.
  const closeSubmenus = () => {
    if (openMenu?.levels[level] === ul) closeLevel(level + 1);
    for (const other of ul.querySelectorAll(":scope > li > ul.menu")) other.remove();
  };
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
    if (entry.tip) li.title = entry.tip;
    li.dataset.pos = String(pos);
    if (entry.checked) li.classList.add("checked");
    // A popup list's value: where the keyboard starts when the list opens.
    if (entry.selected) li.classList.add("chosen");
    const enabled = entry.enabled !== false;
    if (!enabled) {
      li.classList.add("disabled");
      li.setAttribute("aria-disabled", "true");
    }
    const sub = entry.submenu?.items;
    if (sub && sub.length) {
      li.classList.add("has-submenu");
      li.setAttribute("aria-haspopup", "menu");
      li.openSubmenu = () => {
        closeSubmenus();
        setActive(ul, li);
        const child = buildList(sub, choose, level + 1);
        li.appendChild(child);
        if (openMenu?.levels[level] === ul) openMenu.levels.push(child);
        const r = li.getBoundingClientRect();
        child.style.left = `${r.right - 2}px`;
        child.style.top = `${r.top - 5}px`;
        return child;
      };
      li.addEventListener("pointerenter", (e) => {
        if (!pointerMoved(e)) return;
        if (enabled) li.openSubmenu();
        else {
          closeSubmenus();
          setActive(ul, null);
        }
      });
    } else {
      li.choose = (e) => {
        closeMenus();
        choose(entry, pos, e);
      };
      li.addEventListener("pointerenter", (e) => {
        if (!pointerMoved(e)) return;
        closeSubmenus();
        setActive(ul, enabled ? li : null);
      });
      li.addEventListener("pointerleave", () => li.classList.remove("active"));
      li.addEventListener("click", (e) => {
        e.stopPropagation();
        if (enabled) li.choose(e);
      });
    }
    ul.rows.push(li);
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
  opened(ul, {
    close: () => ul.remove(),
    contains: (t) => ul.contains(t) || (anchor && anchor.contains(t)),
  });
}

// The letter that opens each menu of the bar with Alt: its first letter that no menu before it took
// (« Fichier » F, « Fenêtre » N...), as {letter, at} with at its place among the title's characters.
function mnemonics(titles) {
  const taken = new Set();
  const out = new Map();
  for (const title of titles) {
    const chars = [...title];
    const at = chars.findIndex((c) => /^[a-z]$/.test(bareLetters(c)) && !taken.has(bareLetters(c)));
    if (at < 0) continue;
    taken.add(bareLetters(chars[at]));
    out.set(title, { letter: bareLetters(chars[at]), at });
  }
  return out;
}

export class MenuBar {
  constructor(root, { conn, fileMenu, pageCommands = {} }) {
    this.root = root;
    this.conn = conn;
    this.fileMenu = fileMenu; // [{text, action}]
    this.pageCommands = pageCommands; // host items whose dialog is the page's: {text: action}
    this.key = null;
    this.menus = new Map(); // title -> {items, button}, in the bar's order
    this.keys = new Map(); // letter -> title
    this.openTitle = null;
    // F10 opens the bar's first menu, Alt and a title's letter that menu; Alt held shows the letters.
    // Not while a dialog holds the page (the bar is inert then).
    window.addEventListener(
      "keydown",
      (e) => {
        this.root.classList.toggle("mnemonics", e.key === "Alt" || (e.altKey && !e.ctrlKey && !e.metaKey));
        if (this.root.inert || e.defaultPrevented) return;
        const plain = !e.ctrlKey && !e.metaKey && !e.shiftKey;
        let title = null;
        if (e.key === "F10" && plain && !e.altKey) {
          if (this.openTitle) {
            closeMenus();
            e.preventDefault();
            return;
          }
          title = this.menus.keys().next().value;
        } else if (plain && e.altKey && !e.getModifierState?.("AltGraph") && /^Key[A-Z]$/.test(e.code)) {
          title = this.keys.get(e.code.slice(3).toLowerCase());
        }
        const m = title && this.menus.get(title);
        if (!m) return;
        e.preventDefault();
        e.stopPropagation();
        this.open(title, m.items, m.button);
      },
      true,
    );
    const hideLetters = () => this.root.classList.remove("mnemonics");
    window.addEventListener(
      "keyup",
      (e) => {
        if (e.key === "Alt") hideLetters();
      },
      true,
    );
    window.addEventListener("blur", hideLetters);
  }

  // Menus of the bar: the host's groups gathered by the bar menu they live in, the page's own
  // file commands first in "Fichier"; menus with nothing in them are left out.
  update(groups) {
    const key = changeKey(groups ?? null);
    if (sameKey(key, this.key)) return;
    this.key = key;
    const bar = new Map([
      [
        "Fichier",
        this.fileMenu.map((f) =>
          f.separator ? { separator: true } : { text: f.text, shortcut: f.shortcut, enabled: true, action: f.action },
        ),
      ],
    ]);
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
    const path = reopen ? activePath() : [];
    this.root.replaceChildren();
    this.menus.clear();
    this.keys.clear();
    const letters = mnemonics([...bar.keys()]);
    // The application's name heads the bar as a label, not as a menu: its commands live in the
    // menus the host gives them (Fichier › Quitter, Aide › À propos…).
    const brand = document.createElement("span");
    brand.className = "brand";
    brand.textContent = "Tetrax";
    this.root.appendChild(brand);
    for (const [title, items] of bar) {
      const mnemonic = letters.get(title) ?? null;
      if (mnemonic) this.keys.set(mnemonic.letter, title);
      this.addTitle(title, items, mnemonic);
    }
    // A menu open while its items changed (the answers to its opening) shows them at once, with
    // the keyboard where it was.
    if (reopen) {
      const m = this.menus.get(reopen);
      if (m) {
        this.show(reopen, m.items, m.button);
        restorePath(path);
      } else closeMenus();
    }
  }

  addTitle(title, items, mnemonic) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "menu-title";
    // The letter that Alt opens it with is underlined while Alt is held; the text stays the title.
    if (mnemonic) {
      const chars = [...title];
      const u = document.createElement("span");
      u.className = "mnemonic";
      u.textContent = chars[mnemonic.at];
      b.append(chars.slice(0, mnemonic.at).join(""), u, chars.slice(mnemonic.at + 1).join(""));
      b.setAttribute("aria-keyshortcuts", `Alt+${mnemonic.letter.toUpperCase()}`);
    } else {
      b.textContent = title;
    }
    b.dataset.menu = title;
    this.root.appendChild(b);
    if (!items) return;
    b.setAttribute("aria-haspopup", "menu");
    b.setAttribute("aria-expanded", "false");
    this.menus.set(title, { items, button: b });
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
      } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
        // Along the bar's titles, as along a toolbar's buttons.
        e.preventDefault();
        const titles = [...this.menus.values()];
        const at = titles.findIndex((m) => m.button === b);
        titles[(at + (e.key === "ArrowRight" ? 1 : -1) + titles.length) % titles.length].button.focus();
      }
    });
  }

  // The menu d titles away from the open one, round the bar.
  step(d) {
    const titles = [...this.menus.keys()];
    if (!titles.length) return;
    const at = titles.indexOf(this.openTitle);
    const title = titles[(at + d + titles.length) % titles.length];
    const m = this.menus.get(title);
    this.open(title, m.items, m.button);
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
    button.setAttribute("aria-expanded", "true");
    this.openTitle = title;
    opened(ul, {
      title,
      close: () => {
        ul.remove();
        button.classList.remove("open");
        button.setAttribute("aria-expanded", "false");
        if (this.openTitle === title) this.openTitle = null;
      },
      contains: (t) => ul.contains(t) || this.root.contains(t),
      bar: (d) => this.step(d),
    });
  }
}
