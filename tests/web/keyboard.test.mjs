// The keyboard and the mouse around dialogs: a modal dialog holds the keyboard, Escape closes the
// About box and abandons a construction, a click beside an alert flashes it (a file key too, and a
// press that opened it ends with it), the rotation slider steps with the arrows and Tab goes through
// the panel in the order of its layout; the application's name in the menu bar is no menu.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

let s;
before(async () => {
  s = await h.session();
  await s.page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(s.page, (st) => st.tools.selected === "Outil Tetrax");
});
after(async () => {
  await s?.close();
});

const activeItem = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const item = el?.closest(".item");
    return {
      id: item ? Number(item.dataset.id) : null,
      dialog: el?.closest(".dialog")?.dataset.name ?? null,
      modal: !!el?.closest(".dialog.modal"),
      tag: el?.tagName ?? null,
    };
  });

test("a modal dialog opens with its first field selected and keeps the keyboard", async () => {
  const { page } = s;
  await h.panelItem(page, 21).dispatchEvent("pointerdown");
  await page.locator("#popups li.item", { hasText: /^Éch\. Perso…$/ }).click();
  const modal = page.locator(".dialog.modal");
  await modal.waitFor({ state: "visible" });
  await page.waitForFunction(
    () => document.activeElement?.closest(".dialog.modal") && document.activeElement.tagName === "INPUT",
  );
  const selection = await page.evaluate(() => {
    const i = document.activeElement;
    return [i.selectionStart, i.selectionEnd, i.value.length];
  });
  assert.ok(selection[0] === 0 && selection[1] === selection[2] && selection[2] > 0, `selection ${selection}`);
  const seen = new Set();
  for (let n = 0; n < 12; ++n) {
    await page.keyboard.press(n % 5 === 4 ? "Shift+Tab" : "Tab");
    const a = await activeItem(page);
    assert.ok(a.modal, `Tab ${n + 1} left the dialog for ${JSON.stringify(a)}`);
    seen.add(a.id);
  }
  assert.ok(seen.size >= 3, `the focus went round the dialog's items: ${[...seen]}`);
  // What lies behind takes no focus, and Return there opens no menu.
  await page.locator('#menubar .menu-title[data-menu="Aide"]').evaluate((b) => b.focus());
  assert.ok((await activeItem(page)).modal || (await activeItem(page)).tag === "BODY", "the menu title took no focus");
  await page.locator("#artboard").evaluate((c) => c.focus());
  assert.notEqual((await activeItem(page)).tag, "CANVAS");
  await page.keyboard.press("Escape");
  await h.until(page, (st) => st.modal === null);
  assert.equal(await page.locator("#popups ul.menu").count(), 0);
});

test("Escape closes the About box", async () => {
  const { page } = s;
  await h.chooseMenu(page, "Aide", "À propos des MRV•Outils…", "MRV•Tetrax…");
  await page.locator(".dialog.modal").waitFor({ state: "visible" });
  await h.until(page, (st) => st.modal !== null);
  await page.keyboard.press("Escape");
  await h.until(page, (st) => st.modal === null);
  assert.deepEqual(await h.refusals(page), []);
});

test("Escape during a construction takes its guide and group away; the next clicks start afresh", async () => {
  const { page } = s;
  await h.clickAt(page, 120, 600);
  await h.clickAt(page, 260, 600);
  await h.moveTo(page, 260, 700);
  await h.until(page, (st) => JSON.stringify(st.document).includes('"guide":true'));
  assert.equal(h.guides(await h.state(page)).length, 1);
  await page.keyboard.press("Escape");
  await h.until(page, (st) => !JSON.stringify(st.document).includes('"guide":true'));
  const st = await h.state(page);
  assert.equal(h.guides(st).length, 0);
  assert.deepEqual(
    h.allArt(st).filter((a) => a.kind === "group" && !(a.children ?? []).length),
    [],
    "no empty group",
  );
  for (const c of [
    [120, 600],
    [260, 600],
    [270, 700],
    [110, 690],
  ])
    await h.clickAt(page, ...c);
  await h.until(page, (st) => JSON.stringify(st.document).includes('"closed":true,"guide":false'));
  const st2 = await h.state(page);
  assert.equal(h.figures(st2).length, 1);
  const P = h.figures(st2)[0].segments.map((g) => g.p);
  assert.ok(Math.abs(P[0][0] - 120) < 0.5 && Math.abs(P[0][1] - 600) < 0.5, `A at ${P[0]}`);
});

test("the rotation slider steps by 1° with the arrows and by 10° with Shift", async () => {
  const { page } = s;
  const slider = h.panelItem(page, 15);
  await slider.focus();
  const v0 = h.item(await h.state(page), 15).value;
  const steps = [
    ["ArrowRight", 1],
    ["Shift+ArrowRight", 10],
    ["ArrowLeft", -1],
    ["Shift+ArrowDown", -10],
    ["ArrowUp", 1],
  ];
  let want = v0;
  for (const [key, d] of steps) {
    await page.keyboard.press(key);
    want += d;
    await h
      .until(
        page,
        (st, w) =>
          Math.abs(st.dialogs.find((x) => x.name === "Tetrax").items.find((i) => i.id === 15).value - w) < 0.01,
        want,
      )
      .catch(() => assert.fail(`${key}: the slider should read ${want}`));
  }
});

test("Tab goes through the panel from top to bottom", async () => {
  const { page } = s;
  await h.panelItem(page, 23).locator("input").focus();
  const order = [];
  for (let n = 0; n < 14; ++n) {
    const a = await activeItem(page);
    if (a.dialog !== "Tetrax" || order.includes(a.id)) break;
    order.push(a.id);
    await page.keyboard.press("Tab");
  }
  const st = await h.state(page);
  const top = (id) => h.item(st, id).rect[0];
  for (let i = 1; i < order.length; ++i) assert.ok(top(order[i]) >= top(order[i - 1]), `Tab order ${order}`);
  for (const id of [23, 25, 15, 5, 11, 3, 7, 9]) assert.ok(order.includes(id), `item ${id} in the Tab order ${order}`);
  assert.deepEqual(page.problems, []);
});

test("a click beside an alert flashes it, with no words of the input lines on the page", async () => {
  const { page } = s;
  await h.typeInto(page, 5, "100");
  const alert = page.locator(".alert");
  await alert.waitFor({ state: "visible" });
  const p = await h.pagePoint(page, 300, 300);
  await page.mouse.click(p.x, p.y);
  await page.waitForFunction(() => document.querySelector(".alert")?.classList.contains("flash"));
  await page.waitForTimeout(100);
  assert.equal(await page.locator("#status").textContent(), "");
  assert.equal(await page.locator(".field-message").count(), 0);
  await alert.locator("button").click();
  await h.until(page, (st) => st.alert === null);
});

// Where a person clicks: the middle of what they see.
async function clickMiddle(page, locator) {
  const b = await locator.boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

test("a press that opens an alert ends with it; under it, a file key flashes it; the next click is taken", async () => {
  const { page } = s;
  // Every text the page puts up from now on, to find the input lines' words among them.
  await page.evaluate(() => {
    window.scriptWords = [];
    new MutationObserver((records) => {
      for (const r of records) {
        const nodes = r.type === "characterData" ? [r.target] : [...r.addedNodes];
        for (const n of nodes)
          if (/adressées|enfoncé|lignes/.test(n.textContent)) window.scriptWords.push(n.textContent);
      }
    }).observe(document.body, { childList: true, characterData: true, subtree: true });
  });
  await h.chooseMenu(page, "Fenêtre", "Calques");
  const lock = page.locator("#layers .layer").first().locator(".lock");
  await clickMiddle(page, lock);
  await h.until(page, (st) => !st.document.layers[0].editable);
  // The tool's first click on a locked layer: the alert opens on the press, the release falls on it.
  const at = await h.pagePoint(page, 150, 650);
  await page.mouse.click(at.x, at.y);
  const alert = page.locator(".alert");
  await alert.waitFor({ state: "visible" });
  assert.match(await alert.textContent(), /Calque verrouillé/);
  await page.keyboard.press("Control+s");
  await page.waitForFunction(() => document.querySelector(".alert")?.classList.contains("flash"));
  await page.waitForTimeout(100);
  assert.equal(await page.locator(".file-box").count(), 0, "no file dialog over the alert");
  await clickMiddle(page, alert.locator("button"));
  await h.until(page, (st) => st.alert === null);
  await clickMiddle(page, lock);
  await h.until(page, (st) => st.document.layers[0].editable);
  await page.mouse.click(at.x, at.y);
  await h
    .until(page, (st) => JSON.stringify(st.document).includes('"guide":true'))
    .catch(async () => assert.fail(`the click after the alert was not taken: ${await h.refusals(page)}`));
  assert.deepEqual(await page.evaluate(() => window.scriptWords), []);
  assert.equal(await page.locator("#status").textContent(), "");
  await page.keyboard.press("Escape");
  await h.until(page, (st) => !JSON.stringify(st.document).includes('"guide":true'));
});

test("the application's name heads the menu bar and opens no menu", async () => {
  const { page } = s;
  const brand = page.locator("#menubar > :first-child");
  assert.equal(await brand.textContent(), "Tetrax");
  await clickMiddle(page, brand);
  await page.waitForTimeout(100);
  assert.equal(await page.locator("#popups ul.menu").count(), 0);
  assert.equal(await brand.evaluate((el) => el.tabIndex), -1, "not a control the keyboard reaches");
  await clickMiddle(page, page.locator('#menubar .menu-title[data-menu="Aide"]'));
  await page.locator("#popups ul.menu").waitFor();
  assert.ok((await page.locator("#popups ul.menu li.item").count()) > 0);
  await page.keyboard.press("Escape");
});
