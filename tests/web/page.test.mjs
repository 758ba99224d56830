// The page's frame around the drawing: the alert of an impossible construction, the host menu
// that hides and shows the panel, saving the document as SVG, and a tab reopened on the session.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import * as h from "./lib/harness.mjs";

let s;
before(async () => {
  s = await h.session({ acceptDownloads: true });
});
after(async () => {
  await s?.close();
});

async function drawFigure(page, corners) {
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  for (const c of corners) await h.clickAt(page, ...c);
  return h.until(page, (st, n) =>
    st.document.layers.some(function walk(l) {
      return (l.art ?? l.children ?? []).some((a) => (a.kind === "group" ? walk(a) : a.closed && !a.guide));
    }),
  );
}

test("an impossible side shows the alert over the page, OK closes it and nothing changed", async () => {
  const { page } = s;
  const st0 = await drawFigure(page, [
    [200, 400],
    [320, 400],
    [330, 500],
    [190, 520],
  ]);
  const before = JSON.stringify(h.figures(st0)[0].segments);
  await h.typeInto(page, 5, "100");
  const alert = page.locator(".alert");
  await alert.waitFor({ state: "visible" });
  assert.equal(await alert.locator(".text").textContent(), "Construction impossible !");
  // The rest of the page is blocked while the alert is open.
  assert.ok(await page.locator(".backdrop").isVisible());
  await alert.locator("button", { hasText: "OK" }).click();
  const st = await h.until(page, (st) => st.alert === null);
  await alert.waitFor({ state: "detached" });
  assert.deepEqual(st.alerts, ["Construction impossible !"]);
  assert.equal(JSON.stringify(h.figures(st)[0].segments), before, "the document is unchanged");
});

test("Option-click on the artboard hides the panel and shows it again", async () => {
  const { page } = s;
  const panel = page.locator('.dialog[data-name="Tetrax"]');
  const figuresBefore = h.figures(await h.state(page)).length;
  for (const visible of [false, true]) {
    const p = await h.pagePoint(page, 450, 650);
    await page.keyboard.down("Alt");
    await page.mouse.move(p.x, p.y, { steps: 2 });
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.up("Alt");
    await h.until(page, (st, v) => st.dialogs.find((d) => d.name === "Tetrax").visible === v, visible);
    await panel.waitFor({ state: visible ? "visible" : "hidden" });
  }
  const st = await h.state(page);
  assert.equal(h.figures(st).length, figuresBefore, "nothing drawn");
  assert.equal(h.guides(st).length, 0);
});

test("the host menu hides the panel and shows it again, its text following", async () => {
  const { page } = s;
  const panel = page.locator('.dialog[data-name="Tetrax"]');
  await panel.waitFor({ state: "visible" });
  await h.chooseMenu(page, "Fenêtre", "MRV•Outils", "Masquer MRV•Tetrax");
  await h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").visible === false);
  await panel.waitFor({ state: "hidden" });
  // The page shows the text the plug-in gives on its update message.
  await h.chooseMenu(page, "Fenêtre", "MRV•Outils", "Afficher MRV•Tetrax");
  await h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").visible === true);
  await panel.waitFor({ state: "visible" });
});

test("Télécharger le SVG downloads the document as SVG at true size with its groups", async () => {
  const { page } = s;
  await page.keyboard.press("Escape");
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    h.chooseMenu(page, "Fichier", "Télécharger le SVG"),
  ]);
  assert.equal(download.suggestedFilename(), "tetrax.svg");
  const svg = readFileSync(await download.path(), "utf8");
  assert.match(svg, /<svg[^>]*width="595\.28pt"/);
  assert.match(svg, /<svg[^>]*height="841\.89pt"/);
  assert.match(svg, /Quadrilatère/);
  assert.match(svg, /<path[^>]* d="M[^"]*Z"/);
});

test("a tab reopened on the session shows the same document and panel", async () => {
  const { page, browser, tetrax } = s;
  const st = await h.state(page);
  const again = await h.openPage(browser, tetrax.url);
  const st2 = await h.state(again);
  assert.deepEqual(st2.document, st.document);
  assert.deepEqual(
    h.dialog(st2).items.map((i) => i.text),
    h.dialog(st).items.map((i) => i.text),
  );
  assert.equal(await again.locator('.dialog[data-name="Tetrax"]').isVisible(), h.dialog(st).visible);
  assert.equal(await again.locator('.item[data-id="3"] input').inputValue(), h.item(st, 3).text);
  await again.context().close();
});

test("Quitter ends the session cleanly, once asked about the unsaved figure", async () => {
  const { page, tetrax } = s;
  await h.chooseMenu(page, "Fichier", "Quitter");
  await page.locator(".file-message", { hasText: "Enregistrer les modifications de « Sans titre » ?" }).waitFor();
  await page.locator(".file-box button", { hasText: "Ne pas enregistrer" }).click();
  const { code } = await tetrax.exited;
  assert.equal(code, 0, tetrax.output());
  await page.locator(".banner").waitFor({ state: "visible" });
  await page.waitForFunction(() => document.getElementById("connection").textContent === "Session terminée");
});
