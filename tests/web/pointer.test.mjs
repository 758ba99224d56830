// The pointer over the artboard: each move reaches the session once, and a move that changes nothing
// else on the page (the guide and the labels are drawn on canvases) leaves every element's style and
// layout alone: the position in the status bar is drawn, and its text for screen readers is written
// once the pointer rests.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

let s;
let sent = []; // the lines the page sent, in order
before(async () => {
  s = await h.session({
    beforeLoad: (page) =>
      page.on("websocket", (ws) =>
        ws.on("framesent", (f) => {
          try {
            const m = JSON.parse(f.payload);
            if (m.line) sent.push(m.line);
          } catch {
            /* not ours */
          }
        }),
      ),
  });
});
after(async () => {
  await s?.close();
});

// Where a person clicks: the middle of what they see.
async function clickOn(page, locator) {
  const b = await locator.boundingBox();
  assert.ok(b, "visible");
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

const frames = (page, n = 2) =>
  page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const next = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => next(k - 1)));
        next(n);
      }),
    n,
  );

// Moves the pointer over the artboard, one real move every 16 ms, and answers what the page did
// meanwhile: its style recalculations and layouts (the browser's own counts) and every change of
// the DOM (attributes with their old values, texts, nodes), read before the pointer has rested.
async function watchMoves(page, points) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () =>
    Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  await page.evaluate(() => {
    const name = (n) =>
      n.nodeType === Node.TEXT_NODE
        ? `texte de ${name(n.parentNode)}`
        : `${n.localName}${n.id ? "#" + n.id : ""}${n.dataset?.id ? `[item ${n.dataset.id}]` : ""}`;
    window.changes = [];
    window.watcher = new MutationObserver((list) => {
      for (const m of list) {
        const now = m.type === "attributes" ? m.target.getAttribute(m.attributeName) : m.target.data;
        window.changes.push({ type: m.type, node: name(m.target), attribute: m.attributeName, old: m.oldValue, now });
      }
    });
    window.watcher.observe(document, {
      subtree: true,
      attributes: true,
      attributeOldValue: true,
      characterData: true,
      characterDataOldValue: true,
      childList: true,
    });
  });
  const before = await metrics();
  let rests = 0,
    last = performance.now();
  for (const [x, y] of points) {
    await page.mouse.move(x, y);
    await new Promise((r) => setTimeout(r, 16));
    // On a loaded machine a move may come long after the one before: the pointer rested meanwhile.
    if (performance.now() - last > 150) ++rests;
    last = performance.now();
  }
  await frames(page);
  const after = await metrics();
  const changes = await page.evaluate(() => {
    window.watcher.takeRecords();
    window.watcher.disconnect();
    return window.changes;
  });
  await cdp.detach();
  return {
    styles: after.RecalcStyleCount - before.RecalcStyleCount,
    layouts: after.LayoutCount - before.LayoutCount,
    changes,
    rests,
  };
}

async function artboardPoints(page, n, [dx, dy] = [0, 0]) {
  const b = await page.locator("#artboard").boundingBox();
  const mid = [b.x + b.width / 2 + dx, b.y + b.height / 2 + dy];
  return Array.from({ length: n }, (_, i) => [mid[0] - 60 + 4 * i, mid[1] + 40 + (i % 5)]);
}

test("an ordinary move changes no element's style or layout, and the position is read once the pointer rests", async () => {
  const { page } = s;
  await clickOn(page, page.locator('.tool[data-title="Outil Tetrax"]'));
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  const points = await artboardPoints(page, 30);
  await page.mouse.move(...points[0]);
  await frames(page, 20);
  const seen = await watchMoves(page, points.slice(1));
  const others = seen.changes.filter((c) => c.node !== "texte de span");
  assert.deepEqual(others, [], "nothing but the position's text changes");
  assert.ok(
    seen.changes.length <= 1 + seen.rests,
    `the position's text is written when the pointer rests, not at each move: ${seen.changes.length}`,
  );
  assert.equal(seen.styles, 0, "style recalculations");
  assert.ok(seen.layouts <= seen.changes.length, `layouts: ${seen.layouts}`);

  // At rest, the text says where the pointer is, as the canvas shows it.
  const last = points[points.length - 1];
  const [hh, vv] = await h.docPointOfPage(page, ...last);
  const expected = await page.evaluate(
    async ([hh, vv]) => {
      const { realLengthText } = await import("/js/units.js");
      const st = window.tetrax.state;
      return `x : ${realLengthText(hh, st)}   y : ${realLengthText(vv, st)}`;
    },
    [hh, vv],
  );
  assert.match(expected, /^x : -?\d+,\d+ cm {3}y : -?\d+,\d+ cm$/);
  assert.equal(await page.evaluate(() => window.tetrax.position), expected, "drawn with the move");
  await page.waitForFunction((t) => document.querySelector("#position").textContent === t, expected, { timeout: 2000 });
  const text = expected;
  await h.screenshot(page, "pointer-position-1280");
  await page.setViewportSize({ width: 1920, height: 1080 });
  await frames(page);
  await page.mouse.move(last[0] + 300, last[1] + 100);
  await page.waitForFunction((t) => document.querySelector("#position").textContent !== t, text);
  await h.screenshot(page, "pointer-position-1920");
  await page.setViewportSize(h.VIEWPORT);
  await frames(page);
});

test("a move reaches the session once, and the panel's items are written only where they changed", async () => {
  const { page } = s;
  // A figure under way: three corners placed, the guide and the panel's lengths follow the pointer.
  const points = await artboardPoints(page, 25, [0, 120]);
  const b = await page.locator("#artboard").boundingBox();
  const mid = [b.x + b.width / 2, b.y + b.height / 2];
  for (const [dx, dy] of [
    [-60, -50],
    [90, -50],
    [90, 50],
  ]) {
    await page.mouse.click(mid[0] + dx, mid[1] + dy);
  }
  await h.until(page, (st) => st.document.layers.some((l) => l.art.some((a) => a.guide)));
  await page.mouse.move(...points[0]);
  await frames(page, 10);
  sent = [];
  const seen = await watchMoves(page, points.slice(1));
  const moves = sent.filter((l) => /^move /.test(l));
  assert.ok(
    moves.length >= 1 && moves.length <= points.length - 1,
    `${moves.length} move lines for ${points.length - 1} moves`,
  );
  for (let i = 1; i < moves.length; ++i) assert.notEqual(moves[i], moves[i - 1], "a place is sent once");
  const [hh, vv] = await h.docPointOfPage(page, ...points[points.length - 1]);
  const end = moves[moves.length - 1].split(" ").slice(1, 3).map(Number);
  assert.ok(
    Math.abs(end[0] - hh) < 0.01 && Math.abs(end[1] - vv) < 0.01,
    `the last line goes where the pointer is: ${moves.at(-1)}`,
  );
  const same = seen.changes.filter((c) => c.type !== "childList" && c.old === c.now);
  assert.deepEqual(same, [], "nothing is written again with the value it had");
  await page.keyboard.press("Escape");
});
