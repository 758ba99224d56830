// A tab opened on a document holds exactly what the dump shows, though the whole state reaches it
// with the corners of its paths packed; so it does after the host moved a figure it had drawn from
// those packed points, and it draws them.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

// Two figures of corners, a curved path and an open one.
const SVG = `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:tetrax="urn:x-tetrax:document" width="595.28pt" height="841.89pt" viewBox="0 0 595.28 841.89">
<g id="Calque_1" tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 841.89)">
<g tetrax:label="Quadrilatère"><path d="M 100.5 100.25 L 300 100 L 300 250.75 L 100 250 Z" fill="none" stroke="#000000" stroke-width="2"/></g>
<g tetrax:label="Carré"><path d="M 350 100 L 450 100 L 450 200 L 350 200 Z" fill="none" stroke="#ff0000" stroke-width="1"/></g>
<path d="M 100 400 C 150 500 250 500 300 400" fill="none" stroke="#0000ff" stroke-width="1"/>
<path d="M 350 400 L 450 450 L 500 400" fill="none" stroke="#000000" stroke-width="1"/>
</g>
</svg>
`;

let s;
before(async () => {
  const dir = mkdtempSync(join(tmpdir(), "tetrax-web-"));
  writeFileSync(join(dir, "plan.svg"), SVG);
  s = await h.session({ dir, extraArgs: [join(dir, "plan.svg")] });
});
after(async () => {
  await s?.close();
});

// The page's state beside the dump, both as plain data.
async function stateAndDump(page) {
  return page.evaluate(async () => {
    const t = window.tetrax;
    const reply = await t.conn.send("dump");
    const state = JSON.parse(JSON.stringify(t.state));
    delete state.seq;
    return { state, dump: JSON.parse(reply.text), ok: reply.ok };
  });
}

test("a new tab's packed paths read back as the dump, and patches into them apply", async () => {
  const page = s.page;
  await h.until(page, (st) => st.document.layers[0].art.length === 4);
  const first = await stateAndDump(page);
  assert.ok(first.ok);
  assert.deepEqual(first.state, first.dump);

  // The figures are drawn from their packed points: the red square's side is red on the artboard.
  const side = await h.pagePoint(page, 400, 100);
  const red = await page.evaluate(({ x, y }) => {
    const c = window.tetrax.artboard.canvas,
      r = c.getBoundingClientRect(),
      ratio = window.devicePixelRatio || 1;
    const d = c
      .getContext("2d")
      .getImageData(Math.round((x - r.left) * ratio) - 2, Math.round((y - r.top) * ratio) - 2, 5, 5).data;
    let found = false;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 180 && d[i + 1] < 90 && d[i + 2] < 90) found = true;
    return found;
  }, side);
  assert.ok(red, "the red square is drawn");

  // A second tab too, then the square chosen with the selection tool and moved with the arrow key:
  // the patch goes into the points that the first tab never made into segments.
  const two = await h.openPage(s.browser, s.tetrax.url);
  await h.until(two, (st) => st.document.layers[0].art.length === 4);
  await h.clickAt(page, 450, 150);
  await h.until(page, (st) => st.edit.selection.length === 1);
  await page.keyboard.press("ArrowRight");
  await h.until(page, (st) =>
    st.document.layers[0].art.some((a) => a.name === "Carré" && a.children[0].segments[0].p[0] > 350),
  );
  for (const p of [page, two]) {
    await h.until(p, (st) =>
      st.document.layers[0].art.some((a) => a.name === "Carré" && a.children[0].segments[0].p[0] > 350),
    );
    const after = await stateAndDump(p);
    assert.deepEqual(after.state, after.dump);
  }
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    await h.screenshot(page, `snapshot-packed-${size.width}x${size.height}`);
  }
  await two.context().close();
});
