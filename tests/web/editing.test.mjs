// A new user edits with the host's tools: selects an earlier figure and moves it with the arrows,
// deletes it and takes the deletion back, draws a rectangle and a pen path, measures, zooms and pans, and hides and locks a layer
// in « Calques ».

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

const tool = async (page, title) => {
  await page.locator(`.tool[data-title="${title}"]`).click();
  await h.until(page, (st, t) => st.tools.selected === t, title);
};

async function drag(page, [h0, v0], [h1, v1], mods = []) {
  await h.moveTo(page, h0, v0);
  for (const m of mods) await page.keyboard.down(m);
  await page.mouse.down();
  await h.moveTo(page, h1, v1, 6);
  await page.mouse.up();
  for (const m of mods) await page.keyboard.up(m);
}

const topArt = (st) => st.document.layers[st.document.currentLayer].art;

test("an earlier figure: selected, moved with the arrows, deleted", async () => {
  const { page } = s;
  await tool(page, "Outil Tetrax");
  for (const c of [
    [200, 400],
    [320, 400],
    [330, 500],
    [190, 520],
  ])
    await h.clickAt(page, ...c);
  await h.until(page, (st) => JSON.stringify(st.document.layers).includes('"closed":true'));
  await tool(page, "Outil Sélection");
  // The tool tells what it does and its key.
  assert.match(await page.locator('.tool[data-title="Outil Sélection"]').getAttribute("title"), /\(V\)/);
  await h.clickAt(page, 260, 400); // on the figure's bottom side
  let st = await h.until(page, (st) => st.edit.selection.length === 1);
  const [l, b] = st.edit.bounds;
  await h.screenshot(page, "editing-selected");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Shift+ArrowUp");
  st = await h.until(page, (st, lb) => st.edit.bounds && st.edit.bounds[0] !== lb[0] && st.edit.bounds[1] !== lb[1], [
    l,
    b,
  ]);
  assert.deepEqual(
    [st.edit.bounds[0] - l, st.edit.bounds[1] - b].map((x) => Math.round(x * 1000) / 1000),
    [1, 10],
  );
  await page.keyboard.press("Delete");
  st = await h.until(page, (st) => !JSON.stringify(st.document.layers).includes('"closed":true'));
  assert.equal(st.edit.lastStep, "Suppression");
  assert.deepEqual(st.edit.selection, []);
  assert.equal(st.history.undo, "Suppression");
  // « Annuler Suppression »: the figure is back where the arrows left it, selected again.
  await page.keyboard.press("Control+z");
  st = await h.until(
    page,
    (st) => JSON.stringify(st.document.layers).includes('"closed":true') && st.edit.selection.length === 1,
  );
  assert.deepEqual(
    [st.edit.bounds[0] - l, st.edit.bounds[1] - b].map((x) => Math.round(x * 1000) / 1000),
    [1, 10],
  );
  assert.equal(st.history.redo, "Suppression");
  await page.keyboard.press("Delete");
  await h.until(page, (st) => !JSON.stringify(st.document.layers).includes('"closed":true'));
});

test("a rectangle, a square, a pen path and a measure", async () => {
  const { page } = s;
  await page.keyboard.press("m");
  await h.until(page, (st) => st.tools.selected === "Outil Rectangle");
  assert.equal(await page.locator("#artboard").evaluate((c) => c.style.cursor), "crosshair");
  await drag(page, [100, 600], [220, 680]);
  let st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art.length === 1);
  assert.equal(topArt(st)[0].segments.length, 4);
  await drag(page, [300, 600], [360, 700], ["Shift"]);
  st = await h.until(page, (st) => st.document.layers[st.document.currentLayer].art.length === 2);
  const [l, b, r, t] = st.edit.bounds;
  assert.ok(Math.abs(r - l - (t - b)) < 0.01, `a square: ${st.edit.bounds}`);

  await page.keyboard.press("p");
  await h.until(page, (st) => st.tools.selected === "Outil Plume");
  for (const c of [
    [100, 200],
    [200, 260],
    [260, 180],
  ])
    await h.clickAt(page, ...c);
  await h.moveTo(page, 300, 150);
  st = await h.until(page, (st) => st.edit.preview?.kind === "pen");
  await h.screenshot(page, "editing-pen");
  await page.keyboard.press("Enter");
  st = await h.until(page, (st) => st.edit.lastStep === "Tracé à la plume");
  assert.equal(topArt(st)[0].segments.length, 3);
  assert.equal(topArt(st)[0].closed, false);

  await page.keyboard.press("u");
  await h.until(page, (st) => st.tools.selected === "Outil Mesure");
  await drag(page, [100, 100], [100 + 72, 100]);
  st = await h.until(page, (st) => st.edit.measure !== null && /Distance : 2,54 cm/.test(st.edit.info));
  assert.match(
    await page.locator("#info").textContent(),
    /Distance : 2,54 cm {3}Angle : 0,0° {3}Δx : 2,54 cm {3}Δy : 0,00 cm/,
  );
  await h.screenshot(page, "editing-measure");
});

test("the zoom tool zooms about the point and the hand scrolls", async () => {
  const { page } = s;
  await page.keyboard.press("z");
  await h.until(page, (st) => st.tools.selected === "Outil Zoom");
  const z0 = await page.evaluate(() => window.tetrax.artboard.zoom);
  const at = await h.pagePoint(page, 200, 300);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction((z0) => window.tetrax.artboard.zoom > z0 * 1.2, z0);
  // The point clicked stays under the pointer (the y axis goes up: dragging down shows what is above).
  const [dh, dv] = await h.docPointOfPage(page, at.x, at.y);
  assert.ok(Math.abs(dh - 200) < 2 && Math.abs(dv - 300) < 2, `under the pointer: ${dh} ${dv}`);
  await h.screenshot(page, "editing-zoomed");

  await page.keyboard.press("h");
  await h.until(page, (st) => st.tools.selected === "Outil Main");
  const c0 = await page.evaluate(() => [window.tetrax.artboard.cx, window.tetrax.artboard.cy]);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x + 60, at.y + 40, { steps: 5 });
  await page.mouse.up();
  const c1 = await page
    .waitForFunction((c0) => {
      const a = window.tetrax.artboard;
      return a.cx < c0[0] - 1 && a.cy > c0[1] + 1 ? [a.cx, a.cy] : null;
    }, c0)
    .then((x) => x.jsonValue());
  const zoom = await page.evaluate(() => window.tetrax.artboard.zoom);
  assert.ok(
    Math.abs((c0[0] - c1[0]) * zoom - 60) < 3 && Math.abs((c1[1] - c0[1]) * zoom - 40) < 3,
    `the view followed the hand: ${c0} → ${c1} at ${zoom}`,
  );
  await page.keyboard.press("Control+0");
});

test("« Calques »: the layers with a hidden and a locked one", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Fenêtre", "Calques");
  const palette = page.locator("#layers");
  await palette.waitFor({ state: "visible" });
  await palette.locator("button.new").click();
  await h.until(page, (st) => st.document.layers.length === 2 && st.document.currentLayer === 0);
  await palette.locator(".layer").first().locator(".name").dblclick();
  await palette.locator("input.rename").fill("Esquisse");
  await palette.locator("input.rename").press("Enter");
  await h.until(page, (st) => st.document.layers[0].title === "Esquisse");
  const lower = palette.locator(".layer").nth(1);
  await lower.locator(".eye").click();
  await h.until(page, (st) => st.document.layers[1].visible === false);
  await h.screenshot(page, "editing-layers");
  await lower.locator(".eye").click();
  await lower.locator(".lock").click();
  let st = await h.until(page, (st) => st.document.layers[1].visible && !st.document.layers[1].editable);
  assert.equal(await lower.locator(".lock").getAttribute("aria-pressed"), "true");
  // Art on the locked layer is not selected any more.
  await tool(page, "Outil Sélection");
  await page.keyboard.press("Control+a");
  await page.waitForTimeout(200);
  st = await h.state(page);
  assert.deepEqual(st.edit.selection, [], "nothing selectable on the locked layer");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(200);
  assert.ok(await palette.isVisible());
  await h.screenshot(page, "editing-layers-1920");
  assert.deepEqual(page.problems, []);
});
