// Undo and redo as a new user meets them: draw a figure, type a side, Ctrl+Z, type another side,
// Ctrl+Shift+Z; the « Édition » menu names what it would take back.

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

const panel = (st) => h.dialog(st);
const fields = async (page) => {
  const out = {};
  for (const id of [3, 5, 7, 9, 11]) out[id] = await h.panelItem(page, id).locator("input").inputValue();
  return out;
};
// What the user sees of the figure: the document, the panel's items and drawing, the labels.
const seen = (st) => ({
  document: st.document,
  items: panel(st).items.map((i) => [i.id, i.text, i.value, i.enabled, i.visible]),
  display: panel(st).display,
  labels: h.labels(st),
});
const editMenu = async (page) => {
  await page.locator('#menubar .menu-title[data-menu="Édition"]').click();
  const entries = await page.locator("#popups ul.menu li.item").evaluateAll((lis) =>
    lis.map((li) => ({
      text: li.textContent,
      enabled: !li.classList.contains("disabled"),
      keys: li.dataset.shortcut,
    })),
  );
  await page.keyboard.press("Escape");
  return entries;
};

test("Ctrl+Z after a typed side gives back the figure, the fields, the drawing and the labels", async () => {
  const { page } = s;
  // (The commands of the host's tools follow these two.)
  assert.deepEqual((await editMenu(page)).slice(0, 2), [
    { text: "Annuler", enabled: false, keys: "Ctrl+Z" },
    { text: "Rétablir", enabled: false, keys: "Ctrl+Maj+Z" },
  ]);
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  for (const c of [
    [150, 350],
    [330, 350],
    [330, 480],
    [150, 480],
  ])
    await h.clickAt(page, ...c);
  const drawn = await h.until(page, (st) => st.history.undo === "Tracé" && st.annotations.length > 0);
  const drawnFields = await fields(page);

  await h.typeInto(page, 3, "5");
  const typed = await h.until(page, (st) => st.history.undo === "Saisie de longueur");
  assert.notDeepEqual(seen(typed).document, seen(drawn).document);
  assert.deepEqual((await editMenu(page))[0], { text: "Annuler Saisie de longueur", enabled: true, keys: "Ctrl+Z" });

  await page.keyboard.press("Control+z"); // the field has the focus, its value committed
  const undone = await h.until(page, (st) => st.history.redo === "Saisie de longueur");
  assert.deepEqual(seen(undone), seen(drawn));
  await page.waitForFunction(
    (v) => document.querySelector('.dialog[data-name="Tetrax"] .item[data-id="3"] input').value === v,
    drawnFields[3],
  );
  assert.deepEqual(await fields(page), drawnFields);
  if (process.env.TETRAX_SCREENSHOTS) {
    for (const size of [{ width: 1920, height: 1080 }, h.VIEWPORT]) {
      await page.setViewportSize(size);
      await page.locator('#menubar .menu-title[data-menu="Édition"]').click();
      await h.screenshot(page, `undo-menu-${size.width}x${size.height}`);
      await page.keyboard.press("Escape");
    }
  }

  // The next side typed acts on the figure as it was drawn: side 1 keeps its drawn length.
  await h.typeInto(page, 5, "4");
  const retyped = await h.until(page, (st) => st.history.undo === "Saisie de longueur" && st.history.redo === "");
  assert.equal(h.item(retyped, 3).text, drawnFields[3]);
  assert.equal(h.item(retyped, 5).text, "4,00 cm");

  // A new step cleared what « Rétablir » would bring back: Ctrl+Shift+Z twice changes nothing.
  await page.locator("#artboard").focus();
  await page.keyboard.press("Control+Shift+z");
  await page.keyboard.press("Control+Shift+z");
  await page.waitForFunction(() => window.tetrax.replies.filter((r) => r.line === "redo").length >= 2);
  const after = await h.state(page);
  assert.deepEqual(seen(after), seen(retyped));
  assert.deepEqual((await editMenu(page))[1], { text: "Rétablir", enabled: false, keys: "Ctrl+Maj+Z" });

  // Ctrl+Z then Ctrl+Y: the typed side 2 goes and comes back.
  await page.keyboard.press("Control+z");
  await h.until(page, (st) => st.history.redo === "Saisie de longueur");
  await page.keyboard.press("Control+y");
  const redone = await h.until(page, (st) => st.history.redo === "" && st.history.undo === "Saisie de longueur");
  assert.deepEqual(seen(redone), seen(retyped));
  assert.deepEqual(page.problems, []);
});

test("« Annuler Tracé » from the menu takes the figure away", async () => {
  const { page } = s;
  while ((await h.state(page)).history.undo !== "Tracé") {
    const before = (await h.state(page)).history.undo;
    await h.chooseMenu(page, "Édition", `Annuler ${before}`);
    await h.until(page, (st, b) => st.history.undo !== b, before);
  }
  await h.chooseMenu(page, "Édition", "Annuler Tracé");
  const st = await h.until(page, (st) => st.history.undo === "");
  assert.equal(h.figures(st).length, 0);
  assert.deepEqual(page.problems, []);
});
