// What the canvases paint, read back pixel by pixel: a figure's edge, the guide in the smart-guide
// colour, a label's light box with its text, and a panel field's text inside its rectangle.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

let s;
before(async () => {
  s = await h.session();
});
after(async () => {
  await s?.close();
});

// The colours of the view pixels x0..x1 × y0..y1 (CSS pixels of the view or of a dialog's content) as
// the page painted them: the artboard, the overlay that carries guides and labels (placed by its
// transform), or the backdrop of a dialog's display list.
function pixels(page, where, box) {
  return page.evaluate(
    ([where, box]) => {
      const canvas =
        where === "artboard"
          ? document.getElementById("artboard")
          : where === "overlay"
            ? document.getElementById("overlay")
            : document.querySelector(`.dialog[data-name="${where}"] canvas.backdrop-canvas`);
      const m = /translate\((-?[\d.]+)px, (-?[\d.]+)px\)/.exec(canvas.style.transform || "");
      const [tx, ty] = m ? [Number(m[1]), Number(m[2])] : [0, 0];
      const ratio = canvas.width / canvas.clientWidth;
      const out = [];
      const ctx = canvas.getContext("2d");
      for (let y = box[1]; y <= box[3]; ++y) {
        for (let x = box[0]; x <= box[2]; ++x) {
          const d = ctx.getImageData(Math.round((x - tx) * ratio), Math.round((y - ty) * ratio), 1, 1).data;
          out.push({ x, y, rgba: [d[0], d[1], d[2], d[3]] });
        }
      }
      return out;
    },
    [where, box],
  );
}

const around = ([x, y], r = 2) => [Math.round(x) - r, Math.round(y) - r, Math.round(x) + r, Math.round(y) + r];
const distance = (a, b) => Math.max(...[0, 1, 2].map((i) => Math.abs(a[i] - b[i])));
// The overlay is transparent: a line half a pixel off has its full colour at part opacity.
const closest = (ps, rgb) => Math.min(...ps.filter((p) => p.rgba[3] > 64).map((p) => distance(p.rgba, rgb)));
const dark = (p) => p.rgba[3] > 200 && p.rgba[0] + p.rgba[1] + p.rgba[2] < 3 * 110;

async function view(page, hv) {
  return page.evaluate(([x, y]) => window.tetrax.artboard.toView(x, y), hv);
}

test("the guide is painted in the smart-guide colour and the figure's edges in black", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  const corners = [
    [150, 300],
    [350, 300],
    [350, 450],
    [150, 450],
  ];
  for (const c of corners.slice(0, 3)) await h.clickAt(page, ...c);
  await h.moveTo(page, 150, 450);
  const st = await h.until(page, (st) =>
    st.document.layers.some(function walk(l) {
      return (l.art ?? l.children ?? []).some((a) =>
        a.kind === "group" ? walk(a) : a.guide && a.segments.some((g) => Math.hypot(g.p[0] - 150, g.p[1] - 450) < 1),
      );
    }),
  );
  await page.waitForFunction(() => !window.tetrax.artboard.dirty);

  // The guide from C towards the pointer, at a quarter of its way (clear of the labels).
  const guide = await pixels(page, "overlay", around(await view(page, [300, 450])));
  assert.ok(
    closest(guide, st.document.guideColor) <= 24,
    `guide pixels ${JSON.stringify(guide.map((p) => p.rgba))} near rgb(${st.document.guideColor})`,
  );

  await h.clickAt(page, ...corners[3]);
  await h.until(page, (st) => JSON.stringify(st.document.layers).includes('"closed":true,"guide":false'));
  await page.waitForFunction(() => !window.tetrax.artboard.dirty);
  const edge = await pixels(page, "artboard", around(await view(page, [250, 300]), 1));
  // A 1 pt edge that falls between two rows of pixels is two grey rows: what counts is the ink of a
  // column, a whole pixel's worth of black or close to it.
  const ink = (x) =>
    edge
      .filter((p) => p.x === x && p.rgba[3] > 200)
      .reduce((sum, p) => sum + (255 - (p.rgba[0] + p.rgba[1] + p.rgba[2]) / 3) / 255, 0);
  assert.ok(
    Math.max(...edge.map((p) => ink(p.x))) >= 0.8,
    `the edge AB is drawn: ${JSON.stringify(edge.map((p) => p.rgba))}`,
  );
  const inside = await pixels(page, "artboard", around(await view(page, [200, 400]), 1));
  assert.ok(
    inside.every((p) => distance(p.rgba, [255, 255, 255]) <= 2),
    "the figure is not filled",
  );
});

test("a label is a light box with its text in the smart-guide colour", async () => {
  const { page } = s;
  const st = await h.state(page);
  const ops = st.annotations;
  const at = ops.findIndex((c) => c.op === "textInRect");
  assert.ok(at > 0, "a label is drawn");
  const [l, t, r, b] = ops[at].rect;
  const box = ops
    .slice(0, at)
    .reverse()
    .find((c) => c.op === "fillRect" && String(c.rect) === String(ops[at].rect));
  assert.ok(box, "its box is filled first");
  // The box's corner is its fill; its middle row holds text of the guide colour.
  const corner = await pixels(page, "overlay", [l + 1, t + 1, l + 2, t + 2]);
  assert.ok(
    corner.every((p) => distance(p.rgba, [253, 253, 253]) <= 3),
    JSON.stringify(corner.map((p) => p.rgba)),
  );
  const row = await pixels(page, "overlay", [l, Math.round((t + b) / 2), r, Math.round((t + b) / 2)]);
  assert.ok(closest(row, st.document.guideColor) <= 40, `label text in rgb(${st.document.guideColor})`);
});

test("the panel's angle is written inside its box", async () => {
  const { page } = s;
  const st = await h.state(page);
  const text = (h.dialog(st).display ?? []).find((c) => c.op === "textInRect" && /°$/.test(c.text));
  assert.ok(text, "the panel draws its angle");
  const [l, t, r, b] = text.rect;
  const band = await pixels(page, "Tetrax", [l - 12, t, r + 12, b - 1]);
  const ink = band.filter(dark);
  assert.ok(ink.length > 4, `the text "${text.text}" is painted`);
  assert.ok(
    ink.every((p) => p.x >= l && p.x < r),
    `every inked pixel lies inside [${l}, ${r})`,
  );
});

// The artwork's outlines are not closed (closing each costs the length of its whole run) but go
// over their first side again: painted thick, every corner, the first as well, has its miter join
// as a closed outline would, and not a notch where two ends meet.
test("an outline drawn for the artwork paints as the same outline closed", async () => {
  const { page } = s;
  const diff = await page.evaluate(async () => {
    const { tracePath } = await import("/js/artboard.js");
    const p = (x, y) => ({ p: [x, y] });
    const shapes = [
      { closed: true, segments: [p(20, 20), p(80, 20), p(80, 70), p(20, 70)] },
      { closed: true, segments: [p(110, 30), p(170, 20), p(150, 80)] },
      { closed: true, segments: [{ p: [200, 30], out: [230, 0] }, { p: [260, 50], in: [260, 20] }, p(210, 80)] },
    ];
    const paint = (retrace) => {
      const c = new OffscreenCanvas(300, 100);
      const ctx = c.getContext("2d");
      const path = new Path2D();
      for (const sh of shapes) tracePath(path, sh, (h, v) => [h, v], { retrace });
      ctx.lineWidth = 9;
      ctx.lineJoin = "miter";
      ctx.stroke(path);
      return ctx.getImageData(0, 0, 300, 100).data;
    };
    const a = paint(true),
      b = paint(false);
    let n = 0,
      max = 0;
    for (let i = 0; i < a.length; ++i) {
      const d = Math.abs(a[i] - b[i]);
      if (d) {
        ++n;
        max = Math.max(max, d);
      }
    }
    return { n, max };
  });
  // (Where the two ends meet, the edge's anti-aliasing may differ by a step or two; a notch is a
  // corner of pixels missing whole.)
  assert.ok(diff.max <= 8, `${diff.n} channels differ, by up to ${diff.max}`);
});

test("the page made no errors", () => {
  assert.deepEqual(s.page.problems, []);
});
