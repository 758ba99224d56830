// The host's file dialog over a folder that an old archive and another system filled: a name that is
// not UTF-8 listed repaired and opened, two spellings of one name told apart; each file saved or
// exported says where it went, and the downloaded SVG keeps the document's name.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-files-"));
const docs = join(dir, "Documents", "Tetrax");
mkdirSync(docs, { recursive: true });
const svg = (width) => `<svg xmlns="http://www.w3.org/2000/svg" width="${width}pt" height="400pt"/>`;
// « plané.svg » in Latin-1, as an old archive wrote it: the byte E9 alone is not UTF-8.
const latin1 = Buffer.concat([Buffer.from(join(docs, "plan")), Buffer.from([0xe9]), Buffer.from(".svg")]);
writeFileSync(latin1, svg(301));
writeFileSync(join(docs, "caf\u00e9.svg"), svg(302)); // composed (NFC)
writeFileSync(join(docs, "cafe\u0301.svg"), svg(303)); // decomposed (NFD), as some systems write it

let s;
before(async () => {
  s = await h.session({ dir, acceptDownloads: true });
});
after(async () => {
  await s?.close();
});

// Where a person clicks: the middle of what they see.
async function click(page, locator, { double = false } = {}) {
  await locator.waitFor({ state: "visible" });
  const b = await locator.boundingBox();
  const [x, y] = [b.x + b.width / 2, b.y + b.height / 2];
  if (double) await page.mouse.dblclick(x, y);
  else await page.mouse.click(x, y);
}

async function menu(page, title, entry) {
  await click(page, page.locator(`#menubar .menu-title[data-menu="${title}"]`));
  await click(
    page,
    page
      .locator("#popups ul.menu li.item")
      .filter({ hasText: new RegExp(`^${entry}$`) })
      .last(),
  );
}

async function open(page, shown) {
  await menu(page, "Fichier", "Ouvrir…");
  const li = page.locator(".file-box li.file").filter({ hasText: shown });
  await click(page, li, { double: true });
  await page.waitForFunction(() => !document.querySelector(".file-box"));
}

const notice = (page) => page.locator("#file-notice").textContent();

test("the dialog lists a Latin-1 name repaired and two spellings of one name apart; each opens its own file", async () => {
  const { page } = s;
  await menu(page, "Fichier", "Ouvrir…");
  const items = page.locator(".file-box li.file");
  await items.first().waitFor();
  assert.deepEqual(await items.allTextContents(), [
    "caf\u00e9.svg (accents composés)",
    "cafe\u0301.svg (accents décomposés)",
    "plan\ufffd.svg",
  ]);
  for (const [width, height] of [
    [1280, 800],
    [1920, 1080],
  ]) {
    await page.setViewportSize({ width, height });
    await h.screenshot(page, `fichiers-noms-${width}`);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await click(page, page.locator(".file-box button", { hasText: "Annuler" }));

  for (const [shown, width] of [
    ["plan\ufffd.svg", 301],
    ["accents décomposés", 303],
    ["accents composés", 302],
  ]) {
    await open(page, shown);
    const st = await h.until(page, (st, w) => st.document.artboard.width === w, width);
    assert.equal(st.file.dirty, false);
  }
  assert.deepEqual(page.problems, []);
});

test("saving and exporting say where the file went; the download is named after the document", async () => {
  const { page } = s;
  await open(page, "plan\ufffd.svg");
  await h.until(page, (st) => st.file.name === "plan\ufffd.svg");
  await page.keyboard.press("Control+s");
  await page.locator("#file-notice", { hasText: "enregistré" }).waitFor();
  assert.equal(await notice(page), `« plan\ufffd.svg » est enregistré dans ${docs}.`);
  await h.screenshot(page, "fichiers-enregistre");
  assert.match(readFileSync(latin1, "utf8"), /<svg/); // written back under its own name

  await menu(page, "Fichier", "Exporter en PDF…");
  await page.locator(".file-box .file-name input").fill("plan");
  await click(page, page.locator(".file-box button", { hasText: "Enregistrer" }));
  await page.locator("#file-notice", { hasText: "plan.pdf" }).waitFor();
  assert.equal(await notice(page), `« plan.pdf » est exporté dans ${docs}.`);
  assert.ok(existsSync(join(docs, "plan.pdf")));

  await menu(page, "Fichier", "Exporter les mesures…");
  await page.locator(".file-box .file-name input").fill("pièces");
  await click(page, page.locator(".file-box button", { hasText: "Enregistrer" }));
  await page.locator("#file-notice", { hasText: "pièces.csv" }).waitFor();
  assert.equal(await notice(page), `« pièces.csv » est exporté dans ${docs}.`);

  await open(page, "accents composés");
  await h.until(page, (st) => st.document.artboard.width === 302);
  const [download] = await Promise.all([page.waitForEvent("download"), menu(page, "Fichier", "Télécharger le SVG")]);
  assert.equal(download.suggestedFilename(), "caf\u00e9.svg");
  assert.deepEqual(page.problems, []);
});
