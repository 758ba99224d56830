// Editing from the panel, as a user does in the page: a side typed after drawing, the shape menu,
// the rotation slider, the drawing scale, the preferences dialog, the About box and the help.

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

const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const figure = (st) => h.figures(st)[0]?.segments.map((g) => g.p);
const hasFigure = (st) =>
  st.document.layers.some(function walk(l) {
    return (l.art ?? l.children ?? []).some((a) => (a.kind === "group" ? walk(a) : a.closed && !a.guide));
  });

test("after drawing, a side typed in the panel changes the figure and its label", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  for (const c of [
    [150, 350],
    [330, 350],
    [330, 480],
    [150, 480],
  ])
    await h.clickAt(page, ...c);
  await h.until(page, hasFigure);
  await h.typeInto(page, 7, "4,5");
  const st = await h.until(
    page,
    (st) => st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 7).text === "4,50 cm",
  );
  const P = figure(st);
  assert.ok(Math.abs(dist(P[2], P[3]) - 4.5 * h.POINTS_PER_CM) < 0.05, `CD is 4,5 cm (${dist(P[2], P[3])} pt)`);
  const labels = h.labels(st);
  if (labels.length) assert.ok(labels.includes("4,50 cm"), `labels ${labels}`);
});

test("ticking Carré in the panel menu marks it and the next figure is a square", async () => {
  const { page } = s;
  await h.choosePanelMenu(page, "Carré");
  const st = await h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").menu.entries[0].checked);
  assert.equal(h.dialog(st).menu.entries[0].text, "Carré");
  // The check mark shows when the menu opens again.
  await page.locator('.dialog[data-name="Tetrax"] .titlebar .flyout').dispatchEvent("pointerdown");
  assert.ok(await page.locator("#popups li.item.checked", { hasText: "Carré" }).isVisible());
  await page.keyboard.press("Escape");
  const count = h.figures(st).length;
  await h.clickAt(page, 380, 200);
  await h.clickAt(page, 480, 200);
  const st2 = await h.until(
    page,
    (st, n) =>
      st.document.layers
        .flatMap(function all(l) {
          return (l.art ?? l.children ?? []).flatMap((a) => (a.kind === "group" ? all(a) : [a]));
        })
        .filter((a) => a.closed && !a.guide).length > n,
    count,
  );
  const sq = h.allArt(st2).find((a) => a.kind === "group" && a.name === "Carré");
  assert.ok(sq, "the new figure's group is named Carré");
  const P = sq.children.find((a) => a.kind === "path").segments.map((g) => g.p);
  const sides = [0, 1, 2, 3].map((i) => dist(P[i], P[(i + 1) % 4]));
  for (const side of sides) assert.ok(Math.abs(side - sides[0]) < 0.05, `square sides ${sides}`);
  await h.choosePanelMenu(page, "Carré"); // untick for the tests that follow
  await h.until(page, (st) => !st.dialogs.find((d) => d.name === "Tetrax").menu.entries[0].checked);
});

test("dragging the rotation slider turns the last figure about A", async () => {
  const { page } = s;
  const st0 = await h.state(page);
  const before = figure(st0);
  const v0 = h.item(st0, 15).value;
  const slider = h.panelItem(page, 15);
  const box = await slider.boundingBox();
  const xOf = (deg) => box.x + (box.width * (deg + 180)) / 360;
  const target = v0 > 0 ? -60 : 60;
  await page.mouse.move(xOf(v0), box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(xOf(target), box.y + box.height / 2, { steps: 8 });
  await page.mouse.up();
  const st = await h.until(
    page,
    (st, t) => Math.abs(st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 15).value - t) < 3,
    target,
  );
  const angle = h.item(st, 15).value;
  const P = figure(st);
  assert.ok(dist(P[0], before[0]) < 0.05, "A stays");
  // The figure is turned so that the direction from A to D has the slider's angle.
  const ad = (Math.atan2(P[3][1] - P[0][1], P[3][0] - P[0][0]) * 180) / Math.PI;
  const off = ((ad - angle + 540) % 360) - 180;
  assert.ok(Math.abs(off) < 1, `A→D at ${ad}°, slider at ${angle}°`);
  assert.ok(Math.abs(dist(P[0], P[1]) - dist(before[0], before[1])) < 0.05, "the sides keep their lengths");
  // The panel's own drawing writes the angle beside the slider.
  assert.ok(
    h.dialog(st).display.some((c) => c.op === "textInRect" && c.text === `${Math.floor(angle)}°`),
    JSON.stringify(h.dialog(st).display.filter((c) => c.op === "textInRect")),
  );
});

test("the maker's web page opens in a new tab", async () => {
  const { page } = s;
  const [tab] = await Promise.all([page.context().waitForEvent("page"), h.panelItem(page, 2).click()]);
  const st = await h.until(page, (st) => st.urls.length > 0);
  assert.match(st.urls[0], /^https?:\/\//);
  assert.deepEqual(await page.evaluate(() => window.tetrax.urls), st.urls);
  assert.equal(await tab.evaluate(() => window.opener), null);
  await tab.close();
});

test("the scale 1/2 doubles the lengths shown, the drawing untouched and its scale 1/2", async () => {
  const { page } = s;
  const st0 = await h.state(page);
  const drawing = (d) => JSON.stringify({ ...d, scale: null });
  const doc = drawing(st0.document);
  const side = h.item(st0, 3).text;
  await h.panelItem(page, 21).dispatchEvent("pointerdown");
  await page.locator("#popups li.item", { hasText: /^1\/2$/ }).click();
  const st = await h.until(
    page,
    (st, side) => st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 3).text !== side,
    side,
  );
  const num = (t) => parseFloat(t.replace(",", "."));
  assert.ok(Math.abs(num(h.item(st, 3).text) - 2 * num(side)) <= 0.011, `${side} → ${h.item(st, 3).text}`);
  assert.equal(drawing(st.document), doc);
  assert.deepEqual(st.document.scale, { drawing: 1, real: 2 }, "the document's scale follows the panel's");
  assert.equal(await h.panelItem(page, 21).textContent(), "1/2");
  assert.ok(h.item(st, 20).visible, "the scale indicator shows");
});

test("the preferences open from the panel menu; the sound switched off is stored on OK", async () => {
  const { page } = s;
  await h.choosePanelMenu(page, "Préférences…");
  const modal = page.locator(".dialog.modal");
  await modal.waitFor({ state: "visible" });
  assert.equal(await modal.locator(".titlebar .title").textContent(), "Préférences (MRV•Tetrax)");
  assert.ok(await page.locator(".backdrop").isVisible(), "the page is blocked behind the dialog");
  const son = modal.locator('.item[data-id="89"]');
  assert.equal(await son.textContent(), "Son");
  assert.ok(await son.locator("input").isChecked());
  await son.click();
  await page.waitForFunction(() => !document.querySelector('.dialog.modal .item[data-id="89"] input').checked);
  await modal.locator('.item.button[data-id="1"]').click();
  const st = await h.until(page, (st) => st.modal === null);
  await modal.waitFor({ state: "detached" });
  assert.deepEqual(st.preferences["MRVTetrax/Son"], { type: "boolean", value: false });
});

test("the About box opens from the menu bar and closes with its button", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Aide", "À propos des MRV•Outils…", "MRV•Tetrax…");
  const modal = page.locator(".dialog.modal");
  await modal.waitFor({ state: "visible" });
  const st = await h.until(page, (st) => st.modal !== null);
  const about = st.dialogs.find((d) => d.modal);
  assert.deepEqual(about.bounds.slice(0, 2), [134, 430]);
  const r = await modal.boundingBox();
  assert.deepEqual([Math.round(r.y), Math.round(r.x)], [134, 430]);
  await modal.locator(".item.button").click();
  await h.until(page, (st) => st.modal === null);
  await modal.waitFor({ state: "detached" });
});

test("the help widens the panel and pages from 1 to 6 and back", async () => {
  const { page } = s;
  await h.choosePanelMenu(page, "Afficher l'aide");
  await h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").size[0] === 412);
  const panel = page.locator('.dialog[data-name="Tetrax"]');
  assert.equal(Math.round((await panel.boundingBox()).width), 412);
  const pageNo = h.panelItem(page, 136);
  const texts = [];
  for (let n = 1; n <= 6; ++n) {
    await page.waitForFunction(
      (n) => document.querySelector('.dialog[data-name="Tetrax"] .item[data-id="136"]').textContent === String(n),
      n,
    );
    texts.push(await h.panelItem(page, 80).textContent());
    if (n < 6) await h.panelItem(page, 81).click();
  }
  assert.equal(new Set(texts).size, 6, "six different pages");
  assert.equal(await h.panelItem(page, 138).textContent(), "6");
  await h.panelItem(page, 82).click();
  await page.waitForFunction(
    () => document.querySelector('.dialog[data-name="Tetrax"] .item[data-id="136"]').textContent !== "6",
  );
  assert.match(await pageNo.textContent(), /^[1-5]$/);
});

// The visible centre of a control, clicked as a person clicks it.
// A snapshot may draw the element again between the look and the click: look again.
async function clickCentre(page, locator) {
  for (let tries = 0; ; ++tries) {
    await locator.waitFor({ state: "visible" });
    const b = await locator.boundingBox();
    if (b) return page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    if (tries === 20) throw new Error(`nothing to click: ${locator}`);
    await page.waitForTimeout(50);
  }
}

test("after « Nouveau » the panel shows no figure's numbers and takes none until the next figure", async () => {
  const { page } = s;
  await clickCentre(page, page.locator('.tool[data-title="Outil Tetrax"]'));
  for (const c of [
    [150, 350],
    [330, 350],
    [330, 480],
    [150, 480],
  ])
    await h.clickAt(page, ...c);
  const at = (st, id) => st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === id);
  await h.until(page, (st) => {
    const t = st.dialogs.find((d) => d.name === "Tetrax").items;
    return t.find((i) => i.id === 23).text === "150" && t.find((i) => i.id === 3).enabled;
  });

  await clickCentre(page, page.locator('#menubar .menu-title[data-menu="Fichier"]'));
  await clickCentre(
    page,
    page
      .locator("#popups ul.menu li.item")
      .filter({ hasText: /^Nouveau$/ })
      .last(),
  );
  // The figure just drawn is unsaved: the question comes first.
  await clickCentre(page, page.locator(".file-box button", { hasText: "Ne pas enregistrer" }));
  const fields = [3, 5, 7, 9, 11, 23, 25];
  const st = await h.until(
    page,
    (st, ids) =>
      st.file.name === "Sans titre" &&
      ids.every((id) => {
        const i = st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === id);
        return i.text === "" && !i.enabled;
      }),
    fields,
  );
  assert.equal(h.figures(st).length, 0);
  assert.equal(h.item(st, 18).text, "Aire=");
  for (const id of fields) {
    const input = h.panelItem(page, id).locator("input");
    assert.equal(await input.inputValue(), "", `field ${id} shows nothing`);
    assert.ok(await input.isDisabled(), `field ${id} is closed`);
  }
  assert.deepEqual(h.labels(st), [], "no labels of the old figure over the new page");
  // A click in side 1 gives it no focus: typing there changes nothing.
  await clickCentre(page, h.panelItem(page, 3));
  assert.equal(await page.evaluate(() => document.activeElement?.closest?.(".item")?.dataset.id ?? null), null);
  await page.keyboard.type("4");
  assert.equal(h.item(await h.state(page), 3).text, "");
  await h.screenshot(page, "panel-new-document");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await h.screenshot(page, "panel-new-document-1920");
  await page.setViewportSize(h.VIEWPORT);

  // The next figure fills the panel again.
  for (const c of [
    [150, 350],
    [330, 350],
    [330, 480],
    [150, 480],
  ])
    await h.clickAt(page, ...c);
  const st2 = await h.until(
    page,
    (st) => st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 3).enabled,
  );
  assert.equal(h.figures(st2).length, 1);
  assert.match(at(st2, 3).text, /^\d+,\d\d cm$/);
  assert.equal(at(st2, 23).text, String(Math.round(figure(st2)[0][0])));
});
