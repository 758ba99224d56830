// A user reshapes the selection with « Sélection »: drags a corner handle to scale it and pulls from
// beyond a corner to turn it, the cursor saying which before the press; types the size of a wall in
// « Fenêtre › Transformation » at the drawing's scale; aligns with « Objet › Aligner »; and draws with
// the pen, its length and angle beside the pointer.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

// A wall 5 m long at 1/50, drawn 10 cm long from (100, 400).
const WALL = `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:tetrax="urn:x-tetrax:document" version="1.1" width="595.28pt"
  height="841.89pt" viewBox="0 0 595.28 841.89" tetrax:current-layer="0" tetrax:scale="1 50">
  <g id="Calque_1" tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 841.89)">
    <path d="M 100 400 L 383.46457 400 L 383.46457 420 L 100 420 Z" fill="none" stroke="#000000" stroke-width="1"/>
  </g>
</svg>
`;

let s;
before(async () => {
  const dir = mkdtempSync(join(tmpdir(), "tetrax-web-"));
  writeFileSync(join(dir, "mur.svg"), WALL);
  s = await h.session({ dir, extraArgs: [join(dir, "mur.svg")] });
});
after(async () => {
  await s?.close();
});

// A click at the visible centre of the element, as a person aims.
async function clickCentre(page, locator) {
  let b = null;
  // A menu drawn again as the state comes in takes a moment to show its items.
  for (let i = 0; i < 50 && !b; ++i) {
    b = await locator.boundingBox();
    if (!b) await page.waitForTimeout(50);
  }
  assert.ok(b, "the element is on screen");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

async function menu(page, title, ...path) {
  await clickCentre(page, page.locator(`#menubar .menu-title[data-menu="${title}"]`));
  for (let i = 0; i < path.length; ++i) {
    const li = page
      .locator("#popups ul.menu li.item")
      .filter({ hasText: new RegExp(`^${path[i]}`) })
      .last();
    await li.waitFor({ state: "visible" });
    if (i < path.length - 1) await li.hover();
    else await clickCentre(page, li);
  }
}

const cursor = (page) => page.locator("#artboard").evaluate((c) => c.style.cursor);
const near = (got, want, tol, what) =>
  assert.ok(
    got.every((x, i) => Math.abs(x - want[i]) <= tol),
    `${what}: ${JSON.stringify(got)} ≠ ${JSON.stringify(want)}`,
  );

async function pressKey(page, key) {
  await page.keyboard.press(key);
}

test("a corner handle scales, beyond a corner turns, each one undo step", async () => {
  const { page } = s;
  await h.until(page, (st) => st.document.layers[0].art.length === 1);
  await pressKey(page, "m");
  await h.until(page, (st) => st.tools.selected === "Outil Rectangle");
  await h.moveTo(page, 100, 600);
  await page.mouse.down();
  await h.moveTo(page, 220, 680, 6);
  // The rectangle's length and angle follow the pointer.
  let st = await h.until(page, (st) => st.edit.preview?.label);
  assert.match(st.edit.preview.label, /^[0-9]+,[0-9]{2} cm {3}[0-9]+,[0-9]°$/);
  await page.mouse.up();
  st = await h.until(page, (st) => st.document.layers[0].art.length === 2 && st.edit.bounds);
  await pressKey(page, "v");
  st = await h.until(page, (st) => st.tools.selected === "Outil Sélection");
  const zoom = st.view?.zoom ?? (await page.evaluate(() => window.tetrax.artboard.zoom));
  const tol = 1.5 / zoom; // a pixel either way
  const [l, b, r, t] = st.edit.bounds;

  // Over the top-right handle the cursor says it scales; the drag takes it there.
  await h.moveTo(page, r, t);
  await h.until(page, () => true);
  assert.equal(await cursor(page), "nesw-resize");
  await page.mouse.down();
  await h.moveTo(page, 280, 720, 8);
  await page.mouse.up();
  st = await h.until(page, (st) => st.edit.lastStep === "Mise à l'échelle");
  near(st.edit.bounds, [l, b, 280, 720], tol, "scaled from the opposite corner");
  await h.screenshot(page, "transform-scaled");

  // Beyond the top-right corner, up and right by 10 pixels: the cursor turns; a quarter turn with
  // shift about the centre swaps width and height.
  const [l2, b2, r2, t2] = st.edit.bounds;
  const corner = await h.pagePoint(page, r2, t2);
  await page.mouse.move(corner.x + 10, corner.y - 10, { steps: 3 });
  await h.until(page, () => true);
  assert.match(await cursor(page), /^url\("data:image\/svg\+xml/);
  const c = [(l2 + r2) / 2, (b2 + t2) / 2];
  const from = await h.docPointOfPage(page, corner.x + 10, corner.y - 10);
  const to = [c[0] - (from[1] - c[1]), c[1] + (from[0] - c[0])]; // a quarter turn, counter-clockwise
  await page.keyboard.down("Shift");
  await page.mouse.down();
  const mid = await h.pagePoint(page, (from[0] + to[0]) / 2 + 5, (from[1] + to[1]) / 2 + 5);
  await page.mouse.move(mid.x, mid.y, { steps: 4 });
  const end = await h.pagePoint(page, ...to);
  await page.mouse.move(end.x, end.y, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up("Shift");
  st = await h.until(page, (st) => st.edit.lastStep === "Rotation");
  const w = r2 - l2,
    hh = t2 - b2;
  near(st.edit.bounds, [c[0] - hh / 2, c[1] - w / 2, c[0] + hh / 2, c[1] + w / 2], 0.01, "a quarter turn");
  assert.ok(Math.abs(st.edit.angle - 90) < 0.01, `angle ${st.edit.angle}`);
  await h.screenshot(page, "transform-turned");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.until(page, () => true);
  await h.screenshot(page, "transform-turned-1920");
  await page.setViewportSize(h.VIEWPORT);

  // Each drag is one step: undo gives the scaled rectangle, then the one drawn.
  await pressKey(page, "Control+z");
  st = await h.until(page, (st) => st.history.redo === "Rotation");
  near(st.edit.bounds, [l2, b2, r2, t2], 1e-3, "undo the turn");
  await pressKey(page, "Control+z");
  st = await h.until(page, (st) => st.history.redo === "Mise à l'échelle");
  near(st.edit.bounds, [l, b, r, t], 1e-3, "undo the scale");
  await pressKey(page, "Control+Shift+z");
  st = await h.until(page, (st) => st.history.redo === "Rotation");
  near(st.edit.bounds, [l2, b2, r2, t2], 1e-3, "redo the scale");
});

test("« Transformation » reads and sets the wall's real size at the drawing's scale", async () => {
  const { page } = s;
  await menu(page, "Fenêtre", "Transformation");
  await h.until(page, (st) => st.edit.transformPalette);
  // The wall: a click on its bottom side, away from the handles.
  await h.clickAt(page, 200, 400);
  let st = await h.until(page, (st) => st.edit.selection.length === 1 && Math.abs(st.edit.bounds[1] - 400) < 1e-3);
  await h.screenshot(page, "transform-wall-selected");
  const field = (k) => page.locator(`.transform-palette .field-${k}`);
  await h.until(page, () => true);
  assert.equal(await field("w").inputValue(), "500,00");
  assert.equal(await page.locator(".transform-palette .unit").first().textContent(), "cm");
  assert.equal(await field("h").inputValue(), "35,28"); // 20 pt at 1/50
  await h.screenshot(page, "transform-palette");

  // The reference point at the left side's middle, then a new length: the wall grows to the right.
  await clickCentre(page, page.locator('.transform-palette .ref[data-ref="l"]'));
  await clickCentre(page, field("w"));
  await page.keyboard.press("Control+a");
  await page.keyboard.type("650");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => st.edit.bounds?.[2] > 390);
  near(st.edit.bounds, [100, 400, 100 + (650 / 500) * 283.46457, 420], 1e-2, "6,5 m from the left");
  assert.equal(st.history.undo, "Mise à l'échelle");
  assert.equal(await field("w").inputValue(), "650,00");
  // The angle: typed, turned about the reference point.
  await clickCentre(page, field("angle"));
  await page.keyboard.press("Control+a");
  await page.keyboard.type("30");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => Math.abs(st.edit.angle - 30) < 1e-3);
  assert.equal(st.history.undo, "Rotation");
  await h.until(page, () => true);
  assert.equal(await field("angle").inputValue(), "30");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.until(page, () => true);
  await h.screenshot(page, "transform-palette-1920");
  await page.setViewportSize(h.VIEWPORT);
});

test("« Transformation » reads a length in the unit typed with it, and refuses a bad one beside the field", async () => {
  const { page } = s;
  await page.keyboard.press("Escape"); // out of the angle's field
  await pressKey(page, "Control+z"); // the wall level again, 6,5 m long from its left side
  let st = await h.until(page, (st) => st.history.redo === "Rotation" && Math.abs(st.edit.angle ?? 0) < 1e-6);
  const field = page.locator(".transform-palette .field-w");
  const note = page.locator(".transform-palette .note");
  const type = async (text) => {
    await clickCentre(page, field);
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
  };
  const cmLong = (st) => ((st.edit.bounds[2] - st.edit.bounds[0]) / 283.46457) * 500;
  // Each entry with the real length it gives, in cm at 1/50 (the field's unit is cm).
  for (const [text, want] of [
    ["5 m", 500],
    ["4,2", 4.2],
    ["420 cm", 420],
    ["3500 MM", 350],
    ["0.1 km", 10000],
    ["12 po", 30.48],
    ['10"', 25.4],
  ]) {
    await type(text);
    st = await h
      .until(
        page,
        (st, [w, l]) =>
          Math.abs(((st.edit.bounds[2] - st.edit.bounds[0]) / 283.46457) * 500 - w) < 1e-2 &&
          Math.abs(st.edit.bounds[0] - l) < 1e-3,
        [want, 100],
        { timeout: 3000 },
      )
      .catch(() => h.state(page));
    assert.ok(Math.abs(cmLong(st) - want) < 1e-2, `« ${text} »: ${cmLong(st)} cm, not ${want}`);
    assert.equal(await note.textContent(), "", `« ${text} »: nothing said`);
  }
  // A bad entry: the reason beside the field, the field back to the wall's length, nothing changed.
  const steps = st.history.steps;
  const bounds = st.edit.bounds;
  for (const [text, why] of [
    ["5 x", /^Unité inconnue : « x »/],
    ["cinq", /« cinq » n'est pas une longueur/],
    ["-2 m", /^La largeur ne peut être négative/],
    ["5 m 20", /^Unité inconnue : « m 20 »/],
    ["", /^Tapez une longueur/],
  ]) {
    await type(text);
    await page.waitForFunction(() => document.querySelector(".transform-palette .note").textContent !== "");
    assert.match(await note.textContent(), why, `« ${text} »`);
    assert.equal(await field.inputValue(), "25,40", `« ${text} »: the field shows the wall again`);
    const nb = await note.boundingBox(),
      fb = await field.boundingBox();
    assert.ok(nb && nb.y >= fb.y && nb.y - (fb.y + fb.height) < 60, `« ${text} »: the reason is under the field`);
    st = await h.state(page);
    assert.equal(st.history.steps, steps, `« ${text} »: no step`);
    assert.deepEqual(st.edit.bounds, bounds, `« ${text} »: the wall as it was`);
    await page.evaluate(() => {
      document.querySelector(".transform-palette .note").textContent = "";
    });
  }
  await type("5 ×");
  await h.screenshot(page, "transform-refused");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.until(page, () => true);
  await h.screenshot(page, "transform-refused-1920");
  await page.setViewportSize(h.VIEWPORT);
  // What was said goes once the palette shows other values (another reference point here).
  assert.match(await note.textContent(), /^Unité inconnue : « × »/);
  await clickCentre(page, page.locator('.transform-palette .ref[data-ref="centre"]'));
  await page.waitForFunction(() => document.querySelector(".transform-palette .note").textContent === "");
  await clickCentre(page, page.locator('.transform-palette .ref[data-ref="l"]'));
  // The angle field: degrees, « ° » or not. The wall is left as the test above left it.
  await type("650");
  await h.until(page, (st) => st.edit.bounds[2] > 390);
  const angle = page.locator(".transform-palette .field-angle");
  for (const [text, want] of [
    ["trente", null],
    ["30 °", 30],
  ]) {
    await clickCentre(page, angle);
    await page.keyboard.press("Control+a");
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
    if (want === null) {
      await page.waitForFunction(() =>
        /n'est pas un angle/.test(document.querySelector(".transform-palette .note").textContent),
      );
      assert.equal((await h.state(page)).edit.angle ?? 0, 0);
    } else {
      await h.until(page, (st, want) => Math.abs(st.edit.angle - want) < 1e-3, want);
      assert.equal(await note.textContent(), "");
    }
  }
});

test("« Objet › Aligner » lines the selection up on its bounds", async () => {
  const { page } = s;
  await page.keyboard.press("Escape"); // out of the palette's field
  // One piece selected: « Aligner » would move nothing; it is greyed and opens no submenu.
  await h.until(page, (st) => st.edit.selection.length === 1);
  await clickCentre(page, page.locator('#menubar .menu-title[data-menu="Objet"]'));
  const aligner = page.locator("#popups ul.menu li.item").filter({ hasText: /^Aligner$/ });
  await page
    .waitForFunction(
      () =>
        [...document.querySelectorAll("#popups ul.menu li.item")].some(
          (li) => li.textContent === "Aligner" && li.classList.contains("disabled"),
        ),
      null,
      { timeout: 3000 },
    )
    .catch(() => {});
  assert.equal(await aligner.getAttribute("aria-disabled"), "true", "« Aligner » greyed with one piece");
  const b = await aligner.boundingBox();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 3 });
  await page.waitForTimeout(150);
  assert.equal(await page.locator("#popups ul.menu ul.menu").count(), 0, "no submenu opens");
  await page.keyboard.press("Escape");
  await pressKey(page, "Control+a");
  let st = await h.until(page, (st) => st.edit.selection.length === 2);
  const left = st.edit.bounds[0];
  await menu(page, "Objet", "Aligner", "Aligner à gauche");
  st = await h.until(page, (st) => st.history.undo === "Alignement");
  for (const piece of st.edit.selection) assert.ok(Math.abs(piece.bounds[0] - left) < 1e-3, JSON.stringify(piece));
});

test("the pen: shift keeps 45°, a drag makes a smooth point, the anchors and the length show", async () => {
  const { page } = s;
  await pressKey(page, "p");
  await h.until(page, (st) => st.tools.selected === "Outil Plume");
  await h.clickAt(page, 100, 150);
  await page.keyboard.down("Shift");
  await h.clickAt(page, 200, 160); // nearly level: exactly level with shift
  await page.keyboard.up("Shift");
  // A drag at the third point pulls its handles out.
  await h.moveTo(page, 250, 250);
  await page.mouse.down();
  await h.moveTo(page, 290, 250, 5);
  let st = await h.until(page, (st) => st.edit.preview?.handles);
  await h.screenshot(page, "transform-pen-smooth");
  await page.mouse.up();
  await h.moveTo(page, 300, 200);
  st = await h.until(page, (st) => st.edit.preview?.to && st.edit.preview.points?.length === 3);
  assert.match(st.edit.preview.label, / cm {3}-?[0-9]+,[0-9]°$/);
  await h.screenshot(page, "transform-pen");
  await pressKey(page, "Enter");
  st = await h.until(page, (st) => st.edit.lastStep === "Tracé à la plume");
  const path = st.document.layers[0].art[0];
  assert.equal(path.segments[1].p[1], path.segments[0].p[1], "level with the first point");
  const smooth = path.segments[2];
  near(smooth.out, [290, 250], 2, "the outgoing handle under the pointer");
  near(smooth.in, [2 * smooth.p[0] - smooth.out[0], 2 * smooth.p[1] - smooth.out[1]], 1e-3, "the other opposite");
});
