// Measuring a floor plan from start to end, as a new user does: import the scanned plan, calibrate it
// from its scale bar, draw its two rooms with « Outil Tetrax » by clicking their corners, read their
// areas in real sizes in Fenêtre › Mesures and export them as CSV into the documents folder.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";
import { BAR, ROOMS, plan, onPlan } from "./lib/plan.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-plan-"));
const docs = join(dir, "Documents", "Tetrax");

let s;
before(async () => {
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

const num = (text) => Number(text.replace(",", "."));

test("a plan imported, calibrated, its two rooms drawn, their areas read in « Mesures » and exported", async () => {
  const { page } = s;
  const chooser = page.waitForEvent("filechooser");
  await h.chooseMenu(page, "Fichier", "Importer une image…");
  await (await chooser).setFiles({ name: "plan.png", mimeType: "image/png", buffer: plan() });
  let st = await h.until(page, (st) => st.document.layers.some((l) => l.title === "Plan"));
  const image = st.document.layers.find((l) => l.title === "Plan").art[0];
  await page.waitForFunction(() => [...(window.tetrax.artboard.imageData?.values() ?? [])].some(Boolean));

  // Calibrated along the scale bar, « 3 m ».
  await h.chooseMenu(page, "Objet", "Étalonner l'échelle…");
  await h.until(page, (st) => st.calibration?.phase === "waiting");
  const from = await h.pagePoint(page, ...onPlan(image, BAR.x0, BAR.y));
  const to = await h.pagePoint(page, ...onPlan(image, BAR.x1, BAR.y));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
  await h.until(page, (st) => st.calibration?.phase === "asking");
  const box = page.locator(".calibrate-box");
  await box.locator("input").fill("3 m");
  await box.locator(".calibrate-preview", { hasText: /^Échelle 1\// }).waitFor();
  await box.locator("input").press("Enter");
  st = await h.until(page, (st) => !st.calibration && st.history.undo === "Étalonnage de l'échelle");
  const status = await page.locator("#status").textContent();
  const m = status.match(/^Échelle du dessin : 1\/\d+,\d+ \(± (\d+,\d+) %\)$/);
  assert.ok(m, status);
  const precision = num(m[1]) / 100;

  // The panel floats over the plan's right-hand side: dragged by its title to the window's edge first.
  const bar = await page.locator('.dialog[data-name="Tetrax"] .titlebar .title').boundingBox();
  await page.mouse.move(bar.x + 5, bar.y + bar.height / 2);
  await page.mouse.down();
  await page.mouse.move(h.VIEWPORT.width, bar.y + bar.height / 2, { steps: 6 });
  await page.mouse.up();
  const panel = await page.locator('.dialog[data-name="Tetrax"]').boundingBox();
  for (const room of ROOMS) {
    for (const c of room.corners) {
      const p = await h.pagePoint(page, ...onPlan(image, ...c));
      assert.ok(p.x < panel.x || p.y > panel.y + panel.height, `corner ${c} of the plan under the panel`);
    }
  }

  // The first room, then the palette, then the second room drawn with the palette open.
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  const drawRoom = async (room, n) => {
    for (const [x, y] of room.corners) await h.clickAt(page, ...onPlan(image, x, y));
    return h.until(
      page,
      (st, n) => {
        let k = 0;
        const walk = (list) => {
          for (const a of list ?? [])
            a.kind === "group" ? walk(a.children) : (k += a.closed && !a.guide && a.segments?.length === 4 ? 1 : 0);
        };
        for (const l of st.document.layers) walk(l.art);
        return k === n;
      },
      n,
    );
  };
  await drawRoom(ROOMS[0], 1);
  await h.chooseMenu(page, "Fenêtre", "Mesures");
  const palette = page.locator("#measures");
  await palette.waitFor({ state: "visible" });
  const rows = palette.locator("table.figures tbody tr");
  await h.until(page, (st) => st.measures.shown && st.measures.figures.length === 1);
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await drawRoom(ROOMS[1], 2);

  // In metres: each room's area within the calibration's precision (twice it, for an area). The
  // corners are clicked at their exact places, the page keeping the pointer's fractions of a pixel.
  await palette.locator("select.unit").selectOption("m");
  st = await h.until(page, (st) => st.measures.unit === "m" && st.measures.figures.length === 2);
  await h.until(page, () => true);
  assert.equal(await rows.count(), 2);
  assert.equal(await palette.locator("th.area").textContent(), "Aire (m²)");
  const areas = await rows.locator("td.area").allTextContents();
  for (const [i, room] of ROOMS.entries()) {
    assert.match(areas[i], /^\d+,\d{4}$/);
    assert.ok(Math.abs(num(areas[i]) - room.m2) <= room.m2 * 2 * precision, `room ${room.name}: ${areas[i]} m²`);
    assert.equal(areas[i], st.measures.figures[i].area);
  }
  const sides = await rows
    .first()
    .locator("td.n")
    .evaluateAll((tds) => tds.slice(0, 4).map((t) => t.textContent));
  for (const side of sides) assert.ok(Math.abs(num(side) - 4) <= 4 * precision, `side ${side} m of the 4 m room`);
  const totalText = await palette.locator(".total").textContent();
  const tm = totalText.match(/^Total \(2 figures\) : (\d+,\d{4}) m²$/);
  assert.ok(tm, totalText);
  // Each area is rounded on its own: the total of the exact ones may differ by a ten-thousandth.
  assert.ok(Math.abs(num(tm[1]) - num(areas[0]) - num(areas[1])) <= 0.00011, `${totalText} = ${areas.join(" + ")}`);

  // « Exporter les mesures… »: the CSV in the documents folder, in the palette's unit.
  await palette.locator("button.export").click();
  const fileBox = page.locator(".file-box");
  await fileBox.locator(".file-name input").fill("plan");
  await fileBox.locator("button", { hasText: "Enregistrer" }).click();
  await page.waitForFunction(() => !document.querySelector(".file-box"));
  const path = join(docs, "plan.csv");
  for (let i = 0; i < 50 && !existsSync(path); ++i) await new Promise((r) => setTimeout(r, 100));
  const bytes = readFileSync(path);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], "UTF-8 with its mark, for spreadsheets");
  const text = bytes.subarray(3).toString("utf8");
  assert.ok(text.endsWith("\r\n") && !/[^\r]\n/.test(text), "CRLF line ends");
  const table = text
    .slice(0, -2)
    .split("\r\n")
    .map((line) => line.split(";"));
  assert.equal(table.length, 4, "a header, two rooms and the total");
  assert.deepEqual(table[0], [
    "N°",
    "Figure",
    "Calque",
    "AB (m)",
    "BC (m)",
    "CD (m)",
    "DA (m)",
    "AC (m)",
    "BD (m)",
    "Angle A (°)",
    "Angle B (°)",
    "Angle C (°)",
    "Angle D (°)",
    "Aire (m²)",
  ]);
  for (const [i, f] of st.measures.figures.entries()) {
    const row = table[i + 1];
    assert.deepEqual(row, [String(i + 1), "Quadrilatère", "Calque 1", ...f.sides, ...f.diagonals, ...f.angles, f.area]);
    for (const cell of row.slice(3)) assert.match(cell, /^\d+,\d+$/, "decimal comma, no grouping");
    for (const angle of row.slice(9, 13)) assert.ok(Math.abs(num(angle) - 90) < 1, `a room's corner: ${angle}°`);
  }
  assert.equal(table[1][13], areas[0]);
  assert.equal(table[2][13], areas[1]);
  assert.deepEqual(table[3], ["Total", ...Array(12).fill(""), tm[1]]);

  // The final state, for a person to look at.
  await page.keyboard.press("Control+Shift+A");
  await h.until(page, (st) => st.edit.selection.length === 0);
  await page.waitForTimeout(200);
  await h.screenshot(page, "plan-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(300);
  assert.ok(await palette.isVisible());
  await h.screenshot(page, "plan-1920");
  await page.setViewportSize(h.VIEWPORT);
  assert.deepEqual(page.problems, []);
});
