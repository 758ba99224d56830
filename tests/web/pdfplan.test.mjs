// A plan in PDF imported from the documents folder through « Fichier › Importer un plan PDF… »: the
// page chooser lists both pages, the user ticks the second, both come in on locked layers of their
// own and the first page's measure gives the drawing its scale.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-pdfplan-"));
const docs = join(dir, "Documents", "Tetrax");

// Two pages as a CAD program writes them: an A4 landscape room at 1:50 with its measure, an A4 portrait.
function planPdf() {
  const measure =
    "/VP [<< /Type /Viewport /BBox [0 0 842 595] /Measure << /Type /Measure /Subtype /RL " +
    "/R (1 cm = 0,5 m) /X [<< /Type /NumberFormat /U (m) /C 0.017638889 >>] /D [<< /U (m) /C 1 >>] " +
    "/A [<< /U (m2) /C 1 >>] >> >>]";
  const room = "1 w 100 100 283.465 198.425 re S";
  const line = "0 0 m 200 200 l S";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Contents 5 0 R ${measure} >>`,
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
    `<< /Length ${room.length} >>\nstream\n${room}\nendstream`,
    `<< /Length ${line.length} >>\nstream\n${line}\nendstream`,
  ];
  let text = "%PDF-1.7\n";
  const offsets = [];
  objects.forEach((o, i) => {
    offsets.push(text.length);
    text += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) text += `${String(o).padStart(10, "0")} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return text;
}

let s;
before(async () => {
  mkdirSync(docs, { recursive: true });
  writeFileSync(join(docs, "plans.pdf"), planPdf());
  s = await h.session({ dir });
});
after(async () => {
  await s?.close();
});

// Where a person clicks: the middle of what they see.
async function clickOn(page, locator) {
  const b = await locator.boundingBox();
  assert.ok(b, "visible");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

test("two pages chosen in the page chooser come in at true size, at the plan's scale", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Fichier", "Importer un plan PDF…");
  const dialog = page.locator(".file-box");
  await clickOn(page, dialog.locator(".file-list li", { hasText: /^plans\.pdf$/ }));
  await clickOn(page, dialog.locator("button", { hasText: /^Ouvrir$/ }));

  const chooser = page.locator(".file-box", { hasText: "Pages de « plans.pdf »" });
  await chooser.waitFor();
  const rows = chooser.locator(".pdf-pages li");
  assert.equal(await rows.count(), 2);
  assert.match(await rows.nth(0).textContent(), /^Page 1 — 29,7 × 21,0 cm — 1 tracé — échelle 1\/50$/);
  assert.match(await rows.nth(1).textContent(), /^Page 2 — 21,0 × 29,7 cm — 1 tracé$/);
  assert.ok(await rows.nth(0).locator("img").count(), "a thumbnail");
  await h.screenshot(page, "pdf-pages-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.screenshot(page, "pdf-pages-1920");
  await page.setViewportSize(h.VIEWPORT);

  await clickOn(page, rows.nth(1).locator("span"));
  await clickOn(page, chooser.locator("button", { hasText: /^Importer$/ }));
  const said = page.locator(".file-box .file-message");
  await said.waitFor();
  const text = await said.textContent();
  assert.match(text, /Plan p\. 1 : 1 tracé/);
  assert.match(text, /Échelle du plan : 1\/50 \(1 cm = 0,5 m\)/);
  await clickOn(page, page.locator(".file-box button", { hasText: /^OK$/ }));

  const st = await h.until(page, (st) => st.document.layers.length === 3);
  assert.deepEqual(
    st.document.layers.map((l) => [l.title, l.editable]),
    [
      ["Calque 1", true],
      ["Plan p. 1", false],
      ["Plan p. 2", false],
    ],
  );
  assert.deepEqual(st.document.scale, { drawing: 1, real: 50 });
  assert.equal(st.history.undo, "Importation de plan PDF");
});
