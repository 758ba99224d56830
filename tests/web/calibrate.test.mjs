// Calibrating the scale as a new user does: import a scanned plan, « Objet › Étalonner l'échelle… »,
// drag along its scale bar, type its length (a mistake first), and read the room drawn with the tool
// in real sizes in the panel; then a scale bar placed on the artboard.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import * as h from "./lib/harness.mjs";

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.close(); });

// A plan at 150 dpi, W × H pixels: white, the walls of two rooms, and a scale bar 300 px long
// (from x 100 to 400 on row 820) that says « 3 m ».
const W = 1100, H = 880, BAR = { x0: 100, x1: 400, y: 820 };
function plan() {
  const px = new Uint8Array(W * H).fill(255);
  const rect = (x0, y0, x1, y1, t = 4) => {
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) px[y * W + x] = 0;
    void t;
  };
  const frame = (x0, y0, x1, y1) => { rect(x0, y0, x1, y0 + 5); rect(x0, y1 - 5, x1, y1); rect(x0, y0, x0 + 5, y1); rect(x1 - 5, y0, x1, y1); };
  frame(100, 100, 500, 500);  // a room 4 m × 4 m
  frame(495, 100, 995, 400);  // another 5 m × 3 m
  rect(BAR.x0, BAR.y - 3, BAR.x1, BAR.y + 3);
  for (const x of [BAR.x0, (BAR.x0 + BAR.x1) / 2, BAR.x1 - 3]) rect(x, BAR.y - 16, x + 3, BAR.y + 3);
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xFFFFFFFF; for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8); return (c ^ 0xFFFFFFFF) >>> 0; };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4); c.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(W, 0); ihdr.writeUInt32BE(H, 4); ihdr[8] = 8; ihdr[9] = 0; // 8-bit grey
  const phys = Buffer.alloc(9);
  phys.writeUInt32BE(5906, 0); phys.writeUInt32BE(5906, 4); phys[8] = 1; // 150 dpi
  const raw = Buffer.alloc((W + 1) * H);
  for (let y = 0; y < H; ++y) raw.set(px.subarray(y * W, (y + 1) * W), y * (W + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("pHYs", phys),
                        chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A pixel of the placed plan as a document point, from its placement.
const onPlan = (image, x, y) => {
  const [a, b, c, d, e, f] = image.matrix;
  return [a * x + c * y + e, b * x + d * y + f];
};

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
  for (const [x, y] of [[100, 500], [500, 500], [500, 100], [100, 100]]) await h.clickAt(page, ...onPlan(image, x, y));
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
