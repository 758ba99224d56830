// After a kill -9, the next `tetrax serve` offers the unsaved document, with the time of its last
// change, and restores it unsaved.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as h from "./lib/harness.mjs";

const dir = mkdtempSync(join(tmpdir(), "tetrax-recovery-"));
let browser;
after(async () => { await browser?.close(); rmSync(dir, { recursive: true, force: true }); });

test("a session killed with unsaved changes is offered back at the next start", async () => {
  browser = await h.launchBrowser();
  const first = await h.startTetrax({ dir, keepDir: true });
  let page = await h.openPage(browser, first.url);
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  for (const [x, y] of [[150, 300], [300, 300], [300, 420], [150, 420]]) await h.clickAt(page, x, y);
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
