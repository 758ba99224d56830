// Every text of the panel and of its dialogs fits its item's rectangle as the page draws it: the
// fields' lengths, the help pages, the scale fields, the preferences, the About box, the texts of the
// dialogs' own drawing.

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

// The texts of the shown dialogs that do not fit their rectangles, measured in the page's fonts.
function overflows(page) {
  return page.evaluate(async () => {
    const { admFont } = await import("/js/draw.js");
    const ctx = document.createElement("canvas").getContext("2d");
    const width = (font, text) => {
      ctx.font = font;
      return ctx.measureText(text).width;
    };
    const out = [];
    for (const d of document.querySelectorAll(".dialog")) {
      if (d.style.display === "none") continue;
      const name = d.dataset.name;
      for (const el of d.querySelectorAll(".item")) {
        if (el.classList.contains("hidden") || el.classList.contains("slider")) continue;
        const input = el.querySelector("input[type=text]");
        if (input) {
          const cs = getComputedStyle(input);
          const room = input.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
          const w = width(`${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`, input.value);
          if (w > room) out.push(`${name} ${el.dataset.id} « ${input.value} » ${w.toFixed(1)} > ${room}`);
        } else if (el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight) {
          out.push(
            `${name} ${el.dataset.id} « ${el.textContent.slice(0, 24)}… » ${el.scrollWidth}×${el.scrollHeight} > ${el.clientWidth}×${el.clientHeight}`,
          );
        }
      }
    }
    // The panel's own drawing: its texts in their rectangles.
    for (const d of window.tetrax.state.dialogs) {
      if (d.visible === false) continue;
      let font = admFont(0);
      for (const c of d.display ?? []) {
        if (c.op === "font") font = admFont(c.code);
        if (c.op === "textInRect" && width(font, c.text) > c.rect[2] - c.rect[0])
          out.push(`${d.name} drawing « ${c.text} » ${width(font, c.text).toFixed(1)} > ${c.rect[2] - c.rect[0]}`);
      }
    }
    return out;
  });
}

test("the panel's lengths, its drawing and its help pages fit their rectangles", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  // Sides and diagonals above 10 cm, the widest the panel's fields hold on an A4 page.
  for (const c of [
    [30, 40],
    [330, 40],
    [560, 470],
    [20, 440],
  ])
    await h.clickAt(page, ...c);
  const st = await h.until(page, (st) => JSON.stringify(st.document).includes('"closed":true,"guide":false'));
  assert.ok(
    [3, 5, 7, 9, 11].every((id) => /^\d\d,\d\d cm$/.test(h.item(st, id).text)),
    JSON.stringify([3, 5, 7, 9, 11].map((id) => h.item(st, id).text)),
  );
  assert.deepEqual(await overflows(page), []);
  await h.screenshot(page, "texts-panel");
  // Three figures before the comma (at 1/10): the text is set smaller rather than losing its unit.
  await h.panelItem(page, 21).dispatchEvent("pointerdown");
  await page.locator("#popups li.item", { hasText: /^1\/10$/ }).click();
  await h.until(page, (st) =>
    /^\d{3},\d\d cm$/.test(st.dialogs.find((d) => d.name === "Tetrax").items.find((i) => i.id === 3).text),
  );
  assert.deepEqual(await overflows(page), []);
  await h.screenshot(page, "texts-panel-300");
  await h.panelItem(page, 21).dispatchEvent("pointerdown");
  await page.locator("#popups li.item", { hasText: /^1$/ }).click();

  await h.choosePanelMenu(page, "Afficher l'aide");
  for (let n = 1; n <= 6; ++n) {
    await page.waitForFunction(
      (n) => document.querySelector('.dialog[data-name="Tetrax"] .item[data-id="136"]').textContent === String(n),
      n,
    );
    assert.deepEqual(await overflows(page), [], `help page ${n}`);
    if (n === 2) await h.screenshot(page, "texts-help-2");
    if (n < 6) await h.panelItem(page, 81).click();
  }
});

test("the texts of the custom scale, the preferences and the About box fit", async () => {
  const { page } = s;
  const opens = {
    "custom-scale": async () => {
      await h.panelItem(page, 21).dispatchEvent("pointerdown");
      await page.locator("#popups li.item", { hasText: /^Éch\. Perso…$/ }).click();
    },
    preferences: () => h.choosePanelMenu(page, "Préférences…"),
    about: () => h.chooseMenu(page, "Aide", "À propos des MRV•Outils…", "MRV•Tetrax…"),
  };
  for (const [name, open] of Object.entries(opens)) {
    await open();
    await page.locator(".dialog.modal").waitFor({ state: "visible" });
    await h.until(page, (st) => st.modal !== null);
    const problems = (await overflows(page)).filter((p) => !p.startsWith("Tetrax "));
    assert.deepEqual(problems, [], name);
    await h.screenshot(page, `texts-${name}`);
    await page.keyboard.press("Escape");
    await h.until(page, (st) => st.modal === null);
  }
});

test("labels are drawn in the fonts the host measures them in: its presets, its bold face", async () => {
  const { page } = s;
  const drawn = await page.evaluate(async () => {
    const { presetFont } = await import("/js/draw.js");
    await document.fonts.load('bold 11px "TetraxSans"');
    const faces = [...document.fonts].filter(
      (f) => f.family.replace(/"/g, "") === "TetraxSans" && f.status === "loaded",
    );
    return {
      fonts: window.tetrax.state.fonts.presets.map((_, i) => presetFont(i)),
      presets: window.tetrax.state.fonts.presets,
      weights: faces.map((f) => f.weight).sort(),
    };
  });
  assert.deepEqual(
    drawn.fonts,
    drawn.presets.map((p) => `${p.bold ? "bold " : ""}${p.size}px "TetraxSans", sans-serif`),
  );
  assert.ok(
    drawn.presets.some((p) => p.bold) && drawn.presets.some((p) => p.size !== 11),
    "the host's table reaches the page",
  );
  assert.deepEqual(
    drawn.weights,
    ["bold", "normal"],
    "the bold labels have their own face, not a thickened regular one",
  );
});
