// « Mesures » over a long document: a plan of a few thousand rooms opened, the palette lists them
// all but holds only the rows in view; scrolled to the end, the last ones are there with their
// numbers; a click on one selects its figure and changes that row alone; the CSV still lists all.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const N = 3000;
const dir = mkdtempSync(join(tmpdir(), "tetrax-measures-list-"));
const docs = join(dir, "Documents", "Tetrax");

// N squares in a grid over the A4 page, each its own figure group; the square of row r, column c
// has a side that grows with its number, so that every row of the list reads differently.
function roomsSvg(n) {
  const W = 595.28,
    H = 841.89,
    cols = 50,
    cell = W / cols;
  const groups = [];
  for (let i = 0; i < n; ++i) {
    const x = (i % cols) * cell + 1,
      y = Math.floor(i / cols) * cell + 1,
      s = 2 + (i % 7);
    const d = `M ${x} ${y} L ${x + s} ${y} L ${x + s} ${y + s} L ${x} ${y + s} Z`;
    groups.push(`<g tetrax:label="Quadrilatère"><path d="${d}" fill="none" stroke="#000000" stroke-width="1"/></g>`);
  }
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:tetrax="urn:x-tetrax:document" version="1.1" width="${W}pt" height="${H}pt" viewBox="0 0 ${W} ${H}">
<g tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 ${H})">
${groups.join("\n")}
</g>
</svg>
`;
}

let s;
before(async () => {
  mkdirSync(docs, { recursive: true });
  const file = join(docs, "plan.svg");
  writeFileSync(file, roomsSvg(N));
  s = await h.session({ dir, extraArgs: [file] });
});
after(async () => {
  await s?.close();
});

// Where a person clicks: the middle of what they see of the element.
async function clickCentre(page, locator) {
  const b = await locator.boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

test("a long list holds the rows in view, scrolls to its end, a click changes one row, the CSV has all", async () => {
  const { page } = s;
  await h.until(page, (st, n) => st.measures.figures.length === n, N, { timeout: 60000 });
  await h.chooseMenu(page, "Fenêtre", "Mesures");
  const palette = page.locator("#measures");
  await palette.waitFor({ state: "visible" });
  await h.until(page, (st) => st.measures.shown);
  const rows = palette.locator("table.figures tbody tr");
  await page.waitForFunction(() => document.querySelectorAll("#measures table.figures tbody tr").length > 0);
  const made = await rows.count();
  assert.ok(made >= 10 && made <= 80, `${made} rows made for ${N} figures`);
  assert.deepEqual(await rows.locator("td.num").evaluateAll((tds) => tds.slice(0, 3).map((t) => t.textContent)), [
    "1",
    "2",
    "3",
  ]);
  const total = await palette.locator(".total").textContent();
  assert.match(total, new RegExp(`^Total \\(${N} figures\\) : `));

  // The wheel over the list, to its end: the last figures are listed, numbered, with their sides.
  const scroller = palette.locator(".scroll");
  const sb = await scroller.boundingBox();
  await page.mouse.move(sb.x + sb.width / 2, sb.y + sb.height / 2);
  for (let i = 0; i < 40 && !(await scroller.evaluate((e) => e.scrollTop + e.clientHeight >= e.scrollHeight - 1)); ++i)
    await page.mouse.wheel(0, 20000);
  await page.waitForFunction(
    (n) =>
      [...document.querySelectorAll("#measures table.figures tbody td.num")].some((t) => t.textContent === String(n)),
    N,
  );
  assert.ok((await rows.count()) <= 80, "as few rows at the end as at the start");
  const st = await h.state(page);
  const last = rows.filter({ has: page.locator("td.num", { hasText: new RegExp(`^${N}$`) }) });
  assert.deepEqual(
    await last.locator("td.n").evaluateAll((tds) => tds.slice(0, 4).map((t) => t.textContent)),
    st.measures.figures[N - 1].sides,
  );
  // The list's own height: the last row's bottom meets the end of the scrolled area.
  const gap = await page.evaluate(() => {
    const sc = document.querySelector("#measures .scroll");
    const trs = [...sc.querySelectorAll("table.figures tbody tr")];
    return sc.getBoundingClientRect().bottom - trs[trs.length - 1].getBoundingClientRect().bottom;
  });
  assert.ok(Math.abs(gap) <= 2, `the last row ends the list (${gap} px)`);
  await h.screenshot(page, "measures-list-end-1280");

  // A click on the row of figure N − 2 selects it; only that row is made again.
  await page.evaluate(() => {
    const body = document.querySelector("#measures table.figures tbody");
    window.rowChanges = { added: 0, removed: 0 };
    new MutationObserver((list) => {
      for (const m of list) {
        window.rowChanges.added += m.addedNodes.length;
        window.rowChanges.removed += m.removedNodes.length;
      }
    }).observe(body, { childList: true });
  });
  const target = rows.filter({ has: page.locator("td.num", { hasText: new RegExp(`^${N - 2}$`) }) });
  await clickCentre(page, target.locator("td.name"));
  await h.until(page, (st, n) => st.edit.selection.length === 1 && st.measures.figures[n - 3].selected, N);
  await page.waitForFunction(() => document.querySelector("#measures table.figures tbody tr.selected"));
  assert.equal(await palette.locator("table.figures tbody tr.selected td.num").textContent(), String(N - 2));
  assert.deepEqual(await page.evaluate(() => window.rowChanges), { added: 1, removed: 1 });
  assert.match(await palette.locator(".total").textContent(), new RegExp(`^Sélection \\(1 figure sur ${N}\\) : `));

  // « Exporter les mesures… »: every figure, not the rows shown.
  await clickCentre(page, palette.locator("button.export"));
  const box = page.locator(".file-box");
  await box.locator(".file-name input").fill("plan");
  await clickCentre(page, box.locator("button", { hasText: "Enregistrer" }));
  const csvFile = join(docs, "plan.csv");
  for (let i = 0; i < 100 && !existsSync(csvFile); ++i) await new Promise((r) => setTimeout(r, 100));
  const lines = readFileSync(csvFile, "utf8").split("\r\n");
  assert.equal(lines.length, N + 3, "header, every figure, total, and the last line's end");
  assert.match(lines[N], new RegExp(`^${N};Quadrilatère;Calque 1;`));
  assert.deepEqual(page.problems, []);
});

// The artwork as the page painted it (only the art that edits touched read again, and only its
// place painted again) against the same document read and painted again whole: the pixels that differ.
function staleArtPixels(page) {
  return page.evaluate(async () => {
    const a = window.tetrax.artboard;
    const pixels = () => a.canvas.getContext("2d").getImageData(0, 0, a.canvas.width, a.canvas.height).data;
    await new Promise((r) => requestAnimationFrame(r));
    const kept = pixels();
    a.artChanged();
    a.draw();
    const fresh = pixels();
    let n = 0;
    for (let i = 0; i < kept.length; ++i) if (kept[i] !== fresh[i]) ++n;
    return n;
  });
}

test("edits over the long document draw the artwork as a whole new reading of it would", async () => {
  const { page } = s;
  const palette = page.locator("#measures");
  // The figure selected above (near the front of the layer's list) deleted, then one at the back.
  await page.keyboard.press("Delete");
  await h.until(page, (st, n) => st.measures.figures.length === n - 1, N);
  assert.equal(await staleArtPixels(page), 0, "after a delete");
  const scroller = palette.locator(".scroll");
  const sb = await scroller.boundingBox();
  await page.mouse.move(sb.x + sb.width / 2, sb.y + sb.height / 2);
  for (let i = 0; i < 40 && (await scroller.evaluate((e) => e.scrollTop)) > 0; ++i) await page.mouse.wheel(0, -20000);
  await page.waitForFunction(() => document.querySelector("#measures table.figures tbody td.num")?.textContent === "1");
  await clickCentre(page, palette.locator("table.figures tbody tr").nth(1).locator("td.name"));
  await h.until(page, (st) => st.measures.figures[1].selected);
  await page.keyboard.press("Delete");
  await h.until(page, (st, n) => st.measures.figures.length === n - 2, N);
  assert.equal(await staleArtPixels(page), 0, "after a second delete");
  await page.keyboard.press("Control+z");
  await page.keyboard.press("Control+z");
  await h.until(page, (st, n) => st.measures.figures.length === n, N, { timeout: 30000 });
  assert.equal(await staleArtPixels(page), 0, "after both undone");

  // A figure drawn in the free top of the page, its side typed in the panel.
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  for (const c of [
    [60, 770],
    [200, 770],
    [200, 825],
    [60, 825],
  ])
    await h.clickAt(page, ...c);
  await h.until(page, (st, n) => st.measures.figures.length === n + 1, N);
  assert.equal(await staleArtPixels(page), 0, "after a figure drawn");
  await h.screenshot(page, "measures-list-drawn-1280");
  await h.typeInto(page, 7, "4,5");
  await h
    .until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 7).text === "4,50 cm")
    .catch(async (e) => {
      throw new Error(`${e.message}: ${h.item(await h.state(page), 7).text}, ${await h.refusals(page)}`);
    });
  assert.equal(await staleArtPixels(page), 0, "after a side typed");
  await h.screenshot(page, "measures-list-edited-1280");
  assert.deepEqual(page.problems, []);
});
