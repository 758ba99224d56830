// Snapping as a user meets it: « Affichage › Magnétisme » ticked from the menu, the marker with its
// kind and hint where the pointer snapped, Ctrl held moving freely, F9 turning it off again.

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

async function clickCentre(page, locator) {
  const r = await locator.boundingBox();
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
}

const menuEntry = (page, text) => page.locator("#popups ul.menu li.item").filter({ hasText: new RegExp(`^${text}$`) });

// The marker's place on the page (its shape's centre), its kind and hint; null when hidden.
const marker = (page) =>
  page.evaluate(() => {
    const m = document.getElementById("snap-marker");
    if (m.hidden) return null;
    const r = m.querySelector(".shape").getBoundingClientRect();
    return {
      x: r.left + r.width / 2,
      y: r.top + r.height / 2,
      kind: m.dataset.kind,
      hint: m.querySelector(".hint").textContent,
    };
  });

test("the menu turns snapping on, the marker shows where and what, Ctrl and F9 let go of it", async () => {
  const { page } = s;
  await clickCentre(page, page.locator('.tool[data-title="Outil Rectangle"]'));
  await h.until(page, (st) => st.tools.selected === "Outil Rectangle");
  await h.moveTo(page, 100, 600);
  await page.mouse.down();
  await h.moveTo(page, 220, 680, 6);
  await page.mouse.up();
  await h.until(page, (st) => st.document.layers[0].art.length === 1);

  // « Affichage » shows the item unticked, its key and, in its tooltip, the key that suspends it.
  await clickCentre(page, page.locator('#menubar .menu-title[data-menu="Affichage"]'));
  const entry = menuEntry(page, "Magnétisme");
  await entry.waitFor();
  assert.equal(await entry.getAttribute("data-shortcut"), "F9");
  assert.match(await entry.getAttribute("title"), /Ctrl enfoncée/);
  assert.equal(await entry.evaluate((li) => li.classList.contains("checked")), false);
  await clickCentre(page, entry);
  await h.until(page, (st) => st.snap.on);

  // 3 and 4 points off the corner at 100 %: the pointer is taken to it.
  await h.moveTo(page, 223, 676);
  let st = await h.until(page, (st) => st.snap.kind === "end");
  assert.deepEqual(st.snap.point, [220, 680]);
  const corner = await h.pagePoint(page, 220, 680);
  let m = await marker(page);
  assert.equal(m.hint, "extrémité");
  assert.ok(
    Math.abs(m.x - corner.x) <= 1 && Math.abs(m.y - corner.y) <= 1,
    `marker at ${m.x},${m.y}, corner at ${corner.x},${corner.y}`,
  );
  await h.screenshot(page, "snap-end");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForFunction(() => window.tetrax.artboard.W > 1500); // the artboard took the window's size
  await h.moveTo(page, 222, 677);
  await h.until(page, (st) => st.snap.kind === "end");
  await h.screenshot(page, "snap-end-1920");
  await page.setViewportSize(h.VIEWPORT);
  await page.waitForFunction(() => window.tetrax.artboard.W < 1500);

  await h.moveTo(page, 163, 604);
  st = await h.until(page, (st) => st.snap.kind === "middle");
  assert.deepEqual(st.snap.point, [160, 600]);
  assert.equal((await marker(page)).hint, "milieu");
  await h.screenshot(page, "snap-middle");
  await h.moveTo(page, 190, 683);
  await h.until(page, (st) => st.snap.kind === "line");
  assert.equal((await marker(page)).hint, "sur le trait");

  // Ctrl held: no pull, no marker.
  await page.keyboard.down("Control");
  await h.moveTo(page, 223, 676);
  await h.until(page, (st) => !st.snap.kind);
  assert.equal(await marker(page), null);
  await page.keyboard.up("Control");

  // F9: off, and the menu says so.
  await page.keyboard.press("F9");
  st = await h.until(page, (st) => !st.snap.on);
  await h.moveTo(page, 222, 677);
  await h.until(page, (st) => !st.snap.kind);
  assert.equal(await marker(page), null);
  assert.deepEqual(page.problems, []);
});
