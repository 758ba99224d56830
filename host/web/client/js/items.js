// Dialog items: one small widget per item type, placed at the item's rectangle, kept in step with
// the item model of each snapshot; user actions become `item DIALOG ID …` input lines.

import { changeKey, sameKey } from "./patch.js";
import { fitCanvas, replay } from "./draw.js";
import { num, word } from "./net.js";
import { modifiers } from "./artboard.js";
import { openPopupMenu } from "./menus.js";

const KINDS = {
  "ADM Spin Edit Type": "spin",
  "ADM Text Edit Type": "edit",
  "ADM Slider Type": "slider",
  "ADM Popup List Type": "popup",
  "ADM Text Push Button Type": "button",
  "ADM Picture Push Button Type": "pictureButton",
  "ADM Picture Radio Button Type": "pictureButton",
  "ADM Picture Check Box Button Type": "pictureButton",
  "ADM Picture Static Type": "picture",
  "ADM Text Static Type": "text",
  "ADM Text Static Multi Line Type": "multiline",
  "ADM Text Check Box Type": "check",
  "ADM Text Radio Button Type": "radio",
  "ADM Frame Type": "frame",
};

// The palette's own flyout menu is drawn in the title bar, not as an item.
export function isMenuItem(item) {
  return item.type === "ADM Popup Menu Type" || item.id === -5;
}

export function createItem(item, host) {
  const kind = KINDS[item.type] ?? "text";
  const make = FACTORIES[kind];
  const widget = make(item, host);
  widget.kind = kind;
  widget.type = item.type;
  widget.key = null;
  widget.el.classList.add("item");
  widget.el.dataset.id = String(item.id);
  widget.el.dataset.type = item.type;
  return widget;
}

// Applies what every item shares (place, tip, states, custom drawing), then the widget's own part.
export function updateItem(widget, item) {
  // Redrawn when the model is another object or a patch changed it.
  const key = changeKey(item);
  if (sameKey(key, widget.key)) return;
  widget.key = key;
  widget.item = item;
  const el = widget.el;
  const [t, l, b, r] = item.rect;
  const tip = item.tipEnabled !== false && item.tip ? item.tip : "";
  // What every item shows of its model, written only where it changed: a field whose text follows
  // the pointer has only its text written at each move.
  const shows = [
    l,
    t,
    r - l,
    b - t,
    tip,
    item.visible === false,
    item.enabled === false,
    !!item.customDraw,
    item.justify ?? 0,
  ];
  const was = widget.shows ?? [];
  if (shows[0] !== was[0]) el.style.left = `${l}px`;
  if (shows[1] !== was[1]) el.style.top = `${t}px`;
  if (shows[2] !== was[2]) el.style.width = `${Math.max(0, r - l)}px`;
  if (shows[3] !== was[3]) el.style.height = `${Math.max(0, b - t)}px`;
  if (shows[4] !== was[4]) {
    if (tip) el.title = tip;
    else el.removeAttribute("title");
  }
  if (shows[5] !== was[5]) el.classList.toggle("hidden", shows[5]);
  if (shows[6] !== was[6]) el.classList.toggle("disabled", shows[6]);
  if (shows[7] !== was[7]) el.classList.toggle("custom", shows[7]);
  if (shows[8] !== was[8]) {
    for (const j of [0, 1, 2]) el.classList.toggle(`just-${j}`, j === shows[8]);
  }
  widget.shows = shows;
  widget.update(item);
  if (item.customDraw) drawCustom(widget, item, r - l, b - t);
  else if (widget.canvas) {
    widget.canvas.remove();
    widget.canvas = null;
  }
}

// An item with its own drawing procedure shows what that procedure drew (nothing, for the
// invisible zones that still take clicks and show their tips).
function drawCustom(widget, item, w, h) {
  const list = item.display ?? [];
  if (list.length === 0) {
    if (widget.canvas) {
      widget.canvas.remove();
      widget.canvas = null;
    }
    return;
  }
  if (!widget.canvas) {
    widget.canvas = document.createElement("canvas");
    widget.el.appendChild(widget.canvas);
  }
  const ctx = fitCanvas(widget.canvas, w, h);
  ctx.clearRect(0, 0, w, h);
  replay(ctx, list);
}

function line(host, item, rest) {
  return `item ${word(host.dialogName())} ${item.id} ${rest}`;
}

function fontClass(el, item) {
  for (const c of [...el.classList]) if (c.startsWith("font-")) el.classList.remove(c);
  el.classList.add(`font-${item.font ?? 0}`);
}

// --- Text fields ---------------------------------------------------------------------------------

function spin(item, host, arrows = true) {
  const el = document.createElement("div");
  el.className = arrows ? "spin" : "spin noarrows";
  const input = document.createElement("input");
  input.type = "text";
  input.spellcheck = false;
  input.autocomplete = "off";
  const box = document.createElement("div");
  box.className = "arrows";
  const up = document.createElement("button");
  const down = document.createElement("button");
  up.type = down.type = "button";
  up.tabIndex = down.tabIndex = -1;
  up.textContent = "▲";
  down.textContent = "▼";
  box.append(up, down);
  el.append(input, box);

  const w = { el, input, focusEl: input, dirty: false, programmatic: false };
  const current = () => w.item;
  const commit = async (thenReturn = false) => {
    if (!w.dirty) {
      if (thenReturn) host.conn.send("key return");
      return;
    }
    w.dirty = false;
    delete input.dataset.edited;
    const text = input.value;
    const reply = await host.conn.send(line(host, current(), `set ${word(text)}`));
    if (!reply.ok) {
      // A refused text gives way to the field's last value at once, and the reason shows beside it.
      if (!w.dirty) {
        input.value = current().text ?? "";
        if (document.activeElement === input) input.select();
      }
      showFieldMessage(el, reply.text);
      return;
    }
    hideFieldMessage();
    if (!w.dirty && document.activeElement !== input) input.value = current().text ?? "";
    if (thenReturn) host.conn.send("key return");
  };
  const step = (n, e) => {
    if (current().enabled === false) return;
    w.dirty = false;
    host.conn.send(line(host, current(), `step ${n}${e.shiftKey ? " shift" : ""}`));
  };
  // "edited": typed in and not committed yet (Ctrl+Z then undoes the typing, not a step).
  input.addEventListener("input", () => {
    w.dirty = true;
    input.dataset.edited = "true";
    hideFieldMessage();
  });
  input.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      e.stopPropagation();
      commit(host.isModal());
    } else if (e.key === "Tab") {
      commit();
    } else if (e.key === "Escape" && w.dirty) {
      e.stopPropagation();
      w.dirty = false;
      delete input.dataset.edited;
      input.value = current().text ?? "";
      input.select();
    } else if (arrows && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
      e.preventDefault();
      step(e.key === "ArrowUp" ? 1 : -1, e);
    }
  });
  // Leaving the field commits what was typed; a refused text gives way to the model's value.
  input.addEventListener("blur", () => {
    if (w.dirty) commit();
    else input.value = current().text ?? "";
  });
  input.addEventListener("focus", () => {
    if (w.programmatic) return;
    host.focused?.(current().id);
    host.conn.send(line(host, current(), "focus"));
  });
  up.addEventListener("click", (e) => step(1, e));
  down.addEventListener("click", (e) => step(-1, e));

  w.update = (item) => {
    if (input.disabled !== (item.enabled === false)) input.disabled = item.enabled === false;
    const align = ["left", "center", "right"][item.justify ?? 0] ?? "left";
    if (input.style.textAlign !== align) input.style.textAlign = align;
    if (!(w.dirty && document.activeElement === input)) {
      if (input.value !== (item.text ?? "")) input.value = item.text ?? "";
      w.dirty = false;
    }
    fitText(input, item, arrows);
  };
  w.focus = (selectAll) => {
    w.programmatic = true;
    input.focus({ preventScroll: true });
    w.programmatic = false;
    if (selectAll) input.select();
  };
  return w;
}

// A value longer than its field (« 300,00 cm » in a field drawn for « 15,47 cm ») would lose its unit
// at the edge: the text is set a little smaller until it fits, down to 8 px, as a host narrows what
// it cannot scroll into view. Measured on a canvas, so that no layout is read while the mouse moves.
let measure = null;
const fitted = new Map(); // "text|width" → font size
function fitText(input, item, arrows) {
  const text = input.value;
  const room = Math.max(0, item.rect[3] - item.rect[1]) - 2 - 4 - (arrows ? 10 : 0);
  const key = `${text}|${room}`;
  let size = fitted.get(key);
  if (size === undefined) {
    measure ??= document.createElement("canvas").getContext("2d");
    measure.font = '10px "TetraxDialog", "TetraxSans", sans-serif';
    const width = measure.measureText(text).width;
    size = width > room && room > 0 ? Math.max(8, Math.floor((100 * room) / width) / 10) : 10;
    if (fitted.size > 4096) fitted.clear();
    fitted.set(key, size);
  }
  const css = size === 10 ? "" : `${size}px`;
  if (input.style.fontSize !== css) input.style.fontSize = css;
}

// One message at a time, beside the field whose text was refused; it goes with the next keystroke in
// a field, or after a while.
let fieldMessage = null;
let fieldMessageTimer = 0;

function showFieldMessage(field, text) {
  hideFieldMessage();
  const box = document.createElement("div");
  box.className = "field-message";
  box.setAttribute("role", "alert");
  box.textContent = text || "Valeur refusée";
  document.body.appendChild(box);
  const r = field.getBoundingClientRect();
  const b = box.getBoundingClientRect();
  // Right of the field when there is room, else left of it; never outside the window.
  let left = r.right + 6;
  if (left + b.width > window.innerWidth - 4) left = Math.max(4, r.left - 6 - b.width);
  const top = Math.max(4, Math.min(r.top + (r.height - b.height) / 2, window.innerHeight - b.height - 4));
  box.style.left = `${Math.round(left)}px`;
  box.style.top = `${Math.round(top)}px`;
  fieldMessage = box;
  fieldMessageTimer = setTimeout(hideFieldMessage, 4000);
}

function hideFieldMessage() {
  clearTimeout(fieldMessageTimer);
  fieldMessage?.remove();
  fieldMessage = null;
}

// --- Slider ------------------------------------------------------------------------------------------

function slider(item, host) {
  const el = document.createElement("div");
  el.className = "slider";
  const track = document.createElement("div");
  track.className = "track";
  const thumb = document.createElement("div");
  thumb.className = "thumb";
  el.append(track, thumb);
  el.tabIndex = 0;
  el.setAttribute("role", "slider");
  const w = { el, focusEl: el, dragging: false, value: 0 };
  const range = () => {
    const min = w.item.min ?? 0;
    const max = w.item.max ?? min + 100;
    return [min, max > min ? max : min + 1];
  };
  const place = (value) => {
    const [min, max] = range();
    const f = Math.max(0, Math.min(1, (value - min) / (max - min)));
    // A share of the item's width (style.css): reading the width here would lay out the page.
    // Written only when it moved: the panel's items are updated at every move of a figure under way.
    if (f !== w.at) {
      w.at = f;
      thumb.style.setProperty("--at", String(f));
    }
  };
  const valueAt = (clientX) => {
    const r = el.getBoundingClientRect();
    const [min, max] = range();
    const f = Math.max(0, Math.min(1, (clientX - r.left) / Math.max(1, r.width)));
    const p = w.item.precision ?? 0;
    const k = 10 ** Math.max(0, Math.min(4, p));
    return Math.round((min + f * (max - min)) * k) / k;
  };
  const kind = () => `slide:${host.dialogName()}:${w.item.id}`;
  el.addEventListener("pointerdown", (e) => {
    if (e.button !== 0 || w.item.enabled === false) return;
    el.setPointerCapture(e.pointerId);
    w.dragging = true;
    w.value = valueAt(e.clientX);
    place(w.value);
    host.conn.sendCoalesced(kind(), line(host, w.item, `slide ${num(w.value, 4)}`));
  });
  el.addEventListener("pointermove", (e) => {
    if (!w.dragging) return;
    const v = valueAt(e.clientX);
    if (v === w.value) return;
    w.value = v;
    place(v);
    host.conn.sendCoalesced(kind(), line(host, w.item, `slide ${num(v, 4)}`));
  });
  const end = () => {
    if (!w.dragging) return;
    w.dragging = false;
    host.conn.send(line(host, w.item, `slide ${num(w.value, 4)} final`));
  };
  el.addEventListener("pointerup", end);
  el.addEventListener("pointercancel", end);
  // The arrows step the value by 1, by 10 with Shift; Home and End go to the ends.
  el.addEventListener("keydown", (e) => {
    if (w.item.enabled === false || w.dragging) return;
    const [min, max] = range();
    const step = e.shiftKey ? 10 : 1;
    const now = w.keyValue ?? w.item.value ?? 0;
    let v;
    if (e.key === "ArrowRight" || e.key === "ArrowUp") v = now + step;
    else if (e.key === "ArrowLeft" || e.key === "ArrowDown") v = now - step;
    else if (e.key === "Home") v = min;
    else if (e.key === "End") v = max;
    else return;
    e.preventDefault();
    v = Math.max(min, Math.min(max, Math.round(v * 1e4) / 1e4));
    if (v === now) return;
    // Keys that come faster than the model build on the value last sent, until the model moves.
    w.keyValue = v;
    w.keyFrom = w.item.value;
    place(v);
    host.conn.send(line(host, w.item, `slide ${num(v, 4)} final`)).then((reply) => {
      if (!reply.ok && w.keyValue === v) w.keyValue = undefined;
    });
  });
  w.update = (item) => {
    if (w.keyValue !== undefined && item.value !== w.keyFrom) w.keyValue = undefined;
    if (!w.dragging && w.keyValue === undefined) place(item.value ?? 0);
    for (const [name, v] of [
      ["aria-valuenow", item.value],
      ["aria-valuemin", item.min],
      ["aria-valuemax", item.max],
    ]) {
      const text = String(v ?? 0);
      if (el.getAttribute(name) !== text) el.setAttribute(name, text);
    }
  };
  return w;
}

// --- Popup list --------------------------------------------------------------------------------------

function popup(item, host) {
  const el = document.createElement("div");
  el.className = "popup";
  el.tabIndex = 0;
  const label = document.createElement("span");
  el.append(label);
  const w = { el, focusEl: el };
  const open = () => {
    if (w.item.enabled === false) return;
    const r = el.getBoundingClientRect();
    openPopupMenu(
      w.item.entries ?? [],
      r.left,
      r.bottom,
      (pos) => {
        host.conn.send(line(host, w.item, `choose ${pos}`));
      },
      { anchor: el, minWidth: r.width },
    );
  };
  el.addEventListener("pointerdown", (e) => {
    if (e.button === 0) {
      e.preventDefault();
      open();
    }
  });
  el.addEventListener("keydown", (e) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      open();
    }
  });
  w.update = (item) => {
    const entries = item.entries ?? [];
    const chosen = entries.find((e) => e.selected) ?? entries.find((e) => e.checked);
    label.textContent = chosen ? chosen.text : (item.text ?? "");
  };
  return w;
}

// --- Buttons and pictures ---------------------------------------------------------------------------

function pressable(w, host, el) {
  el.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    w.pressed = true;
    w.paint?.();
  });
  const unpress = () => {
    if (w.pressed) {
      w.pressed = false;
      w.paint?.();
    }
  };
  el.addEventListener("pointerup", unpress);
  el.addEventListener("pointerleave", unpress);
  el.addEventListener("click", (e) => {
    if (w.item.enabled === false) return;
    host.conn.send(line(host, w.item, `click${modifiers(e)}`));
  });
}

function button(item, host) {
  const el = document.createElement("button");
  el.type = "button";
  el.className = "button";
  const w = { el, focusEl: el };
  pressable(w, host, el);
  w.paint = () => el.classList.toggle("pressed", !!(w.pressed || w.item.pressed));
  w.update = (item) => {
    el.textContent = item.text ?? "";
    el.disabled = item.enabled === false;
    fontClass(el, item);
    el.classList.toggle("default", host.isModal() && item.id === 1);
    w.paint();
  };
  return w;
}

function pictureButton(item, host) {
  const el = document.createElement("div");
  el.className = "picture clickable";
  el.setAttribute("role", "button");
  const w = { el };
  pressable(w, host, el);
  w.paint = () => {
    const it = w.item;
    const id = (w.pressed || it.pressed) && it.pressedPicture ? it.pressedPicture : it.picture;
    const bg = id && !it.customDraw ? `url(/res/picture/${id})` : "none";
    if (el.style.backgroundImage !== bg) el.style.backgroundImage = bg;
  };
  w.update = (item) => {
    el.classList.toggle("selected", !!item.boolean && !item.customDraw && item.type.includes("Radio"));
    w.paint();
  };
  return w;
}

function picture(item, host) {
  const el = document.createElement("div");
  el.className = "picture clickable";
  const w = { el };
  el.addEventListener("click", (e) => {
    if (w.item.enabled === false) return;
    host.conn.send(line(host, w.item, `click${modifiers(e)}`));
  });
  w.update = (item) => {
    const bg = item.picture && !item.customDraw ? `url(/res/picture/${item.picture})` : "none";
    if (el.style.backgroundImage !== bg) el.style.backgroundImage = bg;
  };
  return w;
}

// --- Texts, check boxes, frames ---------------------------------------------------------------------

function text(item, host, multiline = false) {
  const el = document.createElement("div");
  el.className = multiline ? "text multiline" : "text";
  const w = { el };
  w.update = (item) => {
    fontClass(el, item);
    const t = (item.text ?? "").replace(/\r\n?/g, "\n");
    if (el.textContent !== t) el.textContent = t;
  };
  return w;
}

function check(item, host, radio = false) {
  const el = document.createElement("label");
  el.className = "check";
  const box = document.createElement("input");
  box.type = radio ? "radio" : "checkbox";
  const span = document.createElement("span");
  el.append(box, span);
  const w = { el, focusEl: box };
  el.addEventListener("click", (e) => {
    e.preventDefault(); // the model decides; the next snapshot shows it
    if (w.item.enabled === false) return;
    host.conn.send(line(host, w.item, `click${modifiers(e)}`));
  });
  w.update = (item) => {
    box.checked = !!item.boolean;
    box.disabled = item.enabled === false;
    span.textContent = item.text ?? "";
    fontClass(el, item);
  };
  return w;
}

function frame() {
  const el = document.createElement("div");
  el.className = "frame";
  return { el, update() {} };
}

const FACTORIES = {
  spin: (i, h) => spin(i, h, true),
  edit: (i, h) => spin(i, h, false),
  slider,
  popup,
  button,
  pictureButton,
  picture,
  text: (i, h) => text(i, h, false),
  multiline: (i, h) => text(i, h, true),
  check: (i, h) => check(i, h, false),
  radio: (i, h) => check(i, h, true),
  frame,
};
