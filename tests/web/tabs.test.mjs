// Two tabs on one session: each says in its status bar how many tabs are open on the session, and a
// dialog opened in one is shown in the other as opened there, not as a silent block.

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

const tabsNote = (page) => page.locator("#tabs").textContent();
const elsewhere = (page) => page.locator("#elsewhere").isVisible();

async function clickCentre(page, selector) {
  const r = await page.locator(selector).first().boundingBox();
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
}

test("each tab counts the tabs open on the session, and a dialog opened in one is said so in the other", async () => {
  const one = s.page;
  assert.equal(await tabsNote(one), "", "alone on the session, the page says nothing of tabs");
  const two = await h.openPage(s.browser, s.tetrax.url);
  const three = await h.openPage(s.browser, s.tetrax.url);
  for (const page of [one, two, three]) {
    await page.waitForFunction(
      () => document.getElementById("tabs").textContent === "3 onglets ouverts sur cette session",
    );
  }
  await three.context().close();
  for (const page of [one, two]) {
    await page.waitForFunction(
      () => document.getElementById("tabs").textContent === "2 onglets ouverts sur cette session",
    );
  }
  assert.ok(await one.locator("#statusbar #tabs").isVisible());

  // The About box, opened in the first tab: the second shows it too, and says where it was opened.
  await h.chooseMenu(one, "Aide", "À propos des MRV•Outils…", "MRV•Tetrax…");
  await h.until(two, (st) => st.modal !== null);
  await two.waitForFunction(() => !document.getElementById("elsewhere").hidden);
  assert.match(await two.locator("#elsewhere").textContent(), /ouverte dans un autre onglet/);
  assert.equal(await elsewhere(one), false, "the tab that opened the dialog is not told it was opened elsewhere");
  // A click beside it in the second tab is no silent block either: the note stays, the dialog flashes.
  await two.mouse.click(40, 400);
  assert.ok(await elsewhere(two));
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await two.setViewportSize(size);
    await h.screenshot(two, `tabs-elsewhere-${size.width}x${size.height}`);
  }
  await two.setViewportSize(h.VIEWPORT);
  await one.keyboard.press("Escape");
  await h.until(two, (st) => st.modal === null);
  await two.waitForFunction(() => document.getElementById("elsewhere").hidden);

  // And the other way round, with the scale popup's « Éch. Perso… » chosen in the second tab.
  await clickCentre(two, '.tool[data-title="Outil Tetrax"]');
  await h.until(two, (st) => st.tools.selected === "Outil Tetrax");
  await clickCentre(two, '.dialog[data-name="Tetrax"] .item[data-id="21"]');
  const perso = two.locator("#popups li.item", { hasText: /^Éch\. Perso…$/ });
  const r = await perso.boundingBox();
  await two.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  await h.until(one, (st) => st.modal !== null);
  await one.waitForFunction(() => !document.getElementById("elsewhere").hidden);
  assert.equal(await elsewhere(two), false);
  await two.keyboard.press("Escape");
  await h.until(one, (st) => st.modal === null);
  await one.waitForFunction(() => document.getElementById("elsewhere").hidden);

  await two.context().close();
  await one.waitForFunction(() => document.getElementById("tabs").textContent === "");
  assert.deepEqual([...one.problems, ...two.problems], []);
});
