// A new user draws a measured quadrilateral in the page: tool, four clicks, the guide and labels
// that follow the mouse, the panel's lengths, then a side typed into its field.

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
const near = (a, b, tol = 0.6) => dist(a, b) <= tol;

test("the page shows the tools, the menus and the panel of a started session", async () => {
  const { page } = s;
  const st = await h.state(page);
  assert.ok(
    st.tools.list.some((t) => t.title === "Outil Tetrax"),
    "the plug-in's tool is listed",
  );
  const tool = page.locator('.tool[data-title="Outil Tetrax"]');
  assert.equal(await tool.getAttribute("title"), "Outil Tetrax 2.3");
  assert.equal(
    await tool.locator("img").getAttribute("src"),
    `/res/icon/${st.tools.list.find((t) => t.title === "Outil Tetrax").icon}`,
  );
  const panel = page.locator('.dialog[data-name="Tetrax"]');
  await panel.waitFor({ state: "visible" });
  assert.equal(await panel.locator(".titlebar .title").textContent(), "Zavivevevevov 2.3");
  // Inactive: the cover takes the clicks and shows its tip.
  assert.equal(await h.panelItem(page, 30).getAttribute("title"), "Cliquez sur le panneau pour activer l'outil.");
  // No figure yet: the length fields show no number.
  assert.equal(await h.panelItem(page, 7).locator("input").inputValue(), "");
  assert.deepEqual(page.problems, []);
});

test("four clicks make a closed figure in its group, with the guide and labels following the mouse", async () => {
  const { page } = s;
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");

  const corners = [
    [150, 300],
    [350, 300],
    [350, 450],
    [150, 450],
  ];
  await h.clickAt(page, ...corners[0]);

  // Between clicks the guide runs from A to the pointer, and the side's label sits on its middle,
  // at the page's zoom whatever it is.
  for (const [target, zoom] of [
    [[260, 330], null],
    [[300, 310], null],
    [[280, 320], "in"],
    [[240, 340], "out"],
  ]) {
    if (zoom) {
      const z0 = (await h.state(page)).view.zoom;
      await page.locator(zoom === "in" ? "#zoom-in" : "#zoom-out").click();
      await h.until(page, (st, z0) => st.view.zoom !== z0, z0);
    }
    await h.moveTo(page, ...target);
    const st = await h.until(
      page,
      (st, t) =>
        st.document.layers.some(function walk(l) {
          return (l.art ?? l.children ?? []).some((a) =>
            a.kind === "group"
              ? walk(a)
              : a.guide && a.segments.some((g) => Math.hypot(g.p[0] - t[0], g.p[1] - t[1]) < 1),
          );
        }),
      target,
    );
    const guide = h.guides(st)[0];
    assert.ok(guide, "a guide exists between the clicks");
    const a = guide.segments[0].p,
      p = guide.segments[guide.segments.length - 1].p;
    assert.ok(near(a, corners[0], 1.5), `the guide starts at A (${a})`);
    const text = h.cm(dist(a, p));
    assert.ok(h.labels(st).includes(text), `label ${text} among ${h.labels(st)}`);
    // The label's box is centred on the middle of AB, in the view's pixels.
    const box = st.annotations.find((c) => c.op === "textInRect" && c.text === text).rect;
    const v = st.view;
    const mid = [(a[0] + p[0]) / 2, (a[1] + p[1]) / 2];
    const mx = (mid[0] - v.center[0]) * v.zoom + v.width / 2,
      my = (v.center[1] - mid[1]) * v.zoom + v.height / 2;
    assert.ok(
      Math.abs((box[0] + box[2]) / 2 - mx) <= 3 && Math.abs((box[1] + box[3]) / 2 - my) <= 3,
      `box ${box} centred on (${mx}, ${my})`,
    );
    // And the panel's side 1 field reads the same length.
    assert.equal(h.item(st, 3).text, text);
  }

  for (const c of corners.slice(1)) await h.clickAt(page, ...c);
  const st = await h.until(page, (st) =>
    st.document.layers.some(function walk(l) {
      return (l.art ?? l.children ?? []).some((a) => (a.kind === "group" ? walk(a) : a.closed && !a.guide));
    }),
  );
  const figs = h.figures(st);
  assert.equal(figs.length, 1, "one closed figure");
  const fig = figs[0];
  assert.equal(fig.segments.length, 4);
  assert.equal(fig.parent, "Quadrilatère");
  fig.segments.forEach((seg, i) => assert.ok(near(seg.p, corners[i], 1.5), `vertex ${i} at ${seg.p}`));
  assert.equal(h.guides(await h.until(page, (st) => true)).length, 0, "no guide left");
  assert.deepEqual(st.alerts, []);
  // The click of each accepted vertex, played in the page (sound is on for a new user).
  assert.deepEqual(st.sounds, [9001, 9001, 9001, 9001]);
  assert.deepEqual(await page.evaluate(() => window.tetrax.sounds), [9001, 9001, 9001, 9001]);

  // The panel shows the four sides and the active diagonal of the figure drawn.
  const P = fig.segments.map((g) => g.p);
  const sides = { 3: dist(P[0], P[1]), 5: dist(P[1], P[2]), 7: dist(P[2], P[3]), 9: dist(P[3], P[0]) };
  for (const [id, len] of Object.entries(sides)) {
    assert.equal(await h.panelItem(page, id).locator("input").inputValue(), h.cm(len), `field ${id}`);
  }
  assert.equal(await h.panelItem(page, 11).locator("input").inputValue(), h.cm(dist(P[0], P[2])), "diagonal 1");
  if (process.env.TETRAX_SCREENSHOT) {
    await h.moveTo(page, 420, 520);
    await page.waitForTimeout(150);
    await page.screenshot({ path: process.env.TETRAX_SCREENSHOT });
  }
  assert.deepEqual(page.problems, []);
});

test("typing a side length into the panel changes the figure and its field", async () => {
  const { page } = s;
  const before = h.figures(await h.state(page))[0].segments.map((g) => g.p);
  await h.typeInto(page, 3, "6");
  const st = await h.until(page, (st) => {
    const f = st.document.layers
      .flatMap(function all(l) {
        return (l.art ?? l.children ?? []).flatMap((a) => (a.kind === "group" ? all(a) : [a]));
      })
      .find((a) => a.closed && !a.guide);
    const p = f.segments.map((g) => g.p);
    return Math.abs(Math.hypot(p[0][0] - p[1][0], p[0][1] - p[1][1]) - (6 * 72) / 2.54) < 0.05;
  });
  const P = h.figures(st)[0].segments.map((g) => g.p);
  assert.ok(near(P[0], before[0], 0.01), "A stays where it was");
  assert.equal(h.item(st, 3).text, "6,00 cm");
  // The field shows it from the frame drawn after that state, as a person sees it.
  const field = h.panelItem(page, 3).locator("input");
  for (let tries = 0; tries < 100 && (await field.inputValue()) !== "6,00 cm"; ++tries) await page.waitForTimeout(20);
  assert.equal(await field.inputValue(), "6,00 cm");
  assert.deepEqual(st.alerts, []);
  // A text that is not a length is refused: the field goes back to the figure's value at once, while
  // it keeps the focus, and the reason shows beside the field, not in the status bar.
  await h.typeInto(page, 3, "abc");
  await page.waitForFunction(() => window.tetrax.replies.some((r) => /item Tetrax 3 set/.test(r.line) && !r.ok));
  const input = h.panelItem(page, 3).locator("input");
  assert.equal(await input.inputValue(), "6,00 cm");
  assert.ok(await input.evaluate((el) => el === document.activeElement), "the field keeps the focus");
  const message = page.locator(".field-message");
  await message.waitFor({ state: "visible" });
  assert.match(await message.textContent(), /Valeur incorrecte/);
  const [f, m] = [await input.boundingBox(), await message.boundingBox()];
  const gap = Math.max(m.x - (f.x + f.width), f.x - (m.x + m.width), 0);
  assert.ok(
    gap < 20 && Math.abs(m.y + m.height / 2 - (f.y + f.height / 2)) < 20,
    `message beside the field: ${JSON.stringify({ f, m })}`,
  );
  assert.equal(await page.locator("#status").textContent(), "");
});

test("what the page built from the patches is the state a new tab receives whole", async () => {
  const { page, browser, tetrax } = s;
  const fresh = await h.openPage(browser, tetrax.url);
  try {
    // Both tabs see the same publications; the new one started from the whole state.
    let a, b;
    for (let i = 0; i < 100; ++i) {
      [a, b] = [await h.state(page), await h.state(fresh)];
      if (a.seq === b.seq) break;
      await page.waitForTimeout(50);
    }
    assert.equal(a.seq, b.seq);
    assert.deepEqual(a, b);
  } finally {
    await fresh.context().close();
  }
});
