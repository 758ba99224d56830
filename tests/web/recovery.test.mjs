// After a kill -9, the next `tetrax serve` offers the unsaved document, with the time of its last
// change, and restores it unsaved; a damaged recovery file is offered with what cannot be read.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-recovery-"));
let browser;
after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

test("a session killed with unsaved changes is offered back at the next start", async () => {
  browser = await h.launchBrowser();
  const first = await h.startTetrax({ dir, keepDir: true });
  let page = await h.openPage(browser, first.url);
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  for (const [x, y] of [
    [150, 300],
    [300, 300],
    [300, 420],
    [150, 420],
  ])
    await h.clickAt(page, x, y);
  await h.until(page, (st) => st.file.dirty);
  // The recovery file follows within two seconds; give it three.
  await new Promise((r) => setTimeout(r, 3000));
  first.proc.kill("SIGKILL");
  await first.exited;
  await page.close();

  const second = await h.startTetrax({ dir });
  try {
    page = await h.openPage(browser, second.url);
    const q = page.locator(".file-message");
    await q.waitFor();
    assert.match(await q.textContent(), /^Récupérer le document non enregistré \(modifié à \d\d:\d\d\) \?$/);
    await page.locator(".file-box button", { hasText: "Récupérer" }).click();
    const st = await h.until(page, (st) => st.file.recovery === null && st.file.dirty);
    assert.equal(h.figures(st).length, 1);
    assert.equal(await page.title(), "• Sans titre — Tetrax");
    assert.deepEqual(page.problems, []);
  } finally {
    await second.stop();
  }
});

// The middle of a button, where a person clicks it.
async function clickButton(page, text) {
  const b = await page.locator(".file-box button", { hasText: text }).boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

test("a recovery file whose drawing is cut is offered saying so, and comes back from its history", async () => {
  browser ??= await h.launchBrowser();
  // A script session that ends with a figure unsaved leaves its recovery file, with its history.
  const work = mkdtempSync(join(tmpdir(), "tetrax-recovery-cut-"));
  const state = join(work, "state", "tetrax");
  const script = join(work, "figure.tetrax");
  const corners = [
    [150, 300],
    [300, 300],
    [300, 420],
    [150, 420],
  ].map(([x, y]) => `click ${x} ${y}`);
  writeFileSync(script, ['tool "Outil Tetrax"', ...corners, ""].join("\n"));
  execFileSync(process.env.TETRAX_BIN, ["run", script, "--prefs", join(work, "preferences"), "--recovery", state], {
    env: { ...process.env, XDG_CONFIG_HOME: work },
  });
  const [left] = readdirSync(state).filter((n) => /^recovery-\d+\.tetrax$/.test(n));
  const whole = readFileSync(join(state, left));
  rmSync(join(state, left));
  // Cut in the middle of its drawing, as a full disk or a copy cut short leaves it.
  writeFileSync(join(state, "recovery-4000071.tetrax"), whole.subarray(0, whole.length - 200), { mode: 0o600 });

  const second = await h.startTetrax({ dir: work });
  try {
    for (const viewport of [{ width: 1920, height: 1080 }, h.VIEWPORT]) {
      const page = await h.openPage(browser, second.url, { viewport });
      const q = page.locator(".file-message");
      await q.waitFor();
      assert.match(
        await q.textContent(),
        /^Récupérer le document non enregistré \(modifié à \d\d:\d\d\) \? Attention : son dessin est abîmé, il sera refait à partir de l'historique des modifications\.$/,
      );
      await h.screenshot(page, `recovery-damaged-${viewport.width}x${viewport.height}`);
      if (viewport !== h.VIEWPORT) {
        await page.close();
        continue;
      }
      await clickButton(page, "Récupérer");
      await page.locator(".file-message", { hasText: "refait à partir de son historique" }).waitFor();
      await h.screenshot(page, "recovery-damaged-recovered");
      await clickButton(page, "OK");
      const st = await h.until(page, (st) => st.file.recovery === null && st.file.dirty);
      assert.equal(h.figures(st).length, 1);
      assert.equal(st.history.undo, "Tracé", "the dead session's steps come back with it");
      assert.deepEqual(
        readdirSync(state).filter((n) => n === "recovery-4000071.tetrax"),
        [],
      );
      assert.deepEqual(page.problems, []);
    }
  } finally {
    await second.stop();
  }
});
