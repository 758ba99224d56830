// Calibrating the scale as a new user does: import a scanned plan, « Objet › Étalonner l'échelle… »,
// drag along its scale bar, type its length (a mistake first), and read the room drawn with the tool
// in real sizes in the panel, and in the status bar under the pointer and the Mesure tool; then a
// scale bar placed on the artboard.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";
import { W, H, BAR, ROOMS, plan, onPlan } from "./lib/plan.mjs";

let s;
before(async () => {
  s = await h.session();
});
after(async () => {
  await s?.close();
});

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
  st = await h.until(
    page,
    (st) => st.calibration?.phase === "dragging" && st.calibration.to[0] > st.calibration.from[0] + 20,
  );
  await h.screenshot(page, "calibrate-drag-1280");
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  st = await h.until(page, (st) => st.calibration?.phase === "asking");
  assert.equal(st.calibration.over, "image");
  assert.ok(Math.abs(st.calibration.pixels - 300) <= 3, `${st.calibration.pixels} pixels of the plan`);

  const box = page.locator(".calibrate-box");
  await box.waitFor();
  await assert.doesNotReject(
    box.locator(".calibrate-drawn", { hasText: "pixels du plan (précision ± 0,3 %)" }).waitFor(),
  );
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
  // The plug-in writes its custom entry's terms with a decimal point, as it always has.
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

// Where a person clicks: the middle of what they see.
async function clickMiddle(page, locator) {
  const b = await locator.boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

test("at the plan's scale the status bar reads real lengths, in the unit of « Mesures »", async () => {
  const { page } = s;
  const image = (await h.state(page)).document.layers.find((l) => l.title === "Plan").art[0];
  // Along the first room's bottom wall, 4 m long: the pointer at either end, then the Mesure tool.
  const [a, b] = [
    [100, 500],
    [500, 500],
  ].map(([x, y]) => onPlan(image, x, y));
  const x = (text) => Number(text.match(/^x : (-?\d+,\d+) (\S+)/)[1].replace(",", "."));
  const unit = (text) => text.match(/^x : \S+ (\S+)/)[1];
  const position = page.locator("#position");
  // The status bar's text once the pointer rests (it is drawn at once, and written for screen
  // readers when the pointer stops).
  const settled = async () => {
    await page.waitForFunction(() => document.querySelector("#position").textContent === window.tetrax.position);
    return position.textContent();
  };
  // The pointer moved elsewhere: the text written for the pointer there, not the one it left.
  const readAt = async (p) => {
    const before = await position.textContent();
    await h.moveTo(page, ...p);
    await page.waitForFunction((was) => {
      const t = document.querySelector("#position").textContent;
      return t !== was && t === window.tetrax.position;
    }, before);
    return position.textContent();
  };
  let [ta, tb] = [await readAt(a), await readAt(b)];
  assert.equal(unit(ta), "cm");
  assert.ok(Math.abs(x(tb) - x(ta) - 400) < 4, `${ta} … ${tb}: 4 m apart, not the plan's ${h.cm(b[0] - a[0])}`);

  await h.chooseMenu(page, "Fenêtre", "Mesures");
  await page.locator("#measures select.unit").selectOption("m");
  await h.until(page, (st) => st.measures.unit === "m");
  assert.match(await settled(), /^x : -?\d+,\d{3} m {3}y : -?\d+,\d{3} m$/, "read again in metres");
  [ta, tb] = [await readAt(a), await readAt(b)];
  assert.ok(Math.abs(x(tb) - x(ta) - 4) < 0.04, `${ta} … ${tb}`);
  await h.screenshot(page, "calibrate-position-1280");

  await page.keyboard.press("u");
  await h.until(page, (st) => st.tools.selected === "Outil Mesure");
  const from = await h.pagePoint(page, ...a),
    to = await h.pagePoint(page, ...b);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  await h.until(page, (st) => st.edit.measure !== null);
  const info = await page.locator("#info").textContent();
  const distance = Number(info.match(/^Distance : (\d+,\d{3}) m {3}Angle : /)?.[1].replace(",", "."));
  assert.ok(Math.abs(distance - 4) < 0.04, info);
  assert.match(info, /Δx : \d+,\d{3} m {3}Δy : -?\d+,\d{3} m$/);
  await h.screenshot(page, "calibrate-measure-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(300);
  await h.screenshot(page, "calibrate-measure-1920");
  await page.setViewportSize(h.VIEWPORT);
  await page.locator("#measures select.unit").selectOption("cm");
  await h.until(page, (st) => st.measures.unit === "cm");
  await clickMiddle(page, page.locator("#measures .close"));
  await h.until(page, (st) => !st.measures.shown);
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
    a.zoom = 3;
    a.cx = 90;
    a.cy = 40;
    a.changed();
  });
  await page.waitForTimeout(300);
  await h.screenshot(page, "calibrate-bar-1280");
  assert.deepEqual(page.problems, []);
});
