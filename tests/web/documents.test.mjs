// Documents in the page: open one from the host's file dialog, draw in it, save with Ctrl-S, reload
// the page and find it there; Nouveau asks about unsaved changes; a PNG placed as a plan with a
// figure drawn over it; the true-size PDF exported and printed.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { encodePng } from "./lib/png.mjs";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-docs-"));
const docs = join(dir, "Documents", "Tetrax");
mkdirSync(join(docs, "plans"), { recursive: true });
writeFileSync(
  join(docs, "plans", "étage.svg"),
  `<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 210 297">
     <g xmlns:e="urn:e" e:groupmode="layer" e:label="Étage"><rect x="10" y="10" width="50" height="30"/></g>
     <text>titre</text></svg>`,
);

let s;
before(async () => {
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

// A PNG of one colour, w × h pixels.
function png(w, hgt, rgb) {
  const px = new Uint8Array(w * hgt * 3);
  for (let i = 0; i < w * hgt; ++i) px.set(rgb, i * 3);
  return encodePng(w, hgt, 3, px);
}

async function drawSquare(page, x, y, side = 100) {
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  const before = h.figures(await h.state(page)).length;
  for (const [dx, dy] of [
    [0, 0],
    [side, 0],
    [side, side],
    [0, side],
  ])
    await h.clickAt(page, x + dx, y + dy);
  // (The condition runs in the page: it counts the closed paths itself.)
  return h.until(
    page,
    (st, n) => {
      let k = 0;
      const walk = (list) => {
        for (const a of list ?? []) a.kind === "group" ? walk(a.children) : (k += a.closed && !a.guide ? 1 : 0);
      };
      for (const l of st.document.layers) walk(l.art);
      return k > n;
    },
    before,
  );
}
// The figures drawn with the tool (the opened file's rectangle is a closed path too).
const h_figures = (st) => h.figures(st).filter((f) => f.parent === "Quadrilatère").length;

test("a document opened from the file dialog, edited, saved with Ctrl-S, is there after a reload", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Fichier", "Ouvrir…");
  const box = page.locator(".file-box");
  await box.locator("li.folder", { hasText: "plans" }).dblclick();
  await box.locator("li.file", { hasText: "étage.svg" }).click();
  await page.screenshot({ path: join(dir, "dialogue-ouvrir.png") });
  await box.locator("button", { hasText: "Ouvrir" }).click();
  // What the file held that a document cannot is told.
  await page.locator(".file-message", { hasText: "1 texte n'a pas été importé" }).waitFor();
  await page.locator(".file-box button", { hasText: "OK" }).click();
  let st = await h.until(page, (st) => st.file.name === "étage.svg" && !st.file.dirty);
  assert.equal(st.document.layers[0].title, "Étage");
  assert.equal(await page.title(), "étage.svg — Tetrax");

  st = await drawSquare(page, 200, 400);
  st = await h.until(page, (st) => st.file.dirty);
  assert.equal(await page.title(), "• étage.svg — Tetrax");
  assert.equal(await page.locator("#document-name").textContent(), "• étage.svg");

  await page.keyboard.press("Control+s");
  await h.until(page, (st) => !st.file.dirty);
  const saved = readFileSync(join(docs, "plans", "étage.svg"), "utf8");
  assert.match(saved, /tetrax:label="Quadrilatère"/);

  await page.reload();
  await page.waitForFunction(() => window.tetrax && window.tetrax.frames > 0 && window.tetrax.state);
  st = await h.state(page);
  assert.equal(st.file.name, "étage.svg");
  assert.equal(h_figures(st), 1);
  assert.equal(await page.title(), "étage.svg — Tetrax");
});

test("Nouveau with unsaved changes asks first: Annuler keeps them, Ne pas enregistrer lets them go", async () => {
  const { page } = s;
  await drawSquare(page, 100, 200, 60);
  await h.until(page, (st) => st.file.dirty);
  await page.keyboard.press("Control+n");
  const q = page.locator(".file-message");
  await q.waitFor();
  assert.equal(await q.textContent(), "Enregistrer les modifications de « étage.svg » ?");
  assert.deepEqual(await page.locator(".file-box button").allTextContents(), [
    "Enregistrer",
    "Ne pas enregistrer",
    "Annuler",
  ]);
  await page.screenshot({ path: join(dir, "question.png") });
  await page.locator(".file-box button", { hasText: "Annuler" }).click();
  let st = await h.state(page);
  assert.equal(st.file.name, "étage.svg");
  assert.equal(h_figures(st), 2);

  await h.chooseMenu(page, "Fichier", "Nouveau");
  await page.locator(".file-box button", { hasText: "Ne pas enregistrer" }).click();
  st = await h.until(page, (st) => st.file.name === "Sans titre");
  assert.equal(st.file.dirty, false);
  assert.equal(h_figures(st), 0);
  // The file on disk kept what was saved.
  assert.equal((readFileSync(join(docs, "plans", "étage.svg"), "utf8").match(/<path/g) ?? []).length, 2);
});

test("an imported PNG lies on a locked layer « Plan » under the others, and a figure is drawn over it", async () => {
  const { page } = s;
  const chooser = page.waitForEvent("filechooser");
  await h.chooseMenu(page, "Fichier", "Importer une image…");
  await (await chooser).setFiles({ name: "plan.png", mimeType: "image/png", buffer: png(60, 40, [30, 90, 200]) });
  let st = await h.until(page, (st) => st.document.layers.some((l) => l.title === "Plan"));
  const plan = st.document.layers[st.document.layers.length - 1];
  assert.equal(plan.title, "Plan");
  assert.equal(plan.editable, false);
  assert.equal(plan.art[0].kind, "image");
  assert.deepEqual(plan.art[0].pixels, [60, 40]);
  // No resolution in the file: fitted to the artboard's width, centred.
  assert.ok(Math.abs(plan.art[0].matrix[0] * 60 - st.document.artboard.width) < 0.01);
  st = await drawSquare(page, 250, 420, 80);
  assert.equal(h_figures(st), 1);
  assert.equal(st.document.layers[st.document.currentLayer].title, "Calque 1");
  // The image is drawn: the artboard shows its blue under the figure.
  await page.waitForFunction(
    () => {
      const a = window.tetrax.artboard;
      const [x, y] = a.toView(100, 421);
      const ratio = window.devicePixelRatio || 1;
      const d = a.canvas.getContext("2d").getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data;
      return d[2] > 150 && d[0] < 80;
    },
    null,
    { timeout: 10000 },
  );
  await page.screenshot({ path: join(dir, "plan.png") });
});

test("the PDF is exported into the documents folder and printed at true size", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Fichier", "Exporter en PDF…");
  const box = page.locator(".file-box");
  assert.equal(await box.locator(".file-name input").inputValue(), "sans titre.pdf");
  await box.locator(".file-name input").fill("mesures");
  await box.locator("button", { hasText: "Enregistrer" }).click();
  await page.waitForFunction(() => !document.querySelector(".file-box"));
  await h.until(page, () => true);
  for (let i = 0; i < 50 && !existsSync(join(docs, "mesures.pdf")); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.equal(readFileSync(join(docs, "mesures.pdf")).subarray(0, 5).toString(), "%PDF-");

  // Ctrl-P: the same PDF, opened for the browser's printing.
  await page.waitForFunction(() => !window.tetrax.files.busy); // the export's answer is in
  await page.keyboard.press("Control+p");
  await page.waitForFunction(() => window.tetrax.pdf);
  const pdf = await page.evaluate(() => window.tetrax.pdf);
  assert.equal(pdf.head, "JVBERi0x"); // "%PDF-1"
  assert.ok(pdf.size > 1000);
  assert.deepEqual(page.problems, []);
});

test("a file from the user's computer opens as a new document that Ctrl-S saves under its name", async () => {
  const { page } = s;
  await page.keyboard.press("Control+o");
  await page.locator(".file-box button", { hasText: "Ne pas enregistrer" }).click(); // the plan and its figure
  const chooser = page.waitForEvent("filechooser");
  await page.locator(".file-box button", { hasText: "Depuis cet ordinateur…" }).click();
  await (
    await chooser
  ).setFiles({
    name: "maison.svg",
    mimeType: "image/svg+xml",
    buffer: Buffer.from(
      "<svg xmlns='http://www.w3.org/2000/svg' width='10cm' height='5cm'><circle cx='50' cy='50' r='20'/></svg>",
    ),
  });
  let st = await h.until(page, (st) => st.file.name === "maison.svg");
  assert.equal(st.file.dirty, true);
  assert.ok(Math.abs(st.document.artboard.width - 283.46) < 0.01);
  await page.waitForFunction(() => !window.tetrax.files.busy);
  await page.keyboard.press("Control+s");
  const box = page.locator(".file-box");
  assert.equal(await box.locator(".file-name input").inputValue(), "maison.svg");
  await box.locator("button", { hasText: "Enregistrer" }).click();
  st = await h.until(page, (st) => !st.file.dirty);
  assert.match(readFileSync(join(docs, "maison.svg"), "utf8"), /width="283\.46\d*pt"/);
  assert.deepEqual(page.problems, []);
});

test("a file picker closed without choosing a file leaves the file actions working", async () => {
  const { page } = s;
  const centre = async (locator) => {
    const r = await locator.boundingBox();
    await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  };
  await page.keyboard.press("Control+o");
  const chooser = page.waitForEvent("filechooser");
  await centre(page.locator(".file-box button", { hasText: "Depuis cet ordinateur…" }));
  // The person closes the system's dialog without a file: the browser says so with « cancel ».
  await (await chooser).element().evaluate((el) => el.dispatchEvent(new Event("cancel")));
  await page.waitForFunction(() => !window.tetrax.files.busy, null, { timeout: 3000 });
  await page.keyboard.press("Control+o");
  const box = page.locator(".file-box");
  await box.waitFor({ state: "visible" });
  await centre(box.locator("button", { hasText: "Annuler" }));
  await box.waitFor({ state: "detached" });
  assert.deepEqual(page.problems, []);
});
