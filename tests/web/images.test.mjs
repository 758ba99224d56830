// An image that cannot be placed, as a user meets it: « Importer une image… » with a JPEG of a few
// bytes whose header claims 32 767 × 32 767 pixels shows why it is refused, with its size and the
// limit, in a box that OK closes; no « Plan » layer is made. At the two usual screen sizes.

import { test } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

// SOI, JFIF, a baseline frame header of 32 767 × 32 767, EOI.
function bomb() {
  return Buffer.concat([
    Buffer.from("ffd8ffe000104a46494600010101009600960000ffc0001108", "hex"),
    Buffer.from([0x7f, 0xff, 0x7f, 0xff]),
    Buffer.from("03011100021101031101ffd9", "hex"),
  ]);
}

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
]) {
  test(`a bomb refused at import, with its size and the limit (${viewport.width}×${viewport.height})`, async () => {
    const s = await h.session({ viewport });
    try {
      const { page } = s;
      const chooser = page.waitForEvent("filechooser");
      await h.chooseMenu(page, "Fichier", "Importer une image…");
      await (await chooser).setFiles({ name: "bombe.jpg", mimeType: "image/jpeg", buffer: bomb() });
      const message = page.locator(".file-box .file-message");
      await message.waitFor();
      assert.equal(
        await message.textContent(),
        "Image trop grande : 32 767 × 32 767 pixels (limite : 50 millions) ; « bombe.jpg » n'est pas placée",
      );
      await h.screenshot(page, `image-refusee-${viewport.width}`);
      // The whole box is on screen, its text inside it.
      const box = await page.locator(".file-box").boundingBox();
      const text = await message.boundingBox();
      assert.ok(
        box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
      );
      assert.ok(text.x >= box.x && text.x + text.width <= box.x + box.width);
      const ok = await page.locator(".file-box button", { hasText: "OK" }).boundingBox();
      await page.mouse.click(ok.x + ok.width / 2, ok.y + ok.height / 2);
      await page.locator(".file-box").waitFor({ state: "detached" });
      const st = await h.state(page);
      assert.deepEqual(
        st.document.layers.map((l) => l.title),
        ["Calque 1"],
      );
      assert.deepEqual(page.problems, []);
    } finally {
      await s.close();
    }
  });
}
