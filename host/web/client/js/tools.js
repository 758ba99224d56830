// The tool palette: the host's tools and the plug-ins' ones, grouped as the host placed them
// (group, then toolset), with their icons and tips. Click selects, double-click asks for options.
// From the keyboard the palette is one stop of Tab, on the selected tool: the arrows move among the
// tools as they are laid out, Return chooses (Space stays the hand that scrolls the artboard).

import { changeKey, sameKey } from "./patch.js";
import { word } from "./net.js";

// A host tool has no plug-in icon: its row in the tools' state gives a small drawing of our own.
function glyph(tool) {
  return tool.glyph ? `<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">${tool.glyph}</svg>` : null;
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
        s.textContent = t.title.replace(/^(Host|Outil)\s+/i, "").slice(0, 2) || "?";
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
