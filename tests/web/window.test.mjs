// The page's frame as the window changes: the artboard fills it, palettes and dialogs stay on it, a
// second tab reads the session's zoom, submenus are readable, and the menus are right from the start.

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

// The rectangle a dialog covers on the page, its title bar included.
async function dialogBox(page, selector) {
  return page.evaluate((selector) => {
    const el = document.querySelector(selector);
    const r = el.getBoundingClientRect();
    const t = el.querySelector(".titlebar").getBoundingClientRect();
    return { left: Math.min(r.left, t.left), top: t.top, right: Math.max(r.right, t.right), bottom: r.bottom };
  }, selector);
}

function assertInside(box, { width, height }, what) {
  assert.ok(
    box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height,
    `${what} lies in the ${width} × ${height} window: ${JSON.stringify(box)}`,
  );
}

test("the artboard fills the window after every resize, and the panel stays on it", async () => {
  const { page } = s;
  for (const size of [{ width: 1920, height: 1080 }, { width: 800, height: 600 }, h.VIEWPORT]) {
    await page.setViewportSize(size);
    // The canvas covers the stage but for the scroll bars, and the host's view has its size.
    await page
      .waitForFunction(
        () => {
          const stage = document.getElementById("stage");
          const c = document.getElementById("artboard").getBoundingClientRect();
          const v = window.tetrax.state.view;
          return (
            Math.abs(c.width - (stage.clientWidth - 12)) <= 1 &&
            Math.abs(c.height - (stage.clientHeight - 12)) <= 1 &&
            v.width === Math.round(c.width) &&
            v.height === Math.round(c.height)
          );
        },
        null,
        { timeout: 5000 },
      )
      .catch(async () => {
        const got = await page.evaluate(() => [
          document.getElementById("artboard").getBoundingClientRect().toJSON(),
          document.getElementById("stage").getBoundingClientRect().toJSON(),
        ]);
        assert.fail(`at ${size.width} × ${size.height} the canvas is ${JSON.stringify(got)}`);
      });
    assertInside(await dialogBox(page, '.dialog[data-name="Tetrax"]'), size, "the panel");
    await h.screenshot(page, `window-${size.width}x${size.height}`);
  }
});

test("a palette dragged beyond the window stops at its edge, on the page and in the host", async () => {
  const { page } = s;
  const bar = page.locator('.dialog[data-name="Tetrax"] .titlebar .title');
  const b = await bar.boundingBox();
  await page.mouse.move(b.x + 5, b.y + b.height / 2);
  await page.mouse.down();
  await page.mouse.move(h.VIEWPORT.width + 600, h.VIEWPORT.height + 400, { steps: 6 });
  await page.mouse.up();
  const st = await h.until(page, (st) => {
    const [t, l] = st.dialogs.find((d) => d.name === "Tetrax").bounds;
    return t > 400 && l > 900;
  });
  const [top, left, bottom, right] = h.dialog(st).bounds;
  assert.ok(
    top >= 0 && left >= 0 && right <= st.screen.width && bottom <= st.screen.height,
    `host bounds ${h.dialog(st).bounds} on a ${st.screen.width} × ${st.screen.height} screen`,
  );
  assertInside(await dialogBox(page, '.dialog[data-name="Tetrax"]'), h.VIEWPORT, "the panel");
});

test("a dialog left beyond a window that shrank comes back into view when it opens again", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  await h.choosePanelMenu(page, "Préférences…");
  const modal = page.locator(".dialog.modal");
  await modal.waitFor({ state: "visible" });
  const bar = modal.locator(".titlebar");
  const b = await bar.boundingBox();
  await page.mouse.move(b.x + 10, b.y + b.height / 2);
  await page.mouse.down();
  await page.mouse.move(h.VIEWPORT.width, h.VIEWPORT.height, { steps: 6 });
  await page.mouse.up();
  await h.until(page, (st) => st.dialogs.find((d) => d.modal).bounds[1] > 900);
  await modal.locator('.item.button[data-id="1"]').click();
  await h.until(page, (st) => st.modal === null);
  const small = { width: 800, height: 600 };
  await page.setViewportSize(small);
  await h.until(page, (st, w) => st.screen.width === w, small.width);
  await h.choosePanelMenu(page, "Préférences…");
  await modal.waitFor({ state: "visible" });
  const st = await h.until(page, (st) => st.modal !== null);
  const [top, left, bottom, right] = st.dialogs.find((d) => d.modal).bounds;
  assert.ok(
    right <= small.width && bottom <= small.height && top >= 0 && left >= 0,
    `host bounds ${[top, left, bottom, right]}`,
  );
  assertInside(await dialogBox(page, ".dialog.modal"), small, "the preferences");
  await h.screenshot(page, "window-800x600-preferences");
  await modal.locator('.item.button[data-id="2"]').click();
  await h.until(page, (st) => st.modal === null);
  await page.setViewportSize(h.VIEWPORT);
});

test("a tab opened on the running session reads its zoom", async () => {
  const { page, browser, tetrax } = s;
  await page.locator("#zoom-out").click();
  const zoom = await page.evaluate(() => window.tetrax.artboard.zoom);
  const st = await h.until(page, (st, z) => Math.abs(st.view.zoom - z) < 1e-6, zoom);
  const shown = await page.locator("#zoom-field").inputValue();
  assert.equal(shown, `${Math.round(st.view.zoom * 1000) / 10} %`.replace(".", ","));
  const again = await h.openPage(browser, tetrax.url);
  // The new tab writes the field once its first snapshot is drawn, which may come a moment later.
  await again
    .waitForFunction((v) => document.querySelector("#zoom-field")?.value === v, shown, { timeout: 5000 })
    .catch(() => {});
  assert.equal(await again.locator("#zoom-field").inputValue(), shown);
  await again.context().close();
});

test("submenu entries are dark on light before they are hovered", async () => {
  const { page } = s;
  await page.locator('#menubar .menu-title[data-menu="Aide"]').click();
  await page.locator("#popups ul.menu li.item", { hasText: /^À propos des MRV•Outils…$/ }).hover();
  const entry = page.locator("#popups ul.menu ul.menu li.item", { hasText: /^MRV•Tetrax…$/ });
  await entry.waitFor({ state: "visible" });
  const [fg, bg] = await entry.evaluate((li) => {
    const lum = (c) => {
      const [r, g, b] = c.match(/\d+(\.\d+)?/g).map(Number);
      return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    };
    return [lum(getComputedStyle(li).color), lum(getComputedStyle(li.parentElement).backgroundColor)];
  });
  assert.ok(fg < 0.4 && bg > 0.8, `text luminance ${fg} on ${bg}`);
  await h.screenshot(page, "submenu");
  await page.keyboard.press("Escape");
});

test("with the panel hidden at start, the window menu offers to show it, and that shows it", async () => {
  const t = await h.session({ files: { workspace: "palette 0 80 840 Tetrax\n" } });
  try {
    const { page } = t;
    assert.equal(h.dialog(await h.state(page)).visible, false);
    await page.locator('#menubar .menu-title[data-menu="Fenêtre"]').click();
    await page.locator("#popups ul.menu li.item", { hasText: /^MRV•Outils$/ }).hover();
    const entries = await page.locator("#popups ul.menu ul.menu li.item").allTextContents();
    assert.deepEqual(entries, ["Afficher MRV•Tetrax"]);
    await page.locator("#popups ul.menu ul.menu li.item").click();
    await h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").visible === true);
    assert.deepEqual(await h.refusals(page), []);
    assert.deepEqual(page.problems, []);
  } finally {
    await t.close();
  }
});
