// « Objet › Relevé… » as a new user meets it: type the tape measurements of a room, compute, read the
// residuals and the measurement the dialog names, correct it, draw: the group « Relevé » appears, and
// Ctrl+Z takes it back.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.close(); });

// A room of 3,48 × 3,8 m whose diagonal BD is 5,07 m, with BD typed 5 cm too long.
const ROOM = { AB: "3,48 m", BC: "380,8", CD: "3,847 m", DA: "357,2 cm", AC: "5,318 m", BD: "5,12 m" };
const ANGLES = { A: "91,93", B: "93,61", C: "82,96", D: "91,5" };

async function typeSurvey(page, lengths, angles) {
  for (const [name, text] of Object.entries(lengths)) await page.fill(`#survey-${name}`, text);
  for (const [at, text] of Object.entries(angles)) await page.fill(`#survey-angle-${at}`, text);
}

test("the survey names the diagonal typed wrong, then draws the room as a group « Relevé »", async () => {
  const { page } = s;
  await page.locator('#menubar .menu-title[data-menu="Objet"]').click();
  await page.locator("#popups ul.menu li.item", { hasText: "Relevé…" }).click();
  const box = page.locator('[role="dialog"][aria-label="Relevé"]');
  await box.waitFor();
  await typeSurvey(page, ROOM, ANGLES);
  await box.getByRole("button", { name: "Calculer" }).click();
  const verdict = box.locator(".survey-verdict");
  await page.waitForFunction(() => document.querySelector(".survey-verdict")?.textContent !== "");
  assert.match(await verdict.textContent(), /^La diagonale BD mesurée \(5,12 m\) s'écarte de 5,0 cm de la figure que donnent les autres mesures ; vérifiez-la\.$/);
  assert.equal(await box.locator("tr.named td").first().textContent(), "La diagonale BD");
  assert.equal(await box.locator(".survey-results tbody tr").count(), 10);
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    await h.screenshot(page, `survey-${size.width}x${size.height}`);
  }
  await page.setViewportSize(h.VIEWPORT);

  // A triangle that cannot close is refused in the box, and nothing is drawn.
  await page.fill("#survey-AC", "9 m");
  await box.getByRole("button", { name: "Tracer" }).click();
  await page.waitForFunction(() => document.querySelector('.survey-box [role="alert"]')?.textContent !== "");
  assert.match(await box.locator('[role="alert"]').textContent(), /AC \(9 m\) dépasse AB \+ BC/);
  assert.equal(h.allArt(await h.state(page)).length, 0);

  await page.fill("#survey-AC", "5,318 m");
  await page.fill("#survey-BD", "5,07 m");
  await box.getByRole("button", { name: "Calculer" }).click();
  await page.waitForFunction(() => /s'accordent/.test(document.querySelector(".survey-verdict")?.textContent ?? ""));
  assert.equal(await box.locator("tr.named").count(), 0);

  await box.getByRole("button", { name: "Tracer" }).click();
  await box.waitFor({ state: "detached" });
  const st = await h.until(page, (x) => x.history.undo === "Relevé");
  const art = st.document.layers[0].art;
  assert.equal(art.length, 1);
  assert.equal(art[0].kind, "group");
  assert.equal(art[0].name, "Relevé");
  const path = art[0].children[0];
  assert.equal(path.closed, true);
  assert.equal(path.segments.length, 4);
  // A at the centre of the view, AB along the x axis, 3,48 m at the document's scale (1/1 here).
  const [a, b] = path.segments.map((g) => g.p);
  assert.ok(Math.abs(a[0] - st.view.center[0]) < 0.01 && Math.abs(a[1] - st.view.center[1]) < 0.01, `${a} ${st.view.center}`);
  assert.ok(Math.abs(b[1] - a[1]) < 1e-3);
  assert.ok(Math.abs((b[0] - a[0]) / h.POINTS_PER_CM - 348) < 1, `${b[0] - a[0]}`);
  assert.match(await page.locator("#status").textContent(), /^Relevé tracé\./);
  // One step: Ctrl+Z takes the figure back.
  await page.locator("#artboard").focus();
  await page.keyboard.press("Control+z");
  await h.until(page, (x) => x.history.redo === "Relevé" && x.document.layers[0].art.length === 0);
  assert.deepEqual(page.problems, []);
});
