// A user draws a room as a rectangle, measures it as a room, deducts two overlapping cut-outs and
// one across its wall, gives it a category and a wall height, counts sockets and doors with the
// counting tool, reads the totals in « Mesures » and exports the workbook.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-surfaces-"));
const docs = join(dir, "Documents", "Tetrax");

let s;
before(async () => {
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

// A click at the visible centre of what the locator finds, as a person clicks.
async function clickCentre(page, locator, options = {}) {
  const b = await locator.boundingBox();
  assert.ok(b, "the control is on screen");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2, options);
}

async function menu(page, title, item) {
  await clickCentre(page, page.locator(`#menubar .menu-title[data-menu="${title}"]`));
  await clickCentre(
    page,
    page
      .locator("#popups ul.menu li.item")
      .filter({ hasText: new RegExp(`^${item}$`) })
      .last(),
  );
}

async function tool(page, title) {
  await clickCentre(page, page.locator(`.tool[data-title="${title}"]`));
  await h.until(page, (st, t) => st.tools.selected === t, title);
}

// A rectangle dragged between two document points (in centimetres).
async function rectangle(page, [x0, y0], [x1, y1]) {
  await h.moveTo(page, x0 * h.POINTS_PER_CM, y0 * h.POINTS_PER_CM);
  await page.mouse.down();
  await h.moveTo(page, x1 * h.POINTS_PER_CM, y1 * h.POINTS_PER_CM, 6);
  await page.mouse.up();
}

async function typeIn(page, input, text) {
  await clickCentre(page, input);
  await page.keyboard.press("Control+A");
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

test("a room with cut-outs, its category and walls, counted markers, the totals and the workbook", async () => {
  const { page } = s;
  const palette = page.locator("#measures");

  // The room, 8 × 6 cm, then three cut-outs: two 2 × 2 cm overlapping by 1 cm², one across the
  // right wall with 1 × 2 cm inside.
  await tool(page, "Outil Rectangle");
  await rectangle(page, [4, 12], [12, 18]);
  await h.until(page, (st) => st.measures.surfaces?.length === 1);
  await menu(page, "Objet", "Mesurer comme pièce");
  await h.until(page, (st) => st.measures.surfaces[0].kind === "room");
  for (const [a, b] of [
    [
      [5, 13],
      [7, 15],
    ],
    [
      [6, 14],
      [8, 16],
    ],
    [
      [11, 13],
      [13, 15],
    ],
  ])
    await rectangle(page, a, b);
  await h.until(page, (st) => st.measures.surfaces.length === 4);
  // A cut-out far from the room, which is refused.
  await rectangle(page, [1, 20], [2, 21]);
  await h.until(page, (st) => st.measures.surfaces.length === 5);

  // The first clicked, the three others added with shift.
  await tool(page, "Outil Sélection");
  await h.clickAt(page, 2 * h.POINTS_PER_CM, 20.5 * h.POINTS_PER_CM);
  await page.keyboard.down("Shift");
  for (const [x, y] of [
    [5, 13.5],
    [8, 15],
    [13, 14],
  ])
    await h.clickAt(page, x * h.POINTS_PER_CM, y * h.POINTS_PER_CM);
  await page.keyboard.up("Shift");
  await h.until(page, (st) => st.edit.selection.length === 4);
  await menu(page, "Objet", "Déduire de la pièce");
  await h.until(page, (st) => st.measures.deductions?.length === 3);
  const st = await h.state(page);
  assert.match(st.edit.info, /« Tracé » n'est dans aucune pièce/);
  // Two sockets counted, before the palette stands over that part of the artboard.
  await tool(page, "Outil Comptage");
  await h.clickAt(page, 5 * h.POINTS_PER_CM, 17 * h.POINTS_PER_CM);
  await h.clickAt(page, 10 * h.POINTS_PER_CM, 17 * h.POINTS_PER_CM);
  await h.until(page, (st) => st.measures.counts.Prise === 2);

  await menu(page, "Fenêtre", "Mesures");
  await palette.waitFor({ state: "visible" });
  const rows = palette.locator(".surfaces-scroll tbody tr");
  await h.until(page, () => true);
  assert.equal(await rows.count(), 2); // the room and the refused one
  assert.equal(await rows.first().locator("td.net").textContent(), "39,00"); // 48 − (4 + 4 − 1) − 2
  assert.equal(await rows.first().locator("td.kind").textContent(), "Pièce");

  // Its category and wall height typed in its row.
  await typeIn(page, rows.first().locator("input.category"), "Séjour");
  await h.until(page, (st) => st.measures.surfaces[0].category === "Séjour");
  await typeIn(page, rows.first().locator("input.height"), "2,5 m");
  // 28 cm × 250 cm, of a rectangle whose corners are single floats: within a hundredth.
  const near7000 = (t) => Math.abs(Number(t.replace(",", ".")) - 7000) <= 0.011;
  await h.until(page, (st) => st.measures.surfaces[0].wall !== "");
  assert.ok(near7000((await h.state(page)).measures.surfaces[0].wall));
  const cats = palette.locator("table.categories tbody tr");
  await h.until(page, (st) => st.measures.categories.length === 2);
  const [cat, count, net, wall] = await cats.first().locator("td").allTextContents();
  assert.deepEqual([cat, count, net], ["Séjour", "1", "39,00"]);
  assert.ok(near7000(wall), wall);
  const foot = await palette.locator("table.categories tfoot td").allTextContents();
  assert.deepEqual(foot.slice(0, 3), ["Total général", "2", "40,00"]);
  assert.ok(near7000(foot[3]), foot[3]);

  // A door counted.
  await typeIn(page, palette.locator("input.count-category"), "Porte");
  await h.until(page, (st) => st.measures.countCategory === "Porte");
  await h.clickAt(page, 4 * h.POINTS_PER_CM, 16 * h.POINTS_PER_CM);
  await h.until(page, (st) => st.measures.counts.Porte === 1 && st.measures.counts.Prise === 2);
  await h.until(page, () => true);
  assert.equal(await palette.locator(".count-list").textContent(), "Porte : 1 · Prise : 2");
  await h.screenshot(page, "surfaces-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.until(page, () => true);
  await h.screenshot(page, "surfaces-1920");
  await page.setViewportSize(h.VIEWPORT);

  // The workbook, from the palette.
  await page.locator(".measures-palette select.format").selectOption("xlsx");
  await clickCentre(page, palette.locator("button.export"));
  const name = page.locator(".file-box .file-name input");
  await name.waitFor();
  assert.equal(await name.inputValue(), "mesures.xlsx");
  await clickCentre(page, page.locator(".file-box button", { hasText: "Enregistrer" }));
  await page.waitForFunction(() => !document.querySelector(".file-box"));
  const file = join(docs, "mesures.xlsx");
  for (let i = 0; i < 50 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.equal(readFileSync(file).subarray(0, 2).toString("latin1"), "PK"); // a zip, as a workbook is
});
