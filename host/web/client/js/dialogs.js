// Palettes, modal dialogs and alerts, drawn from the snapshot's dialog models: a frame with its
// title bar (and, for palettes, the flyout menu and close box), the dialog's display list, then
// its items at their rectangles. Modal dialogs and alerts dim and block the rest of the page.

import { changeKey, sameKey } from "./patch.js";
import { fitCanvas, replay } from "./draw.js";
import { word } from "./net.js";
import { createItem, updateItem, isMenuItem } from "./items.js";
import { openPopupMenu, closeMenus } from "./menus.js";

const MENUBAR_H = 24;
const PALETTE_TITLE_H = 16;
const MODAL_TITLE_H = 20;

class DialogView {
  constructor(d, owner) {
    this.owner = owner;
    this.conn = owner.conn;
    this.key = owner.keyOf(d);
    this.model = d;
    this.widgets = new Map();
    this.displayKey = null;
    this.focusSig = "";
    this.refocus = true;
    this.drag = null;
    this.localPos = null;

    const el = document.createElement("div");
    el.className = d.modal ? "dialog modal" : "dialog palette";
    el.dataset.name = d.name;
    el.setAttribute("role", d.modal ? "dialog" : "region");
    el.setAttribute("aria-label", d.title || d.name);
    const bar = document.createElement("div");
    bar.className = "titlebar";
    const title = document.createElement("span");
    title.className = "title";
    bar.appendChild(title);
    if (!d.modal) {
      const close = document.createElement("button");
      close.type = "button";
      close.className = "close";
      close.title = "Fermer";
      close.textContent = "×";
      close.addEventListener("click", () => this.conn.send(`dialog ${word(d.name)} close`));
      bar.prepend(close);
      const menu = document.createElement("button");
      menu.type = "button";
      menu.className = "flyout";
      menu.title = "Menu de la palette";
      menu.textContent = "☰";
      menu.addEventListener("pointerdown", (e) => {
        e.stopPropagation();
        const entries = this.model.menu?.entries ?? [];
        if (!entries.length) return;
        const r = menu.getBoundingClientRect();
        openPopupMenu(entries, r.left, r.bottom, (pos) => this.conn.send(`menu ${word(this.model.name)} ${pos}`), {
          anchor: menu,
        });
      });
      bar.appendChild(menu);
      this.menuButton = menu;
    }
    const content = document.createElement("div");
    content.className = "content";
    const canvas = document.createElement("canvas");
    canvas.className = "backdrop-canvas";
    content.appendChild(canvas);
    el.append(bar, content);
    this.el = el;
    this.bar = bar;
    this.titleEl = title;
    this.content = content;
    this.canvas = canvas;
    this.bindDrag();

    // What items need of their dialog.
    this.host = {
      conn: {
        send: (line) => this.conn.send(line),
        sendCoalesced: (kind, line) => this.conn.sendCoalesced(kind, line),
      },
      dialogName: () => (this.isAddressedAsModal() ? "modal" : this.model.name),
      isModal: () => !!this.model.modal,
      // The user put the keyboard on this item (the host is told): its echo is no move of the plug-in's.
      focused: (id) => {
        this.userFocus = id;
      },
    };
    // A click may move the keyboard focus (label zones focus their field): look again after it.
    const send = this.host.conn.send;
    this.host.conn.send = (line) =>
      send(line).then((reply) => {
        if (/ (click|press|release)( |$)/.test(line)) {
          this.refocus = true;
          owner.requestRender();
        }
        return reply;
      });
  }

  // Input lines name the innermost modal dialog "modal".
  isAddressedAsModal() {
    return this.model.modal && this.owner.topModal() === this;
  }

  bindDrag() {
    this.bar.addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || e.target.closest("button")) return;
      e.preventDefault();
      this.bar.setPointerCapture(e.pointerId);
      const r = this.el.getBoundingClientRect();
      this.drag = { dx: e.clientX - r.left, dy: e.clientY - r.top };
    });
    this.bar.addEventListener("pointermove", (e) => {
      if (!this.drag) return;
      // The place sent to the host is the one shown: wholly inside the window.
      this.localPos = this.onScreen(Math.round(e.clientX - this.drag.dx), Math.round(e.clientY - this.drag.dy));
      this.place();
    });
    const end = () => {
      if (!this.drag) return;
      this.drag = null;
      if (!this.localPos) return;
      const { left, top } = this.localPos;
      const who = this.isAddressedAsModal() ? "modal" : word(this.model.name);
      this.conn.send(`dialog ${who} move ${top} ${left}`).then(() => {
        this.localPos = null;
        this.owner.requestRender();
      });
    };
    this.bar.addEventListener("pointerup", end);
    this.bar.addEventListener("pointercancel", end);
  }

  titleHeight() {
    return this.model.modal ? MODAL_TITLE_H : PALETTE_TITLE_H;
  }

  size() {
    const d = this.model;
    const [t, l, b, r] = d.bounds ?? [0, 0, 0, 0];
    const w = r - l > 0 ? r - l : (d.size?.[0] ?? 200);
    const h = b - t > 0 ? b - t : (d.size?.[1] ?? 100);
    return [w, h];
  }

  // The nearest place at which the whole dialog, title bar included, lies in the window below the
  // menu bar (its top-left corner when it is larger than the window).
  onScreen(left, top) {
    const [w, h] = this.size();
    const th = this.titleHeight();
    return {
      left: Math.max(0, Math.min(left, window.innerWidth - w - 2)),
      top: Math.max(MENUBAR_H + th, Math.min(top, window.innerHeight - h - 2)),
    };
  }

  // At the model's bounds (screen coordinates are the page's), kept inside the window.
  place() {
    const d = this.model;
    const [w, h] = this.size();
    let left, top;
    if (this.localPos) ({ left, top } = this.localPos);
    else {
      [top, left] = d.bounds ?? [0, 0];
      if (d.modal && top === 0 && left === 0) {
        left = (window.innerWidth - w) >> 1;
        top = (window.innerHeight - h) / 3;
      }
    }
    ({ left, top } = this.onScreen(left, top));
    const sig = `${left}|${top}|${w}|${h}`;
    if (sig === this.placeSig) return;
    this.placeSig = sig;
    this.el.style.left = `${left}px`;
    this.el.style.top = `${top}px`;
    this.el.style.width = `${w}px`;
    this.el.style.height = `${h}px`;
    this.content.style.width = `${w}px`;
    this.content.style.height = `${h}px`;
  }

  // The dialog's display list, drawn before any element of the page is written (see main.js).
  updateDisplay(d) {
    this.model = d;
    this.drawDisplay(false);
  }

  update(d) {
    this.model = d;
    const title = d.title ?? d.name;
    if (this.titleEl.textContent !== title) this.titleEl.textContent = title;
    const display = d.visible === false ? "none" : "";
    if (this.el.style.display !== display) this.el.style.display = display;
    this.place();
    this.updateItems(d.items ?? []);
    this.applyFocus(d);
  }

  drawDisplay(force) {
    const [w, h] = this.size();
    const list = this.model.display ?? [];
    const key = [...changeKey(list), w, h];
    if (!force && this.displayKey && key.every((k, i) => k === this.displayKey[i])) return;
    this.displayKey = key;
    const ctx = fitCanvas(this.canvas, w, h);
    ctx.clearRect(0, 0, w, h);
    replay(ctx, list);
  }

  // Widgets are keyed by ID, type and rank: a dialog may give one ID to two items (the About box
  // has a text and a button numbered 1).
  updateItems(items) {
    const seen = new Set();
    const ranks = new Map();
    let previous = null;
    for (const item of items) {
      if (isMenuItem(item)) continue;
      const base = `${item.id}:${item.type}`;
      const rank = ranks.get(base) ?? 0;
      ranks.set(base, rank + 1);
      const key = `${base}:${rank}`;
      seen.add(key);
      let w = this.widgets.get(key);
      if (!w) {
        w = createItem(item, this.host);
        this.widgets.set(key, w);
      }
      // Later items lie above earlier ones, as the host stacks them.
      const after = previous ? previous.el : this.canvas;
      if (w.el.parentNode !== this.content || w.el.previousSibling !== after) {
        this.content.insertBefore(w.el, after.nextSibling);
      }
      updateItem(w, item);
      previous = w;
    }
    for (const [key, w] of this.widgets) {
      if (!seen.has(key)) {
        w.el.remove();
        this.widgets.delete(key);
      }
    }
  }

  widget(id) {
    for (const w of this.widgets.values()) if (w.item?.id === id && w.focus) return w;
    return null;
  }

  // The widgets the keyboard reaches, in the order of the layout: top to bottom, then left to right.
  tabOrder() {
    const list = [];
    for (const w of this.widgets.values()) {
      const it = w.item;
      if (!w.focusEl || !it || it.visible === false || it.enabled === false) continue;
      if (w.el.offsetParent === null) continue; // not shown (hidden class, or outside the dialog's part)
      list.push(w);
    }
    const width = this.size()[0];
    const shown = list.filter((w) => w.item.rect[1] < width);
    shown.sort((a, b) => a.item.rect[0] - b.item.rect[0] || a.item.rect[1] - b.item.rect[1]);
    return shown;
  }

  // Keyboard focus to a widget as a user's Tab gives it: a field's text is selected.
  focusWidget(w) {
    if (w.focus) w.focus(true);
    else w.focusEl.focus({ preventScroll: true });
  }

  // The keyboard focus and select-all the model asks for: applied when they change, and after
  // a click that may have asked for them again.
  applyFocus(d) {
    if (d.visible === false) return;
    if (this.owner.blocked(this)) return;
    const sig = `${d.focus ?? ""}|${d.selectAll ? 1 : 0}`;
    if (sig === this.focusSig && !this.refocus) return;
    const id = d.focus ?? null;
    const moved = (id !== (this.focusId ?? null) && id !== this.userFocus) || this.refocus;
    this.userFocus = undefined;
    this.focusSig = sig;
    this.focusId = d.focus ?? null;
    this.refocus = false;
    if (d.focus === null || d.focus === undefined) return;
    const w = this.widget(d.focus);
    // A widget of this dialog that the user gave the keyboard to (a slider, a button) keeps it
    // unless the plug-in moved its focus.
    const active = document.activeElement;
    if (!moved && this.el.contains(active) && !(w && w.el.contains(active))) return;
    if (w?.focus && w.item?.visible !== false && w.item?.enabled !== false) w.focus(!!d.selectAll);
  }

  remove() {
    this.el.remove();
  }
}

export class Dialogs {
  constructor({ palettes, modals, conn, requestRender }) {
    this.palettesRoot = palettes;
    this.modalsRoot = modals;
    this.conn = conn;
    this.requestRender = requestRender;
    this.views = new Map();
    this.state = null;
    this.alertEl = null;
    this.alertText = null;
    this.backdrop = document.createElement("div");
    this.backdrop.className = "backdrop";
    // A click beside a modal dialog or an alert draws the eye to it, as the platform does.
    this.backdrop.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      this.flash();
    });
    this.topShown = null;
    window.addEventListener("keydown", (e) => {
      if (e.key === "Tab") this.tab(e);
    });
  }

  flash() {
    const el = this.alertEl ?? this.topModal()?.el;
    if (!el) return;
    el.classList.remove("flash");
    void el.offsetWidth; // restarts the animation
    el.classList.add("flash");
  }

  // Tab and Shift-Tab go through the items in the order of their layout. A modal dialog or an alert
  // keeps the keyboard: the focus goes round inside it.
  tab(e) {
    if (e.defaultPrevented) return;
    const back = e.shiftKey;
    if (this.alertEl) {
      e.preventDefault();
      this.alertEl.querySelector("button")?.focus();
      return;
    }
    const top = this.topModal();
    const view = top ?? [...this.views.values()].find((v) => v.el.contains(document.activeElement));
    if (!view) return;
    const order = view.tabOrder();
    if (!order.length) {
      if (top) e.preventDefault();
      return;
    }
    const at = order.findIndex((w) => w.el.contains(document.activeElement));
    let next = at < 0 ? (back ? order.length - 1 : 0) : at + (back ? -1 : 1);
    if (next < 0 || next >= order.length) {
      if (!top) {
        // Out of a palette: back to the artboard.
        e.preventDefault();
        document.getElementById("artboard")?.focus({ preventScroll: true });
        return;
      }
      next = (next + order.length) % order.length;
    }
    e.preventDefault();
    view.focusWidget(order[next]);
  }

  // What lies under a modal dialog or an alert takes neither the keyboard nor the mouse.
  updateInert() {
    const top = this.topModal();
    const alert = !!this.state?.alert;
    const blocking = alert || top !== null;
    for (const id of ["menubar", "workspace", "statusbar", "palettes"]) {
      const el = document.getElementById(id);
      if (el && el.inert !== blocking) el.inert = blocking;
    }
    for (const v of this.views.values()) {
      if (!v.model.modal) continue;
      const inert = alert || v !== top;
      if (v.el.inert !== inert) v.el.inert = inert;
    }
    if (blocking) closeMenus();
    // A dialog that opens takes the keyboard: the item the plug-in focused, else its first one, its
    // text selected.
    if (top !== this.topShown) {
      this.topShown = top;
      if (top && !alert) {
        const order = top.tabOrder();
        const inside = order.find((w) => w.el.contains(document.activeElement));
        const w = inside ?? order[0];
        if (w) top.focusWidget(w);
      }
    }
  }

  keyOf(d) {
    return `${d.id}:${d.name}`;
  }

  // Is this dialog under a modal dialog or an alert?
  blocked(view) {
    if (this.state?.alert) return true;
    const top = this.topModal();
    return top !== null && top !== view;
  }

  topModal() {
    let top = null;
    for (const v of this.views.values()) if (v.model.modal && v.model.visible !== false) top = v;
    const named = this.state?.modal;
    if (named) {
      for (const v of this.views.values()) {
        if (v.model.modal && v.model.visible !== false && (v.model.title || v.model.name) === named) top = v;
      }
    }
    return top;
  }

  hasModal() {
    return !!this.state?.alert || this.topModal() !== null;
  }

  update(state) {
    this.state = state;
    const seen = new Set();
    const shown = [];
    for (const d of state.dialogs ?? []) {
      const key = this.keyOf(d);
      seen.add(key);
      let v = this.views.get(key);
      if (!v) {
        v = new DialogView(d, this);
        this.views.set(key, v);
        (d.modal ? this.modalsRoot : this.palettesRoot).appendChild(v.el);
      }
      v.updateDisplay(d);
      shown.push([v, d]);
    }
    for (const [v, d] of shown) v.update(d);
    for (const [key, v] of this.views) {
      if (!seen.has(key)) {
        v.remove();
        this.views.delete(key);
      }
    }
    this.updateBackdrop();
    this.updateAlert(state.alert ?? null);
    this.updateInert();
  }

  // One backdrop, just under the innermost modal dialog (or under the alert).
  updateBackdrop() {
    const top = this.topModal();
    if (this.state?.alert) {
      document.body.appendChild(this.backdrop);
      this.backdrop.style.zIndex = "45";
    } else if (top) {
      this.modalsRoot.insertBefore(this.backdrop, top.el);
      this.backdrop.style.zIndex = "";
    } else {
      this.backdrop.remove();
    }
    for (const v of this.views.values()) {
      if (v.model.modal) v.el.style.zIndex = v === top ? "42" : "39";
    }
  }

  updateAlert(text) {
    if (text === this.alertText) return;
    this.alertText = text;
    if (this.alertEl) {
      this.alertEl.remove();
      this.alertEl = null;
    }
    if (text === null) return;
    const box = document.createElement("div");
    box.className = "alert";
    box.setAttribute("role", "alertdialog");
    box.setAttribute("aria-modal", "true");
    const p = document.createElement("div");
    p.className = "text";
    p.textContent = text;
    const buttons = document.createElement("div");
    buttons.className = "buttons";
    const ok = document.createElement("button");
    ok.type = "button";
    ok.textContent = "OK";
    ok.addEventListener("click", () => this.dismissAlert());
    buttons.appendChild(ok);
    box.append(p, buttons);
    document.body.appendChild(box);
    this.alertEl = box;
    ok.focus({ preventScroll: true });
  }

  dismissAlert() {
    this.conn.send("alert ok");
  }

  // Return and Escape while a modal dialog or an alert is open.
  key(name) {
    if (this.state?.alert) {
      this.dismissAlert();
      return true;
    }
    if (this.topModal()) {
      this.conn.send(`key ${name}`);
      return true;
    }
    return false;
  }

  redrawAll() {
    for (const v of this.views.values()) {
      v.placeSig = "";
      v.drawDisplay(true);
      for (const w of v.widgets.values()) {
        w.key = null;
        if (w.item) updateItem(w, w.item);
      }
    }
  }
}
