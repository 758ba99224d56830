// A user draws an L-shaped room with « Outil Pièce », typing each side's length, names it « Séjour »
// in « Mesures », reads its label on the drawing, and types one of its sides again there (a length
// refused first, with the reason beside the entry).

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

// Where a person clicks: the middle of what they see.
async function middle(locator) {
  const b = await locator.boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

function room(st) {
  return st.document.layers[0].art.find((a) => a.notes?.room === "1");
}
const roomPath = (r) => r.children.find((c) => c.kind === "path");
const roomLabel = (r) => r.children.find((c) => c.kind === "group" && c.notes?.["room-label"] === "1");

test("an L-shaped room typed side by side, named in « Mesures », its label on the drawing", async () => {
  const { page } = s;
  const tool = await middle(page.locator('.tool[data-title="Outil Pièce"]'));
  await page.mouse.click(tool.x, tool.y);
  await h.until(page, (st) => st.tools.selected === "Outil Pièce");

  // Lengths in cm (the unit of « Mesures »), each side along the mouse held at right angles by Shift.
  await h.clickAt(page, 120, 420);
  await h.until(page, (st) => st.edit.preview?.kind === "room");
  const sides = [
    [1, 0, "6"],
    [0, 1, "3"],
    [-1, 0, "2"],
    [0, 1, "1"],
    [-1, 0, "4"],
  ];
  for (const [i, [dh, dv, typed]] of sides.entries()) {
    const [lh, lv] = (await h.state(page)).edit.preview.points.at(-1);
    await page.keyboard.down("Shift");
    await h.moveTo(page, lh + 60 * dh + 2, lv + 60 * dv + 2);
    await page.keyboard.up("Shift");
    await page.keyboard.type(typed);
    if (i === 0) await h.screenshot(page, "room-typing-1280");
    await page.keyboard.press("Enter");
    await h.until(page, (st, n) => st.edit.preview?.points.length === n, i + 2);
  }
  await page.keyboard.press("Enter");
  let st = await h.until(page, (st) => st.history.undo === "Pièce");
  assert.equal(st.edit.info, "« Pièce 1 » : 22,00 cm², périmètre 20,00 cm.");
  assert.equal(await page.locator("#info").textContent(), st.edit.info);
  const corners = roomPath(room(st)).segments.map((g) => g.p);
  assert.equal(corners.length, 6);
  assert.ok(corners[5][0] === corners[0][0], `closes along x: ${corners[5]} ${corners[0]}`);

  await h.chooseMenu(page, "Fenêtre", "Mesures");
  const palette = page.locator("#measures");
  await palette.waitFor({ state: "visible" });
  const name = palette.locator(".room-name");
  await name.waitFor();
  let p = await middle(name);
  await page.mouse.dblclick(p.x, p.y);
  const entry = palette.locator(".cell-entry");
  await entry.waitFor();
  await page.keyboard.press("Control+A");
  await page.keyboard.type("Séjour");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => st.history.undo === "Nom de pièce");
  assert.equal(room(st).name, "Séjour");
  const label = roomLabel(room(st));
  assert.ok(label && label.children.length >= 6, "the name's outlines");
  await palette.locator(".room-name", { hasText: "Séjour" }).waitFor();

  // Side 2 (3 cm, up): 0 refused with the reason beside the entry, then 3,5.
  p = await middle(palette.locator(".room-side").nth(1));
  await page.mouse.dblclick(p.x, p.y);
  await entry.waitFor();
  await page.keyboard.press("Control+A");
  await page.keyboard.type("0");
  await page.keyboard.press("Enter");
  await palette.locator(".cell-error", { hasText: "zéro" }).waitFor();
  await page.keyboard.press("Control+A");
  await page.keyboard.type("3,5");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => st.history.undo === "Longueur de côté");
  const moved = roomPath(room(st)).segments.map((g) => g.p);
  assert.ok(Math.abs(moved[2][1] - moved[1][1] - 3.5 * h.POINTS_PER_CM) < 1e-3, `side 2: ${moved[1]} ${moved[2]}`);

  await h.screenshot(page, "room-named-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(300);
  await h.screenshot(page, "room-named-1920");
  await page.setViewportSize(h.VIEWPORT);
  assert.deepEqual(page.problems, []);
});
