// Calibrating the scale as a new user does: import a scanned plan, « Objet › Étalonner l'échelle… »,
// drag along its scale bar, type its length (a mistake first), and read the room drawn with the tool
// in real sizes in the panel; then a scale bar placed on the artboard.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";
import { W, H, BAR, ROOMS, plan, onPlan } from "./lib/plan.mjs";

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.close(); });

test("a plan calibrated from its scale bar: the panel reads the room in real sizes", async () => {
  const { page } = s;
  const chooser = page.waitForEvent("filechooser");
  await h.chooseMenu(page, "Fichier", "Importer une image…");
  await (await chooser).setFiles({ name: "plan.png", mimeType: "image/png", buffer: plan() });
  let st = await h.until(page, (st) => st.document.layers.some((l) => l.title === "Plan"));
  const image = st.document.layers[st.document.layers.length - 1].art[0];
  assert.deepEqual(image.pixels, [W, H]);
  // The plan on screen before the user looks for its scale bar.
  await page.waitForFunction(() => [...(window.tetrax.artboard.imageData?.values() ?? [])].some(Boolean));
  await page.waitForTimeout(200);

  await h.chooseMenu(page, "Objet", "Étalonner l'échelle…");
  await h.until(page, (st) => st.calibration?.phase === "waiting");
  await page.locator(".calibrate-hint", { hasText: "Glissez le long d'une longueur connue" }).waitFor();
  const from = await h.pagePoint(page, ...onPlan(image, BAR.x0, BAR.y));
  const to = await h.pagePoint(page, ...onPlan(image, BAR.x1, BAR.y));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, to.y, { steps: 4 });
  st = await h.until(page, (st) => st.calibration?.phase === "dragging" && st.calibration.to[0] > st.calibration.from[0] + 20);
  await h.screenshot(page, "calibrate-drag-1280");
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  st = await h.until(page, (st) => st.calibration?.phase === "asking");
  assert.equal(st.calibration.over, "image");
  assert.ok(Math.abs(st.calibration.pixels - 300) <= 3, `${st.calibration.pixels} pixels of the plan`);

  const box = page.locator(".calibrate-box");
  await box.waitFor();
  await assert.doesNotReject(box.locator(".calibrate-drawn", { hasText: "pixels du plan (précision ± 0,3 %)" }).waitFor());
  const input = box.locator("input");
  assert.ok(await input.evaluate((el) => el === document.activeElement), "the length field has the keyboard");
  // A mistake first: the box says why and stays.
  await input.fill("3 pieds");
  await box.locator(".file-error", { hasText: "Unité inconnue : « pieds »" }).waitFor();
  await input.press("Enter");
  await page.waitForTimeout(200);
  assert.equal((await h.state(page)).calibration?.phase, "asking");
  await input.fill("3 m");
  await box.locator(".calibrate-preview", { hasText: /^Échelle 1\/5\d,\d+ \(± 0,3 %\)$/ }).waitFor();
  await h.screenshot(page, "calibrate-box-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(300);
  await h.screenshot(page, "calibrate-box-1920");
  await page.setViewportSize(h.VIEWPORT);
  await page.waitForTimeout(300);
  await input.press("Enter");
  st = await h.until(page, (st) => !st.calibration && st.history.undo === "Étalonnage de l'échelle");
  await box.waitFor({ state: "detached" });
  // 300 px at 150 dpi is 144 pt for 3 m: 1/59,05 give or take the pointer's pixel.
  const real = st.document.scale.real;
  assert.equal(st.document.scale.drawing, 1);
  assert.ok(Math.abs(real - 59.0551) < 0.6, `1/${real}`);
  assert.match(await page.locator("#status").textContent(), /^Échelle du dessin : 1\/5\d,\d+ \(± 0,3 %\)$/);
  assert.equal(await h.panelItem(page, 21).textContent(), `1/${real}`, "the panel's custom scale, chosen");
  assert.ok(h.item(st, 20).visible, "the indicator: the scale is not 1");

  // The first room, 4 m wide, drawn with the tool along its walls.
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  for (const [x, y] of ROOMS[0].corners) await h.clickAt(page, ...onPlan(image, x, y));
  st = await h.until(page, (st) => st.history.undo === "Tracé");
  const cm = (id) => parseFloat(h.item(st, id).text.replace(",", "."));
  for (const id of [3, 5]) assert.ok(Math.abs(cm(id) - 400) < 8, `side ${id}: ${h.item(st, id).text}`);
  assert.match(h.item(st, 18).text, /^Aire=1\d\d\d\d\d,\d\d cm2$/, "about 16 m²");
  await h.screenshot(page, "calibrate-room-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(300);
  await h.screenshot(page, "calibrate-room-1920");
  await page.setViewportSize(h.VIEWPORT);
  assert.deepEqual(page.problems, []);
});

test("a scale bar placed for the document's scale", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Objet", "Placer une barre d'échelle");
  const st = await h.until(page, (st) => st.history.undo === "Barre d'échelle");
  const bar = st.document.layers[0].art[0]; // on top of « Calque 1 », over the plan
  assert.equal(bar.name, "Barre d'échelle 2 m");
  assert.equal(bar.kind, "group");
  assert.ok(bar.children.every((c) => c.kind === "path"));
  // A closer look, without the selection's frame.
  await page.keyboard.press("Control+Shift+A");
  await h.until(page, (st) => st.edit.selection.length === 0);
  await page.evaluate(() => {
    const a = window.tetrax.artboard;
    a.zoom = 3; a.cx = 90; a.cy = 40; a.changed();
  });
  await page.waitForTimeout(300);
  await h.screenshot(page, "calibrate-bar-1280");
  assert.deepEqual(page.problems, []);
});
