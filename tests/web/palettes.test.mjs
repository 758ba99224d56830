// A user opens every palette of « Fenêtre » with the plug-in's panel moved where one of them would
// open: each comes on screen whole, between the menu bar and the status bar, over none of the others,
// whatever the order; one dragged against the menu bar or off the window, or left out by a smaller
// window, stays whole on screen and the menus stay in reach.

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

const PALETTES = { Calques: "#layers", Transformation: "#transform", Contour: "#contour", Mesures: "#measures" };
const PANEL = '.dialog[data-name="Tetrax"]';

async function box(page, selector) {
  let b = null;
  for (let i = 0; i < 50 && !b; ++i) {
    b = await page.locator(selector).first().boundingBox();
    if (!b) await page.waitForTimeout(50);
  }
  assert.ok(b, `${selector} is on screen`);
  return b;
}

async function clickCentre(page, selector) {
  const b = await box(page, selector);
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

async function drag(page, selector, dx, dy) {
  const b = await box(page, selector);
  const x = b.x + b.width / 2,
    y = b.y + b.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 8 });
  await page.mouse.up();
}

async function openPalette(page, name) {
  await clickCentre(page, '#menubar .menu-title[data-menu="Fenêtre"]');
  const li = page.locator("#popups ul.menu li.item").filter({ hasText: new RegExp(`^${name}$`) });
  await li.waitFor({ state: "visible" });
  const b = await li.boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  await page.locator(PALETTES[name]).waitFor({ state: "visible" });
}

// Two frames: a palette shown is placed once it is laid out.
const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The room between the menu bar and the status bar.
async function room(page) {
  const bar = await box(page, "#menubar"),
    status = await box(page, "#statusbar");
  return { left: 0, top: bar.y + bar.height, right: page.viewportSize().width, bottom: status.y };
}

function assertWhole(b, r, what) {
  assert.ok(
    b.x >= r.left - 0.5 && b.y >= r.top - 0.5 && b.x + b.width <= r.right + 0.5 && b.y + b.height <= r.bottom + 0.5,
    `${what} ${JSON.stringify(b)} lies within ${JSON.stringify(r)}`,
  );
}

test("every palette opens whole on screen and over no other, in any order", async () => {
  const { page } = s;
  // The panel to the top right, where « Contour » opens.
  const panel = await box(page, `${PANEL} .titlebar .title`);
  const frame = await box(page, PANEL);
  await drag(page, `${PANEL} .titlebar .title`, 1280 - 14 - frame.width - frame.x, 40 - frame.y);
  await h.until(page, (st) => {
    const d = st.dialogs.find((d) => d.name === "Tetrax");
    return d.bounds[1] > 1000;
  });
  assert.ok((await box(page, PANEL)).x > panel.x, "the panel moved");
  for (const order of [
    ["Contour", "Transformation", "Calques", "Mesures"],
    ["Mesures", "Calques", "Transformation", "Contour"],
  ]) {
    for (const name of order) await openPalette(page, name);
    await settle(page);
    for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      await settle(page);
      const r = await room(page);
      const shown = [["Tetrax", await box(page, PANEL)]];
      for (const name of order) shown.push([name, await box(page, PALETTES[name])]);
      for (const [name, b] of shown) assertWhole(b, r, `${order.join(", ")} at ${size.width}: ${name}`);
      for (let i = 0; i < shown.length; ++i)
        for (let j = i + 1; j < shown.length; ++j) {
          const [[n1, a], [n2, b]] = [shown[i], shown[j]];
          const apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
          assert.ok(
            apart,
            `${order.join(", ")} at ${size.width}: ${n1} ${JSON.stringify(a)} covers ${n2} ${JSON.stringify(b)}`,
          );
        }
      await h.screenshot(page, `palettes-${order[0]}-${size.width}x${size.height}`);
    }
    await page.setViewportSize(h.VIEWPORT);
    for (const name of order) await clickCentre(page, `${PALETTES[name]} .close`);
    await h.until(page, (st) => !st.edit.transformPalette && !st.edit.contourPalette);
  }
});

test("a palette dragged against the menu bar or off the window, or left out by a smaller one, stays whole", async () => {
  const { page } = s;
  if (!(await page.locator("#layers").isVisible())) await openPalette(page, "Calques");
  await settle(page);
  // Up against the menu bar and past it: the menus stay in reach.
  await drag(page, "#layers .title span", -400, -2000);
  let r = await room(page);
  assertWhole(await box(page, "#layers"), r, "dragged up");
  const fenetre = await box(page, '#menubar .menu-title[data-menu="Fenêtre"]');
  const under = await page.evaluate(
    ([x, y]) => document.elementFromPoint(x, y)?.closest("#menubar") !== null,
    [fenetre.x + fenetre.width / 2, fenetre.y + fenetre.height / 2],
  );
  assert.ok(under, "« Fenêtre » is not covered");
  // Off the right and the bottom of a large window, then the window made smaller.
  await page.setViewportSize({ width: 1920, height: 1080 });
  await drag(page, "#layers .title span", 3000, 3000);
  assertWhole(await box(page, "#layers"), await room(page), "dragged off the window");
  await page.setViewportSize(h.VIEWPORT);
  await settle(page);
  r = await room(page);
  assertWhole(await box(page, "#layers"), r, "the window made smaller");
  await h.screenshot(page, "palettes-after-resize");
  // Closed and opened again there, it is still whole.
  await clickCentre(page, "#layers .close");
  await page.locator("#layers").waitFor({ state: "hidden" });
  await openPalette(page, "Calques");
  await settle(page);
  assertWhole(await box(page, "#layers"), r, "opened again");
  assert.deepEqual(page.problems, []);
});

test("where a palette was dragged is where it shows again once the page is loaded again", async () => {
  const { page } = s;
  if (!(await page.locator("#layers").isVisible())) await openPalette(page, "Calques");
  await settle(page);
  await drag(page, "#layers .title span", -300, -200);
  const was = await box(page, "#layers");
  await h.until(
    page,
    (st, [top, left]) => st.edit.palettePlaces?.Calques?.[0] === top && st.edit.palettePlaces.Calques[1] === left,
    [Math.round(was.y), Math.round(was.x)],
  );
  await page.reload();
  await page.waitForFunction(() => window.tetrax && window.tetrax.frames > 0 && window.tetrax.state);
  await page.locator("#layers").waitFor({ state: "visible" });
  await settle(page);
  const now = await box(page, "#layers");
  assert.ok(
    Math.abs(now.x - was.x) <= 1 && Math.abs(now.y - was.y) <= 1,
    `${JSON.stringify(now)} ≠ ${JSON.stringify(was)}`,
  );
  // A palette not moved opens at its own place still.
  await openPalette(page, "Transformation");
  await settle(page);
  const t = await box(page, "#transform");
  assert.ok(Math.abs(t.x + t.width - (1280 - 12)) <= 1, `Transformation at ${JSON.stringify(t)}`);
});
