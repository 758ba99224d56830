// The tool palette: the host's tools and the plug-ins' ones, grouped as the host placed them
// (group, then toolset), with their icons and tips. Click selects, double-click asks for options.
// From the keyboard the palette is one stop of Tab, on the selected tool: the arrows move among the
// tools as they are laid out, Return chooses (Space stays the hand that scrolls the artboard).

import { changeKey, sameKey } from "./patch.js";
import { word } from "./net.js";

// Built-in host tools have no plug-in icon: a small drawing of our own.
const HOST_GLYPHS = [
  [/directe|direct select/i, '<path d="M7 3v16l4-4 3 6 2-1-3-6h6z" fill="#fff" stroke="#222" stroke-width="1.2"/>'],
  [/s[ée]lection|selection/i, '<path d="M7 3v16l4-4 3 6 2-1-3-6h6z" fill="#222"/>'],
  [/mesure|measure/i, '<path d="M3 15l12-12 6 6-12 12z M6 12l2 2 M9 9l3 3 M12 6l2 2" fill="none" stroke="#222" stroke-width="1.3"/>'],
  [/plume|pen/i, '<path d="M12 3l5 9-3 7h-4l-3-7z" fill="none" stroke="#222" stroke-width="1.5"/><circle cx="12" cy="12" r="1.5" fill="#222"/>'],
  [/pipette|eyedropper/i, '<path d="M16 4l4 4-3 3-1-1-7 7H6v-3l7-7-1-1z" fill="none" stroke="#222" stroke-width="1.5"/>'],
  [/rectangle/i, '<rect x="5" y="7" width="14" height="10" fill="none" stroke="#222" stroke-width="1.5"/>'],
  [/main|hand/i, '<path d="M8 20v-8l-2-3 1-1 3 3V5h2v6-7h2v7-6h2v7-5h2v9l-2 5z" fill="none" stroke="#222" stroke-width="1.2"/>'],
  [/zoom|loupe/i, '<circle cx="10" cy="10" r="5" fill="none" stroke="#222" stroke-width="1.8"/><path d="M14 14l5 5" stroke="#222" stroke-width="2"/>'],
];

function glyph(tool) {
  for (const [re, svg] of HOST_GLYPHS) {
    if (re.test(tool.title) || re.test(tool.name ?? "")) {
      return `<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">${svg}</svg>`;
    }
  }
  return null;
}

export class ToolPalette {
  constructor(root, { conn }) {
    this.root = root;
    this.conn = conn;
    this.key = null;
    this.selected = null;
    root.addEventListener("keydown", (e) => this.onKey(e));
  }

  buttons() {
    return [...this.root.querySelectorAll("button.tool")];
  }

  // The arrows go to the nearest tool that way (the palette is a grid of two columns, in groups).
  onKey(e) {
    const d = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[e.key];
    const from = e.target.closest?.("button.tool");
    if (!from || e.ctrlKey || e.metaKey || e.altKey) return;
    const all = this.buttons();
    let to = null;
    if (e.key === "Home") to = all[0];
    else if (e.key === "End") to = all.at(-1);
    else if (d) {
      const centre = (b) => {
        const r = b.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      };
      const [x0, y0] = centre(from);
      let best = Infinity;
      for (const b of all) {
        const [x, y] = centre(b);
        const along = (x - x0) * d[0] + (y - y0) * d[1];
        if (b === from || along < 1) continue;
        // Straight on first: a tool beside the way counts as if three times further.
        const cost = along + 3 * Math.abs((x - x0) * d[1] + (y - y0) * d[0]);
        if (cost < best) [best, to] = [cost, b];
      }
    } else return;
    e.preventDefault();
    e.stopPropagation();
    if (to) this.focusTool(to);
  }

  focusTool(b) {
    for (const other of this.buttons()) other.tabIndex = other === b ? 0 : -1;
    b.focus();
  }

  update(tools) {
    const list = tools?.list ?? [];
    this.selected = tools?.selected ?? null;
    const key = changeKey(tools ?? null);
    if (sameKey(key, this.key)) return;
    this.key = key;
    // The keyboard stays on the tool it was on when the palette is drawn again.
    const focused = this.root.contains(document.activeElement) ? document.activeElement.dataset.title : null;
    this.root.replaceChildren();
    // Groups in order of first appearance; toolsets stay together inside their group.
    const groups = new Map();
    for (const t of list) {
      if (!groups.has(t.group)) groups.set(t.group, new Map());
      const sets = groups.get(t.group);
      if (!sets.has(t.toolset)) sets.set(t.toolset, []);
      sets.get(t.toolset).push(t);
    }
    for (const sets of groups.values()) {
      const g = document.createElement("div");
      g.className = "group";
      for (const set of sets.values()) for (const t of set) g.appendChild(this.button(t));
      this.root.appendChild(g);
    }
    const all = this.buttons();
    const stop = all.find((b) => b.dataset.title === this.selected) ?? all[0];
    for (const b of all) b.tabIndex = b === stop ? 0 : -1;
    const again = focused !== null && all.find((b) => b.dataset.title === focused);
    if (again) this.focusTool(again);
  }

  button(t) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "tool";
    b.dataset.title = t.title;
    b.title = t.tooltip || t.title;
    b.setAttribute("aria-label", t.tooltip || t.title);
    if (t.title === this.selected) b.classList.add("selected");
    if (t.icon && t.plugin) {
      const img = document.createElement("img");
      img.src = `/res/icon/${t.icon}`;
      img.alt = "";
      b.appendChild(img);
    } else {
      const svg = glyph(t);
      if (svg) b.innerHTML = svg;
      else {
        const s = document.createElement("span");
        s.className = "glyph";
        s.textContent = (t.title.replace(/^(Host|Outil)\s+/i, "").slice(0, 2) || "?");
        b.appendChild(s);
      }
    }
    b.addEventListener("click", () => {
      if (this.selected === t.title) return;
      // Taken as selected at once, so the second click of a double-click does not select again.
      this.selected = t.title;
      this.conn.send(`tool ${word(t.title)}`);
    });
    b.addEventListener("dblclick", () => {
      this.conn.send("tool-options");
    });
    return b;
  }
}
