// The drawing page: connects to the session, renders each snapshot (at most once a frame), plays
// the sounds and opens the addresses the plug-in asked for, and routes the keyboard.

import { Connection } from "./net.js";
import { applyPatch } from "./patch.js";
import { Artboard, isTyping } from "./artboard.js";
import { Dialogs } from "./dialogs.js";
import { MenuBar, closeMenus } from "./menus.js";
import { ToolPalette } from "./tools.js";
import { EditLayer, answerRoomLine, editKeyLine } from "./edit.js";
import { LayersPalette } from "./layers.js";
import { TransformPalette } from "./transform.js";
import { MeasuresPalette } from "./measures.js";
import { ContourPalette } from "./contour.js";
import { paletteSession, placePalettes } from "./palette.js";
import { Files } from "./files.js";
import { Calibrate } from "./calibrate.js";
import { Survey } from "./survey.js";
import { realLengthText, frenchTrimmed, parseFrench } from "./units.js";
import { Tabs } from "./tabs.js";
import {
  setImageListener,
  clearFontCache,
  setFontPresets,
  fitCanvas,
  FONT_FAMILY,
  DIALOG_FONT_FAMILY,
} from "./draw.js";

const $ = (id) => document.getElementById(id);

// What tests and the latency benchmark look at.
const debug = {
  state: null,
  seq: 0,
  frames: 0,
  onFrame: null, // (state, seq) after a frame that drew a new snapshot
  sounds: [], // sound IDs played
  urls: [], // addresses opened
  errors: [], // server error messages
  replies: [], // the last replies that were refused
  position: "", // the pointer's position as the status bar shows it
};
window.tetrax = debug;

let state = null;
let seq = 0;
let drawnSeq = -1;
let changedMembers = new Set(["*"]); // members the snapshots since the last frame touched
let frameRequested = false; // a render waits for the next frame callback
let frameArmed = false; // a frame callback is requested
let renderedThisFrame = false; // a render ran since the last frame callback
let forceDialogs = false;

// --- Status line -------------------------------------------------------------------------------------

function status(text, info = false) {
  const s = $("status");
  s.textContent = text;
  s.classList.toggle("info", info);
  s.title = text;
}

// A modal dialog or an alert holds the session: the newest snapshot says so before it is drawn (the
// reply to a line it refused may come within the same frame).
function boxOpen() {
  return !!(state?.alert || state?.modal) || dialogs.hasModal();
}

// --- Sounds and addresses: what was added since the previous snapshot ----------------------------------

let audio = null;
const soundBuffers = new Map();
let soundsSeen = null;
let urlsSeen = null;

function unlockAudio() {
  if (!audio) {
    try {
      audio = new AudioContext();
    } catch {
      audio = null;
    }
  }
  if (audio?.state === "suspended") audio.resume();
}
window.addEventListener("pointerdown", unlockAudio, true);
window.addEventListener("keydown", unlockAudio, true);

async function playSound(id) {
  debug.sounds.push(id);
  if (!audio) return; // before the first gesture the page may not make a sound
  try {
    let buffer = soundBuffers.get(id);
    if (!buffer) {
      const data = await (await fetch(`/res/sound/${id}`)).arrayBuffer();
      buffer = await audio.decodeAudioData(data);
      soundBuffers.set(id, buffer);
    }
    const src = audio.createBufferSource();
    src.buffer = buffer;
    src.connect(audio.destination);
    src.start();
  } catch {
    // A sound that cannot be played is not worth bothering the user.
  }
}

function openUrl(url) {
  if (!/^https?:\/\//i.test(url)) return;
  debug.urls.push(url);
  // With noopener the new tab stays unknown to the page (open answers null either way).
  window.open(url, "_blank", "noopener,noreferrer");
}

function newEntries(list, seen) {
  const now = list ?? [];
  // A shorter list is another session's: start over.
  return seen === null || now.length < seen ? [] : now.slice(seen);
}

// --- Rendering ---------------------------------------------------------------------------------------

// At most one render a frame, but the first in a frame goes at once: waiting for the next frame
// callback to draw would put off what it shows by a whole frame (its pixels reach the screen with
// the frame after). Whatever asks again within the frame is drawn by the next frame callback.
function requestRender() {
  if (frameRequested) return;
  if (!renderedThisFrame) {
    renderedThisFrame = true;
    armFrame();
    render();
    return;
  }
  frameRequested = true;
  armFrame();
}

function armFrame() {
  if (frameArmed) return;
  frameArmed = true;
  requestAnimationFrame(onAnimationFrame);
}

function onAnimationFrame() {
  frameArmed = false;
  renderedThisFrame = false;
  if (!frameRequested) return;
  frameRequested = false;
  renderedThisFrame = true;
  armFrame();
  render();
}

// The canvases are drawn first and the other elements updated after: a canvas that draws text asks
// for the page's styles, and a DOM write before it would have them worked out in the middle of the
// frame, then again for the frame itself.
function render() {
  if (!state) return;
  const started = performance.now();
  const fresh = drawnSeq !== seq;
  // Members the patches left alone need nothing rebuilt.
  const all = drawnSeq === -1 || changedMembers.has("*");
  const touched = (...members) => fresh && (all || members.some((m) => changedMembers.has(m)));
  if (touched("fonts")) setFontPresets(state.fonts?.presets);
  if (fresh) artboard.setState(state);
  artboard.draw();
  editLayer.draw(state);
  calibrate.draw(state);
  if (touched("dialogs", "modal", "alert", "about") || forceDialogs) {
    dialogs.update(state);
    if (forceDialogs) dialogs.redrawAll();
    forceDialogs = false;
  }
  tabs.update();
  artboard.afterDraw();
  if (fresh) {
    if (touched("menus")) menubar.update(state.menus);
    if (touched("tools")) tools.update(state.tools);
    if (touched("document", "measures")) showPointer(); // the scale or the unit may have changed
    layersPalette.update(state);
    transformPalette.update(state);
    measuresPalette.update(state);
    contourPalette.update(state);
    placePalettes(state.edit?.palettePlaces);
    files.update(state);
  }
  if (fresh) {
    changedMembers = new Set();
    drawnSeq = seq;
    debug.drawnSeq = seq;
    debug.frames++;
    debug.renderMs = performance.now() - started;
    debug.onFrame?.(state, seq);
  }
}

function onSnapshot(whole, n, patch) {
  let s = whole;
  if (patch) {
    // The server sends a patch only after the snapshot this page holds: applied in place, it says
    // which members to rebuild and whether the artwork changed.
    if (!state) return;
    const touched = applyPatch(state, patch);
    for (const m of touched.members) changedMembers.add(m);
    if (touched.art) artboard.artChanged(touched.artSteps);
    state.seq = n;
    s = state;
  } else {
    changedMembers = new Set(["*"]);
    artboard.artChanged();
  }
  for (const id of newEntries(s.sounds, soundsSeen)) playSound(id);
  for (const url of newEntries(s.urls, urlsSeen)) openUrl(url);
  soundsSeen = (s.sounds ?? []).length;
  urlsSeen = (s.urls ?? []).length;
  debug.receivedAt = performance.now();
  state = s;
  seq = n;
  debug.state = s;
  debug.seq = n;
  requestRender();
}

// --- Wiring ------------------------------------------------------------------------------------------

const conn = new Connection({
  onSnapshot,
  onReply: (reply) => {
    tabs.answered(reply.id);
    if (!reply.ok) {
      debug.replies.push(reply);
      if (debug.replies.length > 50) debug.replies.shift();
      // A refused field shows its reason beside the field; the words of the input lines are for
      // scripts. What the page says of itself (its size, its view, a menu opened) and a second OK
      // on an alert already gone need no answer; a line sent while a dialog or an alert holds the
      // session is a click beside it, which flashes it.
      const line = reply.line ?? "";
      if (/^(item|survey) /.test(line)) return;
      if (/^(screen|view|menus|alert) /.test(line)) return;
      if (boxOpen() && !/^(key|dialog) modal\b|^key /.test(line)) {
        dialogs.flash();
        return;
      }
      status(reply.text || "refusé");
    } else if (reply.line && !/^(move|drag|view) /.test(reply.line)) {
      status("");
    }
  },
  onError: (message) => {
    debug.errors.push(message);
    status(message);
  },
  onTabs: (n) => tabs.setCount(n),
  onStatus: (s) => {
    // Cut off, the page knows of no other tab; a new connection is told again.
    if (s !== "open") tabs.setCount(1);
    const c = $("connection");
    c.classList.toggle("lost", s !== "open");
    c.textContent = s === "open" ? "" : s === "ended" ? "Session terminée" : "Connexion perdue, nouvel essai…";
    if (s === "open") {
      // A new connection starts from the session's state: nothing of before is replayed.
      soundsSeen = null;
      urlsSeen = null;
      drawnSeq = -1;
      postScreen();
    }
  },
});

// The pointer's position, at the drawing's scale, in the unit of « Mesures », as the host's measures
// read. It changes with every move, so it is drawn on a canvas of its own: a text of the page would
// have the browser lay out the page and hit-test the pointer again at each move. The page's text of it
// (for screen readers, out of sight) is written once the pointer rests.
const POSITION_SIZE = [190, 14];
const POSITION_REST_MS = 200;
const positionCanvas = $("position").appendChild(document.createElement("canvas"));
const positionText = $("position").appendChild(document.createElement("span")).appendChild(document.createTextNode(""));
let pointer = null; // [h, v] in document points
let positionShown = ""; // the text on the canvas
let positionLook = null; // the status bar's font and colour, read once
let positionRest = 0;

function showPointer(force = false) {
  if (!pointer) return;
  const text = `x : ${realLengthText(pointer[0], state)}   y : ${realLengthText(pointer[1], state)}`;
  if (text === positionShown && !force) return;
  positionShown = text;
  debug.position = text;
  if (!positionLook) {
    const cs = getComputedStyle(positionCanvas.parentElement);
    positionLook = { font: `${cs.fontSize} ${FONT_FAMILY}`, color: cs.color };
  }
  const [w, h] = POSITION_SIZE;
  const ctx = fitCanvas(positionCanvas, w, h);
  ctx.clearRect(0, 0, w, h);
  ctx.font = positionLook.font;
  ctx.fillStyle = positionLook.color;
  ctx.textBaseline = "middle";
  ctx.fillText(text, 0, h / 2);
  clearTimeout(positionRest);
  positionRest = setTimeout(() => {
    if (positionText.data !== positionShown) positionText.data = positionShown;
  }, POSITION_REST_MS);
}

const artboard = new Artboard({
  canvas: $("artboard"),
  overlay: $("overlay"),
  hscroll: $("hscroll"),
  vscroll: $("vscroll"),
  conn,
  onViewChange: (zoom) => {
    const field = $("zoom-field");
    if (document.activeElement !== field) field.value = `${frenchTrimmed(zoom * 100, 1)} %`;
    requestRender();
  },
  blocked: () => dialogs.hasModal(),
  onPointer: (h, v) => {
    pointer = [h, v];
    showPointer();
    editLayer.pointer(h, v);
  },
});

const editLayer = new EditLayer({ canvas: $("edit-layer"), info: $("info"), artboard });
const layersPalette = new LayersPalette($("layers"), { conn });
const transformPalette = new TransformPalette($("transform"), { conn });
const calibrate = new Calibrate({ stage: $("stage"), artboard, conn, status });
const measuresPalette = new MeasuresPalette($("measures"), { conn, getState: () => state });
const contourPalette = new ContourPalette($("contour"), { conn });
paletteSession(conn);

const dialogs = new Dialogs({ palettes: $("palettes"), modals: $("modals"), conn, requestRender });
const tools = new ToolPalette($("tools"), { conn });
const tabs = new Tabs({ count: $("tabs"), note: $("elsewhere"), conn, held: () => dialogs.hasModal() });

function quit() {
  conn.quit();
  const b = document.createElement("div");
  b.className = "banner";
  b.textContent = "Session terminée : les réglages sont enregistrés. Vous pouvez fermer cet onglet.";
  document.body.appendChild(b);
}

// A file command waits for the dialog or the alert that holds the session, as the menus do: the
// shortcut flashes it instead.
const files = new Files({
  conn,
  getState: () => state,
  quit,
  debug,
  blocked: () => {
    if (!boxOpen()) return false;
    dialogs.flash();
    return true;
  },
});
const survey = new Survey({ conn, getState: () => state, status: (t) => status(t, true), stage: $("stage"), artboard });
// « Exporter les mesures… » beside the PDF's export.
const fileMenu = files.entries();
fileMenu.splice(fileMenu.findIndex((e) => e.text === "Exporter en PDF…") + 1, 0, {
  text: "Exporter les mesures…",
  action: () => files.run(() => measuresPalette.exportCsv()),
});
const menubar = new MenuBar($("menubar"), { conn, fileMenu, pageCommands: { "Relevé…": () => survey.open() } });

// Zoom controls.
$("zoom-in").addEventListener("click", () => artboard.zoomStep(1));
$("zoom-out").addEventListener("click", () => artboard.zoomStep(-1));
$("zoom-field").addEventListener("keydown", (e) => {
  if (e.key !== "Enter") return;
  const v = parseFrench(e.target.value);
  if (Number.isFinite(v) && v > 0) artboard.setZoom(v / 100);
  e.target.blur();
  artboard.onViewChange(artboard.zoom);
});
$("zoom-field").addEventListener("blur", () => artboard.onViewChange(artboard.zoom));

// Keyboard: modal dialogs and alerts take Return and Escape; otherwise Return asks the selected
// tool for its options.
window.addEventListener("keydown", (e) => {
  if (e.defaultPrevented) return;
  // The host's tools and « Édition »: letters choose tools, arrows nudge, Delete removes...
  if (
    !dialogs.hasModal() &&
    !isTyping(e.target) &&
    !((e.key === "Enter" || e.key === " ") && e.target instanceof HTMLButtonElement)
  ) {
    const line = editKeyLine(e, state);
    if (line !== null) {
      e.preventDefault();
      if (line) answerRoomLine(conn.send(line), line).then(requestRender);
      requestRender();
      return;
    }
  }
  if (e.key === "Enter" || e.key === "Escape") {
    if (dialogs.hasModal()) {
      if (isTyping(e.target) && e.key === "Enter") return;
      e.preventDefault();
      dialogs.key(e.key === "Enter" ? "return" : "escape");
      return;
    }
    const selected = state?.tools?.list?.find((t) => t.title === state.tools.selected);
    if (e.key === "Enter" && selected?.plugin && !isTyping(e.target) && !(e.target instanceof HTMLButtonElement)) {
      e.preventDefault();
      conn.send("key return");
    }
    // Escape abandons the selected tool's construction under way, if any.
    if (e.key === "Escape" && selected?.plugin && !isTyping(e.target)) {
      e.preventDefault();
      conn.send("key escape");
    }
  }
  // F9: « Affichage › Magnétisme », as the menu shows it.
  if (e.key === "F9" && !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey) {
    e.preventDefault();
    if (!dialogs.hasModal()) conn.send("key f9");
    return;
  }
  // Undo and redo. A field being typed in keeps the browser's undo of the typing; a panel field
  // whose value was committed lets go of the focus, so that it shows the state given back.
  const key = e.key.toLowerCase();
  if ((e.ctrlKey || e.metaKey) && !e.altKey && (key === "z" || key === "y")) {
    const t = e.target;
    const committedField = t instanceof HTMLInputElement && t.closest(".item") && t.dataset.edited !== "true";
    if (!isTyping(t) || committedField) {
      e.preventDefault();
      if (committedField) t.blur();
      if (!dialogs.hasModal()) conn.send(key === "y" || e.shiftKey ? "redo" : "undo");
      return;
    }
  }
  if (files.key(e)) return;
  // Under a dialog or an alert the view stays as the host has it (and the page keeps its size).
  if ((e.ctrlKey || e.metaKey) && ["+", "=", "-", "0", "1"].includes(e.key) && boxOpen()) {
    e.preventDefault();
    return;
  }
  if ((e.ctrlKey || e.metaKey) && (e.key === "+" || e.key === "=")) {
    e.preventDefault();
    artboard.zoomStep(1);
  }
  if ((e.ctrlKey || e.metaKey) && e.key === "-") {
    e.preventDefault();
    artboard.zoomStep(-1);
  }
  if ((e.ctrlKey || e.metaKey) && e.key === "0") {
    e.preventDefault();
    artboard.fit();
  }
  if ((e.ctrlKey || e.metaKey) && e.key === "1") {
    e.preventDefault();
    artboard.setZoom(1);
  }
});
// The host keeps its dialogs on its screen: the page's window is that screen.
function postScreen() {
  conn.sendCoalesced("screen", `screen ${Math.max(1, window.innerWidth)} ${Math.max(1, window.innerHeight)}`);
}
window.addEventListener("resize", () => {
  closeMenus();
  postScreen();
  forceDialogs = true;
  requestRender();
});

// A picture that arrives (a placed plan, an icon) is painted at once: the artwork is drawn again.
setImageListener(() => {
  forceDialogs = true;
  artboard.imageLoaded();
  requestRender();
});
Promise.all([
  document.fonts.load(`11px ${FONT_FAMILY}`),
  document.fonts.load(`bold 11px ${FONT_FAMILY}`),
  document.fonts.load(`10px ${DIALOG_FONT_FAMILY}`),
  document.fonts.load(`bold 10px ${DIALOG_FONT_FAMILY}`),
]).then(() => {
  clearFontCache();
  forceDialogs = true;
  artboard.dirty = true;
  showPointer(true);
  requestRender();
});

debug.conn = conn;
debug.artboard = artboard;
debug.dialogs = dialogs;
debug.layers = layersPalette;
debug.measures = measuresPalette;
debug.contour = contourPalette;
debug.files = files;
debug.calibrate = calibrate;
debug.survey = survey;
debug.tabs = tabs;
conn.connect();
