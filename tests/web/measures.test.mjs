// A new user draws two rooms with the tool, opens Fenêtre › Mesures, reads their areas and the
// total, clicks a row to select its figure, changes the unit and exports the measures as CSV, from
// the palette and from « Fichier ».

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-measures-"));
const docs = join(dir, "Documents", "Tetrax");

let s;
before(async () => {
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

// The area that the vertices enclose, in cm², as the palette writes it.
function areaText(points) {
  let a = 0;
  points.forEach((p, i) => {
    const q = points[(i + 1) % 4];
    a += p[0] * q[1] - q[0] * p[1];
  });
  return (Math.abs(a) / 2 / h.POINTS_PER_CM ** 2).toFixed(2).replace(".", ",");
}

async function waitForFile(path) {
  for (let i = 0; i < 50 && !existsSync(path); ++i) await new Promise((r) => setTimeout(r, 100));
  return readFileSync(path, "utf8");
}

async function saveAs(page, name) {
  const box = page.locator(".file-box");
  await box.locator(".file-name input").fill(name);
  await box.locator("button", { hasText: "Enregistrer" }).click();
  await page.waitForFunction(() => !document.querySelector(".file-box"));
}

test("two rooms drawn with the tool, their areas in « Mesures », a row selects, the CSV exported", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  // Clear of the panel, which stands over the artboard's top right corner at 1280 × 800.
  const rooms = [
    [
      [100, 560],
      [300, 560],
      [300, 700],
      [100, 700],
    ],
    [
      [330, 560],
      [420, 560],
      [450, 690],
      [320, 650],
    ],
  ];
  for (const [i, room] of rooms.entries()) {
    for (const c of room) await h.clickAt(page, ...c);
    await h.until(
      page,
      (st, n) => {
        let k = 0;
        const walk = (list) => {
          for (const a of list ?? []) a.kind === "group" ? walk(a.children) : (k += a.closed && !a.guide ? 1 : 0);
        };
        for (const l of st.document.layers) walk(l.art);
        return k === n;
      },
      i + 1,
    );
  }
  const st0 = await h.state(page);
  // Listed front-most first: the palette lists them as they were drawn.
  const drawn = figurePaths(st0)
    .reverse()
    .map((f) => f.segments.map((g) => g.p));
  const expected = drawn.map(areaText);

  await h.chooseMenu(page, "Fenêtre", "Mesures");
  const palette = page.locator("#measures");
  await palette.waitFor({ state: "visible" });
  const rows = palette.locator("table.figures tbody tr");
  await h.until(page, (st) => st.measures.shown && st.measures.figures.length === 2);
  assert.equal(await rows.count(), 2);
  assert.deepEqual(await rows.locator("td.name").allTextContents(), ["Quadrilatère", "Quadrilatère"]);
  assert.deepEqual(await rows.locator("td.area").allTextContents(), expected);
  assert.equal(await palette.locator("th.area").textContent(), "Aire (cm²)");
  const total = (Number(expected[0].replace(",", ".")) + Number(expected[1].replace(",", ".")))
    .toFixed(2)
    .replace(".", ",");
  // (Each area is rounded on its own: the total of the exact areas may differ by a hundredth.)
  const totalText = await palette.locator(".total").textContent();
  assert.match(totalText, /^Total \(2 figures\) : \d+,\d\d cm²$/);
  assert.ok(
    Math.abs(Number(totalText.match(/(\d+,\d\d)/)[1].replace(",", ".")) - Number(total.replace(",", "."))) <= 0.011,
    `${totalText} ≈ ${total}`,
  );
  // The first room's sides, about 200 × 140 points.
  const side = (p, q) => h.cm(Math.hypot(p[0] - q[0], p[1] - q[1])).replace(" cm", "");
  const r0 = drawn[0];
  assert.deepEqual(
    await rows
      .first()
      .locator("td.n")
      .evaluateAll((tds) => tds.slice(0, 4).map((t) => t.textContent)),
    [side(r0[0], r0[1]), side(r0[1], r0[2]), side(r0[2], r0[3]), side(r0[3], r0[0])],
  );
  await h.screenshot(page, "measures-1280");

  // A click on the second row selects its figure, as the selection tool would.
  await rows.nth(1).click();
  let st = await h.until(page, (st) => st.edit.selection.length === 1 && st.measures.total.of === "selection");
  assert.deepEqual(
    st.measures.figures.map((f) => f.selected),
    [false, true],
  );
  await h.until(page, () => true);
  assert.equal(await rows.nth(1).getAttribute("class"), "selected");
  assert.equal(await palette.locator(".total").textContent(), `Sélection (1 figure sur 2) : ${expected[1]} cm²`);
  await h.screenshot(page, "measures-selection-1280");

  // Metres: the texts follow.
  await palette.locator("select.unit").selectOption("m");
  st = await h.until(page, (st) => st.measures.unit === "m");
  await h.until(page, () => true);
  assert.equal(await palette.locator("th.area").textContent(), "Aire (m²)");
  const ab = Math.hypot(r0[0][0] - r0[1][0], r0[0][1] - r0[1][1]);
  assert.equal(
    await rows.first().locator("td.n").first().textContent(),
    (ab / h.POINTS_PER_CM / 100).toFixed(3).replace(".", ","),
  );

  // « Exporter les mesures… » in the palette: a name in the documents folder.
  await palette.locator("button.export").click();
  assert.equal(await page.locator(".file-box .file-name input").inputValue(), "mesures.csv");
  await saveAs(page, "pièces");
  const csv = await waitForFile(join(docs, "pièces.csv"));
  const lines = csv.replace(/^\uFEFF/, "").split("\r\n");
  assert.equal(
    lines[0],
    "N°;Figure;Calque;AB (m);BC (m);CD (m);DA (m);AC (m);BD (m);Angle A (°);Angle B (°);Angle C (°);Angle D (°);Aire (m²)",
  );
  assert.equal(lines.length, 5, "header, two figures, total, and the last line's end");
  assert.match(lines[1], /^1;Quadrilatère;Calque 1;/);
  assert.match(lines[3], /^Total;{13}\d+,\d{4}$/);

  // From « Fichier », in centimetres, over the same file: asked first.
  await palette.locator("select.unit").selectOption("cm");
  await h.until(page, (st) => st.measures.unit === "cm");
  await h.chooseMenu(page, "Fichier", "Exporter les mesures…");
  await page.locator(".file-box .file-name input").fill("pièces");
  await page.locator(".file-box button", { hasText: "Enregistrer" }).click();
  await page.locator(".file-box button", { hasText: "Remplacer" }).click();
  await page.waitForFunction(() => !document.querySelector(".file-box"));
  for (let i = 0; i < 50 && !readFileSync(join(docs, "pièces.csv"), "utf8").includes("(cm)"); ++i)
    await new Promise((r) => setTimeout(r, 100));
  const again = readFileSync(join(docs, "pièces.csv"), "utf8").split("\r\n");
  assert.equal(again[1].split(";").at(-1), expected[0]);
  assert.equal(again[2].split(";").at(-1), expected[1]);

  // Deleted, the figure leaves the list; undone, it comes back.
  await rows.nth(1).click();
  await h.until(page, (st) => st.edit.selection.length === 1);
  await page.keyboard.press("Delete");
  await h.until(page, (st) => st.measures.figures.length === 1 && st.measures.total.of === "all");
  await page.keyboard.press("Control+z");
  await h.until(page, (st) => st.measures.figures.length === 2 && st.measures.shown);

  await page.setViewportSize({ width: 1920, height: 1080 });
  await page.waitForTimeout(200);
  assert.ok(await palette.isVisible());
  await h.screenshot(page, "measures-1920");
  assert.deepEqual(page.problems, []);
});

function figurePaths(st) {
  return h.allArt(st).filter((a) => a.kind === "path" && a.closed && !a.guide && a.parent === "Quadrilatère");
}
