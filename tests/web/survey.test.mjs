// « Objet › Relevé… » as a new user meets it: type the tape measurements of a room, compute, read the
// residuals and the measurement the dialog names, leave it out and compute again, correct it, draw:
// the group « Relevé » appears, and Ctrl+Z takes it back; then place the room on the plan, A and the
// direction of B picked with two clicks. In a small window the buttons stay in the box.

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

// A room of 3,48 × 3,8 m whose diagonal BD is 5,07 m, with BD typed 5 cm too long.
const ROOM = { AB: "3,48 m", BC: "380,8", CD: "3,847 m", DA: "357,2 cm", AC: "5,318 m", BD: "5,12 m" };
const ANGLES = { A: "91,93", B: "93,61", C: "82,96", D: "91,5" };

async function typeSurvey(page, lengths, angles) {
  for (const [name, text] of Object.entries(lengths)) await page.fill(`#survey-${name}`, text);
  for (const [at, text] of Object.entries(angles)) await page.fill(`#survey-angle-${at}`, text);
}

// A click where a person clicks: the visible centre of the control.
async function press(page, locator) {
  await locator.scrollIntoViewIfNeeded();
  const r = await locator.boundingBox();
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
}

async function openSurvey(page) {
  await press(page, page.locator('#menubar .menu-title[data-menu="Objet"]'));
  await press(page, page.locator("#popups ul.menu li.item", { hasText: "Relevé…" }));
  const box = page.locator('[role="dialog"][aria-label="Relevé"]');
  await box.waitFor();
  return box;
}

const verdictIs = (page, re) =>
  page.waitForFunction(
    (src) => new RegExp(src).test(document.querySelector(".survey-verdict")?.textContent ?? ""),
    re.source,
  );

// The drawn room's corners (document points) and its lengths at the document's scale (1/1 here).
function corners(st) {
  const art = st.document.layers[0].art;
  assert.equal(art.length, 1);
  assert.equal(art[0].kind, "group");
  assert.equal(art[0].name, "Relevé");
  const path = art[0].children[0];
  assert.equal(path.closed, true);
  assert.equal(path.segments.length, 4);
  return path.segments.map((g) => g.p);
}
const lengthCm = (p, q) => Math.hypot(q[0] - p[0], q[1] - p[1]) / h.POINTS_PER_CM;

test("the survey names the diagonal typed wrong, leaves it out, then draws the room as a group « Relevé »", async () => {
  const { page } = s;
  const box = await openSurvey(page);
  await typeSurvey(page, ROOM, ANGLES);
  await press(page, box.getByRole("button", { name: "Calculer", exact: true }));
  const verdict = box.locator(".survey-verdict");
  await page.waitForFunction(() => document.querySelector(".survey-verdict")?.textContent !== "");
  assert.match(
    await verdict.textContent(),
    /^La diagonale BD mesurée \(5,12 m\) s'écarte de 5,0 cm de la figure que donnent les autres mesures ; vérifiez-la\.$/,
  );
  assert.equal(await box.locator("tr.named td").first().textContent(), "La diagonale BD");
  assert.equal(await box.locator(".survey-results tbody tr").count(), 10);
  // The residual of the table is another figure than the message's: the legend says what it is.
  assert.match(
    await box.locator(".survey-legend").textContent(),
    /^Résidu : la mesure moins la figure, qui tient compte de toutes les mesures/,
  );
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    await h.screenshot(page, `survey-${size.width}x${size.height}`);
  }
  await page.setViewportSize(h.VIEWPORT);

  // Left out, BD's row shows how far it lies from the room of the others: the message's 5 cm.
  await press(page, box.getByRole("button", { name: "Écarter et recalculer", exact: true }));
  await verdictIs(page, /s'accordent/);
  const bd = box.locator("tr.omitted");
  assert.deepEqual(await bd.locator("td").allTextContents(), [
    "La diagonale BD",
    "5,12 m",
    "5,07 m",
    "5,0 cm",
    "écartée",
  ]);
  assert.match(
    await box.locator(".survey-actions").textContent(),
    /Écartée du calcul : la diagonale BD ; la figure est celle des autres mesures\./,
  );
  await h.screenshot(page, "survey-omitted-1280x800");
  // « Tracer » draws what the others give: BD at 5,07 m, A at the centre of the view.
  await press(page, box.getByRole("button", { name: "Tracer", exact: true }));
  await box.waitFor({ state: "detached" });
  let st = await h.until(page, (x) => x.history.undo === "Relevé");
  let [a, b, , d] = corners(st);
  assert.ok(Math.abs(lengthCm(b, d) - 507) < 0.5, `BD ${lengthCm(b, d)}`);
  assert.ok(
    Math.abs(a[0] - st.view.center[0]) < 0.01 && Math.abs(a[1] - st.view.center[1]) < 0.01,
    `${a} ${st.view.center}`,
  );
  await page.locator("#artboard").focus();
  await page.keyboard.press("Control+z");
  await h.until(page, (x) => x.history.redo === "Relevé" && x.document.layers[0].art.length === 0);

  // Typed again, BD is taken again. A triangle that cannot close is refused in the box, and nothing
  // is drawn.
  await openSurvey(page);
  await page.fill("#survey-AC", "9 m");
  await press(page, box.getByRole("button", { name: "Tracer", exact: true }));
  await page.waitForFunction(() => document.querySelector('.survey-box [role="alert"]')?.textContent !== "");
  assert.match(await box.locator('[role="alert"]').textContent(), /AC \(9 m\) dépasse AB \+ BC/);
  assert.equal(h.allArt(await h.state(page)).length, 0);
  await page.fill("#survey-AC", "5,318 m");
  await page.fill("#survey-BD", "5,07 m");
  await press(page, box.getByRole("button", { name: "Calculer", exact: true }));
  await verdictIs(page, /s'accordent/);
  assert.equal(await box.locator("tr.named, tr.omitted").count(), 0);
  assert.equal(await box.getByRole("button", { name: "Écarter et recalculer", exact: true }).count(), 0);

  await press(page, box.getByRole("button", { name: "Tracer", exact: true }));
  await box.waitFor({ state: "detached" });
  st = await h.until(page, (x) => x.history.undo === "Relevé");
  [a, b] = corners(st);
  // A at the centre of the view, AB along the x axis, 3,48 m at the document's scale (1/1 here).
  assert.ok(
    Math.abs(a[0] - st.view.center[0]) < 0.01 && Math.abs(a[1] - st.view.center[1]) < 0.01,
    `${a} ${st.view.center}`,
  );
  assert.ok(Math.abs(b[1] - a[1]) < 1e-3);
  assert.ok(Math.abs(lengthCm(a, b) - 348) < 1, `${lengthCm(a, b)}`);
  assert.match(await page.locator("#status").textContent(), /^Relevé tracé\./);
  // One step: Ctrl+Z takes the figure back.
  await page.locator("#artboard").focus();
  await page.keyboard.press("Control+z");
  await h.until(page, (x) => x.history.redo === "Relevé" && x.document.layers[0].art.length === 0);
  assert.deepEqual(page.problems, []);
});

test("the room placed on the plan: A on the first click, AB towards the second", async () => {
  const { page } = s;
  // Zoomed out so that the room fits in the view.
  await page.evaluate(() => window.tetrax.artboard.setZoom(0.05));
  const st0 = await h.state(page);
  const [cx, cy] = [st0.view.center[0], st0.view.center[1]];
  const A = [cx - 2000, cy - 2000],
    toward = [cx + 1000, cy + 1000]; // AB at 45°
  const box = await openSurvey(page);
  await press(page, box.getByRole("button", { name: "Placer sur le plan", exact: true }));
  await box.waitFor({ state: "hidden" });
  const hint = page.locator(".survey-place-hint");
  assert.match(await hint.textContent(), /^Cliquez où placer le sommet A sur le plan/);

  // Escape goes back to the box, with nothing drawn; a second go places the room.
  const p = await h.pagePoint(page, ...A);
  await page.mouse.move(p.x, p.y, { steps: 4 });
  await page.mouse.click(p.x, p.y);
  assert.match(await hint.textContent(), /^Cliquez un point de la direction de B/);
  await page.keyboard.press("Escape");
  await box.waitFor({ state: "visible" });
  assert.equal(await hint.isVisible(), false);
  await press(page, box.getByRole("button", { name: "Placer sur le plan", exact: true }));
  await box.waitFor({ state: "hidden" });
  await page.mouse.move(p.x, p.y, { steps: 4 });
  await page.mouse.click(p.x, p.y);
  const pa = await h.docPointOfPage(page, p.x, p.y);
  const q = await h.pagePoint(page, ...toward);
  await page.mouse.move(q.x, q.y, { steps: 6 });
  for (const size of [{ width: 800, height: 600 }, h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    const r = await h.pagePoint(page, ...toward);
    await page.mouse.move(r.x, r.y, { steps: 2 });
    await h.screenshot(page, `survey-placing-${size.width}x${size.height}`);
  }
  await page.setViewportSize(h.VIEWPORT);
  const r = await h.pagePoint(page, ...toward);
  await page.mouse.move(r.x, r.y, { steps: 2 });
  await page.mouse.click(r.x, r.y);
  await box.waitFor({ state: "detached" });
  const st = await h.until(page, (x) => x.history.undo === "Relevé");
  const [a, b, c] = corners(st);
  const pt = await h.docPointOfPage(page, r.x, r.y);
  assert.ok(Math.hypot(a[0] - pa[0], a[1] - pa[1]) < 1, `A ${a} ${pa}`);
  const dir = Math.atan2(pt[1] - pa[1], pt[0] - pa[0]),
    ab = Math.atan2(b[1] - a[1], b[0] - a[0]);
  assert.ok(Math.abs(dir - ab) < 1e-3, `${ab} ${dir}`);
  assert.ok(Math.abs(lengthCm(a, b) - 348) < 1 && Math.abs(lengthCm(b, c) - 380.8) < 1);
  // Counter-clockwise still: C on the left of AB.
  assert.ok((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) > 0);
  assert.match(
    await page.locator("#status").textContent(),
    /^Relevé placé\. AB sur le plan : \d+,?\d* m à l'échelle du document ; sur la figure : 3,48 m\./,
  );
  assert.equal(await hint.isVisible(), false);
  assert.deepEqual(page.problems, []);
});

test("in a window of 800 × 600 the box's buttons stay in the box after « Calculer »", async () => {
  const { page } = s;
  await page.setViewportSize({ width: 800, height: 600 });
  const box = await openSurvey(page);
  await page.fill("#survey-BD", "5,12 m");
  await press(page, box.getByRole("button", { name: "Calculer", exact: true }));
  await verdictIs(page, /s'écarte/);
  await h.screenshot(page, "survey-800x600");
  const frame = await box.boundingBox();
  assert.ok(frame.y >= 0 && frame.y + frame.height <= 600, `${JSON.stringify(frame)}`);
  for (const name of ["Fermer", "Placer sur le plan", "Tracer", "Calculer"]) {
    const r = await box.getByRole("button", { name, exact: true }).boundingBox();
    assert.ok(
      r.x >= frame.x &&
        r.x + r.width <= frame.x + frame.width &&
        r.y >= frame.y &&
        r.y + r.height <= frame.y + frame.height,
      `${name}: ${JSON.stringify(r)} ${JSON.stringify(frame)}`,
    );
  }
  // Still usable there: the named measurement is left out with its button, in view.
  await press(page, box.getByRole("button", { name: "Écarter et recalculer", exact: true }));
  await verdictIs(page, /s'accordent/);
  await press(page, box.getByRole("button", { name: "Fermer", exact: true }));
  await box.waitFor({ state: "detached" });
  await page.setViewportSize(h.VIEWPORT);
  assert.deepEqual(page.problems, []);
});
