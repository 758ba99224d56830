// A user sets the stroke of two rectangles in « Fenêtre › Contour »: a colour from the swatches, a
// width typed in points, dashes; the palette shows what the selection shares and leaves empty what
// it does not; each change is one step that « Annuler » takes back. First another program's plan
// opens with its fills: a wall with an opening, a filled and stroked shape, one that paints nothing.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-contour-"));
const docs = join(dir, "Documents", "Tetrax");
mkdirSync(docs, { recursive: true });
// 1 user unit = 1 pt, y down from the top of an A4 page.
writeFileSync(
  join(docs, "murs.svg"),
  `<svg xmlns="http://www.w3.org/2000/svg" width="595.28pt" height="841.89pt" viewBox="0 0 595.28 841.89">
     <path fill="#c8320a" fill-rule="evenodd" d="M100 100 H300 V200 H100 Z M150 125 H250 V175 H150 Z"/>
     <rect x="100" y="300" width="100" height="60" fill="#ffff00" stroke="#800080" stroke-width="6"/>
     <rect x="300" y="300" width="100" height="60" fill="none"/></svg>`,
);

let s;
before(async () => {
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

// A click at the visible centre of what the user aims at.
async function press(page, locator) {
  const b = await locator.boundingBox();
  assert.ok(b, "the control is on the page");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

async function drag(page, [h0, v0], [h1, v1]) {
  await h.moveTo(page, h0, v0);
  await page.mouse.down();
  await h.moveTo(page, h1, v1, 6);
  await page.mouse.up();
}

// The current layer's art (the conditions of h.until run in the page and spell it out).
const paths = (st) => st.document.layers[st.document.currentLayer].art;

// The colour of the artboard's pixel at a document point.
async function colourAt(page, hv) {
  return page.evaluate(([x, y]) => {
    const a = window.tetrax.artboard;
    const [vx, vy] = a.toView(x, y);
    const ratio = a.canvas.width / a.canvas.clientWidth;
    const d = a.canvas.getContext("2d").getImageData(Math.round(vx * ratio), Math.round(vy * ratio), 1, 1).data;
    return [d[0], d[1], d[2]];
  }, hv);
}

test("another program's plan: its fills, fill rule and strokes painted, what paints nothing not", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Fichier", "Ouvrir…");
  const box = page.locator(".file-box");
  await box.locator("li.file", { hasText: "murs.svg" }).waitFor();
  await press(page, box.locator("li.file", { hasText: "murs.svg" }));
  await press(page, box.locator("button", { hasText: "Ouvrir" }));
  let st = await h.until(page, (st) => st.file.name === "murs.svg");
  const art = st.document.layers[0].art;
  assert.equal(art.length, 3);
  assert.equal(art[2].compound, true, "the wall's two contours are one shape");
  assert.deepEqual(
    art[2].children.map((c) => [c.fill.join(), c.fillRule, c.strokeWidth]),
    [
      ["200,50,10", "evenodd", 0],
      ["200,50,10", "evenodd", 0],
    ],
  );
  assert.deepEqual([art[1].fill, art[1].stroke, art[1].strokeWidth], [[255, 255, 0], [128, 0, 128], 6]);
  assert.deepEqual([art[0].fill, art[0].strokeWidth], [undefined, 0]);
  await page.waitForFunction(() => !window.tetrax.artboard.dirty);
  const near = (a, b) => a.every((x, i) => Math.abs(x - b[i]) <= 8);
  // Document points: y up from the bottom, 841.89 - the file's y.
  const probes = [
    ["the wall", [120, 841.89 - 110], [200, 50, 10]],
    ["its opening", [200, 841.89 - 150], [255, 255, 255]],
    ["the filled shape", [150, 841.89 - 330], [255, 255, 0]],
    ["its stroke", [100, 841.89 - 330], [128, 0, 128]],
    ["what paints nothing", [300, 841.89 - 300], [255, 255, 255]],
  ];
  for (const [what, hv, rgb] of probes) {
    const got = await colourAt(page, hv);
    assert.ok(near(got, rgb), `${what}: ${got} for ${rgb}`);
  }
  await h.screenshot(page, "contour-plan-fills");
  assert.deepEqual(page.problems, []);
});

test("« Contour »: colour, width and dash of the selection, one step each", async () => {
  const { page } = s;
  await page.keyboard.press("m");
  await h.until(page, (st) => st.tools.selected === "Outil Rectangle");
  await drag(page, [100, 200], [220, 280]);
  await drag(page, [300, 200], [380, 300]);
  let st = await h.until(
    page,
    (st) => st.document.layers[st.document.currentLayer].art.length === 5 && st.edit.selection.length === 1,
  );

  await h.chooseMenu(page, "Fenêtre", "Contour");
  const palette = page.locator("#contour");
  await palette.waitFor({ state: "visible" });
  const width = palette.locator("input.width");
  const dash = (d) => palette.locator(`button.dash[data-dash="${d}"]`);
  st = await h.until(page, (st) => st.edit.contour?.paths === 1);
  assert.equal(await width.inputValue(), "1");
  assert.equal(await dash("none").getAttribute("aria-pressed"), "true");

  // The last rectangle drawn is selected: red, 2,5 pt, dashed.
  await press(page, palette.locator('button.swatch[title="Rouge"]'));
  st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art[0].stroke.join() === "217,48,37");
  assert.equal(st.edit.lastStep, "Contour");
  const steps = st.edit.steps;
  await press(page, width);
  await page.keyboard.press("Control+a");
  await page.keyboard.type("2,5");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art[0].strokeWidth === 2.5);
  await press(page, dash("dash"));
  st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art[0].dash?.join() === "10,5");
  assert.equal(st.edit.steps, steps + 2, "one step per change");
  assert.equal(await dash("dash").getAttribute("aria-pressed"), "true");
  assert.equal(paths(st)[1].dash, undefined, "the other rectangle is as it was");
  assert.equal(paths(st)[1].strokeWidth, 1);
  await h.screenshot(page, "contour-dashed");

  // Both selected: what they differ in shows empty; a colour for both leaves each its width.
  await page.keyboard.press("v");
  await h.until(page, (st) => st.tools.selected === "Outil Sélection");
  await h.clickAt(page, 160, 200);
  await page.keyboard.down("Shift");
  await h.clickAt(page, 340, 200);
  await page.keyboard.up("Shift");
  await h.until(page, (st) => st.edit.contour?.paths === 2 && st.edit.contour.width === undefined);
  await page.waitForFunction(() => document.querySelector("#contour input.width").value === "");
  for (const d of ["none", "dash", "dot"]) assert.equal(await dash(d).getAttribute("aria-pressed"), "false", d);
  const before = (await h.state(page)).document;
  await press(page, palette.locator('button.swatch[title="Bleu"]'));
  st = await h.until(page, (st) =>
    st.document.layers[st.document.currentLayer].art.slice(0, 2).every((p) => p.stroke.join() === "26,115,232"),
  );
  assert.deepEqual(
    paths(st)
      .slice(0, 2)
      .map((p) => p.strokeWidth),
    [2.5, 1],
  );
  assert.equal(paths(st)[0].dash.join(), "10,5");
  await h.screenshot(page, "contour-mixed");

  // « Annuler Contour » gives back exactly the document before the change.
  await page.keyboard.press("Control+z");
  st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art[1].stroke.join() === "0,0,0");
  assert.deepEqual(st.document, before);

  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(200);
  assert.ok(await palette.isVisible());
  await h.screenshot(page, "contour-1920");
  // Its close box hides it again.
  await press(page, palette.locator("button.close"));
  await h.until(page, (st) => st.edit.contourPalette === false);
  assert.deepEqual(page.problems, []);
});
