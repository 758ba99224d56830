// A locked plan layer under the drawing is painted from a bitmap of its own: a figure finished over
// it paints again its own place and leaves the plan's strokes alone; a zoom strokes the plan again,
// once. The plan stays on screen throughout.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const W = 595.28,
  H = 841.89;
// Two plan pages on locked layers, 200 polylines of five segments each in a band of the page (the
// first at the top, the second at the bottom), the middle left free for the figure.
function planSvg() {
  const band = (from) => {
    const lines = [];
    for (let i = 0; i < 200; ++i) {
      const pts = [0, 1, 2, 3, 4, 5].map(
        (k) => `${(20 + k * 110).toFixed(1)} ${(from + i + (k % 2) * 0.5).toFixed(1)}`,
      );
      lines.push(`<path d="M ${pts.join(" L ")}" fill="none" stroke="#000000" stroke-width="0.5"/>`);
    }
    return lines.join("\n");
  };
  const layer = (n, from) =>
    `<g id="Plan_${n}" tetrax:groupmode="layer" tetrax:label="Plan p. ${n}" tetrax:locked="true" ` +
    `transform="matrix(1 0 0 -1 0 ${H})"><g>\n${band(from)}\n</g></g>`;
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:tetrax="urn:x-tetrax:document" version="1.1" width="${W}pt" height="${H}pt" viewBox="0 0 ${W} ${H}" tetrax:current-layer="0">
${layer(2, H - 220)}
${layer(1, 20)}
<g id="Calque_1" tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 ${H})"></g>
</svg>
`;
}

let s;
before(async () => {
  const dir = mkdtempSync(join(tmpdir(), "tetrax-web-"));
  mkdirSync(join(dir, "Documents"));
  const file = join(dir, "Documents", "plan.svg");
  writeFileSync(file, planSvg());
  const tetrax = await h.startTetrax({ dir, extraArgs: [file] });
  const browser = await h.launchBrowser();
  const page = await h.openPage(browser, tetrax.url);
  s = {
    tetrax,
    browser,
    page,
    async close() {
      await browser.close();
      await tetrax.stop();
    },
  };
});
after(async () => {
  await s?.close();
});

async function clickOn(page, locator) {
  const b = await locator.boundingBox();
  assert.ok(b, "visible");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

const frames = (page, n = 3) =>
  page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const next = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => next(k - 1)));
        next(n);
      }),
    n,
  );

// Whether the artwork canvas shows ink (a pixel well under white) within two pixels of document point (h, v).
function inkAt(page, h, v) {
  return page.evaluate(
    ([h, v]) => {
      const a = window.tetrax.artboard;
      const ratio = window.devicePixelRatio || 1;
      const [x, y] = a.toView(h, v).map((c) => Math.round(c * ratio));
      const px = a.canvas.getContext("2d").getImageData(x - 2, y - 2, 5, 5).data;
      for (let i = 0; i < px.length; i += 4) if (Math.min(px[i], px[i + 1], px[i + 2]) < 160) return true;
      return false;
    },
    [h, v],
  );
}

test("a figure finished over a locked plan leaves the plan's bitmap alone; a zoom strokes it again once", async () => {
  const { page } = s;
  await frames(page);
  const paints = () => page.evaluate(() => window.tetrax.artboard.bitmapPaints ?? 0);
  const first = await paints();
  assert.ok(first >= 1, "the plan is painted into its bitmap");
  assert.equal(await page.evaluate(() => window.tetrax.artboard.bitmaps.size), 1, "both pages in one bitmap");
  // A line of each page (y = 120 and 720 from the top, in document points from the bottom).
  const line = [130, H - 120],
    other = [130, H - 720];
  assert.ok((await inkAt(page, ...line)) && (await inkAt(page, ...other)), "the plan is shown");

  await clickOn(page, page.locator('.tool[data-title="Outil Tetrax"]'));
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  for (const [x, y] of [
    [200, 380],
    [380, 380],
    [390, 470],
    [190, 480],
  ])
    await h.clickAt(page, x, y);
  await h.until(page, (st) =>
    st.document.layers.some(function walk(l) {
      return (l.art ?? l.children ?? []).some((a) => (a.kind === "group" ? walk(a) : a.closed && !a.guide));
    }),
  );
  await frames(page);
  assert.equal(await paints(), first, "the plan is not stroked again for the figure");
  assert.ok(await inkAt(page, 290, 380), "the figure is drawn");
  assert.ok((await inkAt(page, ...line)) && (await inkAt(page, ...other)), "the plan is still shown");
  await h.screenshot(page, "plan-layer-1280");

  await clickOn(page, page.locator("#zoom-in"));
  await page.waitForFunction(() => window.tetrax.artboard.zoom > 0.9);
  await frames(page);
  assert.equal(await paints(), first + 1, "a zoom strokes the plan again, once");
  assert.ok(await inkAt(page, ...line), "the plan is shown at the new zoom");
  assert.ok(await inkAt(page, 290, 380), "so is the figure");

  await page.setViewportSize({ width: 1920, height: 1080 });
  await frames(page, 6);
  assert.ok(await inkAt(page, ...line), "the plan is shown in a larger window");
  await h.screenshot(page, "plan-layer-1920");
});
