// Replays the host's display lists (dialog drawing procedures, annotations) on a canvas, and keeps
// the images and the font they need. One list format for both: see host/draw/display_list.h.

export const FONT_FAMILY = '"TetraxSans", sans-serif';
// The dialogs' face (style.css): condensed, so that the texts fit the items' rectangles.
export const DIALOG_FONT_FAMILY = '"TetraxDialog", "TetraxSans", sans-serif';

// Dialog colour codes (kADMBlackColor...).
export const ADM_COLORS = [
  "#000000", // 0 black
  "#ffffff", // 1 white
  "#3875d7", // 2 highlight
  "#ffffff", // 3 highlighted text
  "#f6f6f6", // 4 light
  "#e8e8e8", // 5 background
  "#808080", // 6 shadow
  "#a0a0a0", // 7 disabled
  "#dcdcdc", // 8 button up
  "#b4b4b4", // 9 button down
];
const BACKGROUND = ADM_COLORS[5];

// Dialog font codes → canvas fonts. Sizes in pixels, the same as the host's text metrics use
// (host/text/metrics.cpp, dialog_font) and as the items' font classes in style.css.
const ADM_FONTS = {
  0: "10px",
  1: "11px",
  2: "10px",
  3: "italic 11px",
  4: "italic 10px",
  5: "bold 11px",
  6: "bold 10px",
  13: "10px",
};
export function admFont(code) {
  if (code === 7) return "10px monospace";
  return `${ADM_FONTS[code] ?? "10px"} ${DIALOG_FONT_FAMILY}`;
}
// Annotator font presets, as the host measures them (the state's "fonts"): 0 is the labels' 11 px.
let fontPresets = [{ size: 11, bold: false }];
export function setFontPresets(presets) {
  if (Array.isArray(presets) && presets.length > 0) fontPresets = presets;
}
export function presetFont(code) {
  const p = fontPresets[code] ?? fontPresets[0];
  return `${p.bold ? "bold " : ""}${p.size}px ${FONT_FAMILY}`;
}

// --- Images -------------------------------------------------------------------------------------

// Each image is decoded once into a bitmap: a display list that is replayed at every move draws its
// icons from memory, not through the image element's decoding cache.
const images = new Map(); // url -> {img, bitmap}
let onImageLoad = () => {};
export function setImageListener(fn) {
  onImageLoad = fn;
}

// The image at url, ready to draw, or null while it loads (the listener hears when it is ready).
export function image(url) {
  let entry = images.get(url);
  if (!entry) {
    const img = new Image();
    entry = { img, bitmap: null };
    img.onload = () => {
      createImageBitmap(img)
        .then(
          (bitmap) => {
            entry.bitmap = bitmap;
          },
          () => {},
        )
        .finally(() => onImageLoad(url));
    };
    img.src = url;
    images.set(url, entry);
  }
  if (entry.bitmap) return entry.bitmap;
  return entry.img.complete && entry.img.naturalWidth > 0 ? entry.img : null;
}

// --- Canvas set-up ---------------------------------------------------------------------------------

// Sizes a canvas for the device's pixel ratio; returns its context scaled to CSS pixels.
export function fitCanvas(canvas, width, height) {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(width * ratio));
  const h = Math.max(1, Math.round(height * ratio));
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
  }
  const ctx = canvas.getContext("2d");
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  return ctx;
}

// --- Text ---------------------------------------------------------------------------------------

// Both caches go by the font that the replay set last (reading ctx.font back costs a serialisation).
const metricsCache = new Map();
function fontMetrics(ctx, font) {
  let m = metricsCache.get(font);
  if (!m) {
    const t = ctx.measureText("Hg");
    m = {
      ascent: t.fontBoundingBoxAscent ?? t.actualBoundingBoxAscent,
      descent: t.fontBoundingBoxDescent ?? t.actualBoundingBoxDescent,
    };
    if (document.fonts.check(font)) metricsCache.set(font, m);
  }
  return m;
}
export function clearFontCache() {
  metricsCache.clear();
  widthCache.clear();
}

// Widths of the texts drawn lately, by font: labels come back to the same lengths as the pointer
// goes to and fro. Forgotten as a whole when it grows large.
const widthCache = new Map();
function textWidth(ctx, font, text) {
  const key = `${font}\u0000${text}`;
  let w = widthCache.get(key);
  if (w === undefined) {
    if (widthCache.size > 4000) widthCache.clear();
    w = ctx.measureText(text).width;
    widthCache.set(key, w);
  }
  return w;
}

function textInRect(ctx, font, text, [l, t, r, b], h = 1, v = 1) {
  const { ascent, descent } = fontMetrics(ctx, font);
  const width = textWidth(ctx, font, text);
  const x = h === 0 ? l : h === 2 ? r - width : l + (r - l - width) / 2;
  const y = v === 0 ? t + ascent : v === 2 ? b - descent : t + (b - t - (ascent + descent)) / 2 + ascent;
  // A text that fits its rectangle needs no clip (the labels' boxes are made to fit their texts).
  if (width <= r - l && ascent + descent <= b - t) {
    ctx.fillText(text, x, y);
    return;
  }
  ctx.save();
  ctx.beginPath();
  ctx.rect(l, t, r - l, b - t);
  ctx.clip();
  ctx.fillText(text, x, y);
  ctx.restore();
}

// --- Replay ---------------------------------------------------------------------------------------

function rgb16([r, g, b]) {
  return `rgb(${r >> 8}, ${g >> 8}, ${b >> 8})`;
}

// Draws `list` on ctx. `map` turns the list's points into canvas points (identity for dialogs);
// sizes (text, rect extents) are kept as they are, so a label moves with the artwork.
export function replay(ctx, list, { map = null, iconUrl = (id) => `/res/icon/${id}`, defaultFont = admFont(0) } = {}) {
  if (!list || list.length === 0) return;
  const P = map ?? ((x, y) => [x, y]);
  const R = ([l, t, r, b]) => {
    if (!map) return [l, t, r, b];
    const [x, y] = P((l + r) / 2, (t + b) / 2);
    const hw = (r - l) / 2,
      hh = (b - t) / 2;
    return [x - hw, y - hh, x + hw, y + hh];
  };
  ctx.save();
  let color = "#000000";
  let lineWidth = 1;
  let font = defaultFont;
  ctx.font = font;
  ctx.fillStyle = ctx.strokeStyle = color;
  for (const c of list) {
    switch (c.op) {
      case "color":
        color = rgb16(c.rgb);
        ctx.fillStyle = ctx.strokeStyle = color;
        break;
      case "admColor":
        color = ADM_COLORS[c.code] ?? "#000000";
        ctx.fillStyle = ctx.strokeStyle = color;
        break;
      case "font":
        ctx.font = font = admFont(c.code);
        break;
      case "fontPreset":
        ctx.font = font = presetFont(c.code);
        break;
      case "lineWidth":
        lineWidth = Math.max(0.5, c.width || 1);
        break;
      case "line": {
        const [x0, y0] = P(...c.from),
          [x1, y1] = P(...c.to);
        // Pixel-centred, as a one-pixel pen draws below and right of its point.
        const o = lineWidth % 2 === 1 ? 0.5 : 0;
        ctx.lineWidth = lineWidth;
        ctx.beginPath();
        ctx.moveTo(x0 + o, y0 + o);
        ctx.lineTo(x1 + o, y1 + o);
        ctx.stroke();
        break;
      }
      case "rect":
      case "frameRect": {
        const [l, t, r, b] = R(c.rect);
        ctx.lineWidth = 1;
        ctx.strokeRect(l + 0.5, t + 0.5, r - l - 1, b - t - 1);
        break;
      }
      case "fillRect": {
        const [l, t, r, b] = R(c.rect);
        ctx.fillRect(l, t, r - l, b - t);
        break;
      }
      case "erase": {
        const [l, t, r, b] = R(c.rect);
        ctx.fillStyle = BACKGROUND;
        ctx.fillRect(l, t, r - l, b - t);
        ctx.fillStyle = color;
        break;
      }
      case "textInRect":
        textInRect(ctx, font, c.text ?? "", R(c.rect), c.h ?? 1, c.v ?? 1);
        break;
      case "textAt": {
        const [x, y] = P(...c.at);
        ctx.fillText(c.text ?? "", x, y);
        break;
      }
      case "icon": {
        const img = image(iconUrl(c.id));
        if (img) {
          const [x, y] = P(...c.at);
          ctx.drawImage(img, x, y);
        }
        break;
      }
    }
  }
  ctx.restore();
}
