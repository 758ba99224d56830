// The menus as a user works them: every menu of the bar, the panel's ☰ menu and the scale popup show
// their entries apart, and a click in the middle of an entry's text runs that entry and no other;
// from the keyboard, F10 or Alt and a letter open the bar, the arrows walk the menus, Return chooses,
// Escape closes, and Tab and the arrows reach the tool palette.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import * as h from "./lib/harness.mjs";

let s;
const sent = []; // the input lines the page sent, in order
const sentIds = []; // and their ids
const answered = new Set(); // the ids of the lines answered
before(async () => {
  s = await h.session({
    acceptDownloads: true,
    beforeLoad: (page) =>
      page.on("websocket", (ws) => {
        ws.on("framesent", (f) => {
          const m = JSON.parse(f.payload);
          if (typeof m.line === "string") {
            sent.push(m.line);
            sentIds.push(m.id);
          }
        });
        ws.on("framereceived", (f) => {
          const m = JSON.parse(f.payload);
          if (m.type === "reply") answered.add(m.id);
        });
      }),
  });
  await clickCentre(s.page, '.tool[data-title="Outil Tetrax"]');
  await h.until(s.page, (st) => st.tools.selected === "Outil Tetrax");
});
after(async () => {
  await s?.close();
});

const escapeRe = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const quoted = (t) => (/[\s"]/.test(t) ? `"${t.replace(/[\\"]/g, "\\$&")}"` : t);

// The bar is drawn again whenever the host's menus change (a snapping mark, the history's names):
// the title is looked up again until it is on screen, as a person's eye finds it again.
async function clickCentre(page, selector) {
  let r = null;
  for (let tries = 0; !r && tries < 40; ++tries) {
    const l = page.locator(selector).first();
    await l.waitFor({ state: "visible" });
    r = await l.boundingBox();
  }
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
}

// What one list of the open menu shows (level 0 the menu, 1 a submenu open in it): each entry with
// its box, the box of its text, and its state.
function shown(page, level = 0) {
  return page.evaluate((level) => {
    const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    const ul = [...document.querySelectorAll("#popups ul.menu")].find((u) => {
      let depth = 0;
      for (let p = u.parentElement; p && p.id !== "popups"; p = p.parentElement) if (p.matches("ul.menu")) ++depth;
      return depth === level;
    });
    if (!ul) return null;
    return [...ul.children]
      .filter((li) => li.matches("li.item"))
      .map((li) => {
        const range = document.createRange();
        range.selectNodeContents(li.firstChild);
        return {
          text: li.firstChild.textContent,
          pos: Number(li.dataset.pos),
          enabled: !li.classList.contains("disabled"),
          submenu: li.classList.contains("has-submenu"),
          active: li.classList.contains("active"),
          box: box(li.getBoundingClientRect()),
          textBox: box(range.getBoundingClientRect()),
        };
      });
  }, level);
}

// No entry's text leaves its entry (a click on it would land on another), and no two entries, as
// they show, overlap.
function assertApart(entries, where) {
  assert.ok(entries.length > 0, `${where}: no entries`);
  const union = (a, b) => ({
    left: Math.min(a.left, b.left),
    top: Math.min(a.top, b.top),
    right: Math.max(a.right, b.right),
    bottom: Math.max(a.bottom, b.bottom),
  });
  for (const e of entries) {
    const { box: b, textBox: t } = e;
    assert.ok(
      t.top >= b.top - 0.5 && t.bottom <= b.bottom + 0.5 && t.left >= b.left - 0.5 && t.right <= b.right + 0.5,
      `${where}: the text « ${e.text} » (${t.top}–${t.bottom}) leaves its entry (${b.top}–${b.bottom})`,
    );
  }
  for (let i = 0; i < entries.length; ++i) {
    for (let j = i + 1; j < entries.length; ++j) {
      const a = union(entries[i].box, entries[i].textBox);
      const b = union(entries[j].box, entries[j].textBox);
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const hgt = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      assert.ok(w <= 0.5 || hgt <= 0.5, `${where}: « ${entries[i].text} » and « ${entries[j].text} » overlap`);
    }
  }
}

const middle = (e) => ({ x: (e.textBox.left + e.textBox.right) / 2, y: (e.textBox.top + e.textBox.bottom) / 2 });

async function waitFor(cond, what) {
  for (let n = 0; n < 200; ++n) {
    if (cond()) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.fail(what);
}

const waitLine = (mark, re, what) =>
  waitFor(
    () => sent.slice(mark).some((l) => re.test(l)),
    `${what}: no line ${re} was sent; sent: ${JSON.stringify(sent.slice(mark))}`,
  );

const fileBox = async (page, title) => {
  await page.locator(".file-layer .file-title", { hasText: new RegExp(`^${escapeRe(title)}$`) }).waitFor();
};

// Whatever an entry opened is closed again, and the menus are shut.
async function tidy(page) {
  for (const page2 of page.context().pages()) if (page2 !== page) await page2.close();
  for (let n = 0; n < 6; ++n) {
    const st = await h.state(page);
    const open =
      (await page.locator(".file-layer, .survey-box, #popups ul.menu").count()) > 0 ||
      st.modal ||
      st.alert ||
      (await page.locator(".calibrate-hint:not([hidden])").count()) > 0;
    if (!open) return;
    await page.keyboard.press("Escape");
    await page.waitForTimeout(100);
  }
  assert.fail("what the entry opened did not close");
}

// What each entry of the bar does that the page shows, beyond the line that names it.
const BAR = {
  Nouveau: async (page, mark) => waitLine(mark, /^document new$/, "Nouveau"),
  "Ouvrir…": async (page) => fileBox(page, "Ouvrir"),
  Enregistrer: async (page, mark) => {
    await waitLine(mark, /^document save$/, "Enregistrer");
    await fileBox(page, "Enregistrer sous"); // the document has no name yet
  },
  "Enregistrer sous…": async (page, mark) => {
    await fileBox(page, "Enregistrer sous");
    assert.ok(!sent.slice(mark).includes("document save"), "« Enregistrer sous… » ran « Enregistrer »");
  },
  "Exporter en PDF…": async (page) => fileBox(page, "Exporter en PDF"),
  "Exporter les mesures…": async (page) => fileBox(page, "Exporter les mesures"),
  "Télécharger le SVG": async (page, mark, download) => {
    assert.ok(await download, "a download");
  },
  "Importer une image…": async (page, mark, download, chooser) => {
    const c = await chooser;
    assert.ok(c, "a file chooser");
    await c.setFiles([]);
  },
  "Importer un plan PDF…": async (page) => fileBox(page, "Importer un plan PDF"),
  "Imprimer…": async (page, mark) => waitLine(mark, /^document pdf$/, "Imprimer…"),
  Quitter: null, // would end the session
  "Placer une barre d'échelle": async (page, mark) => {
    await h.until(page, (st) => st.history.undo !== "" && st.history.redo === "");
    await page.keyboard.press("Control+z");
    await h.until(page, (st) => st.history.redo !== "");
  },
  "Étalonner l'échelle…": async (page) => page.locator(".calibrate-hint:not([hidden])").waitFor(),
  "Relevé…": async (page) => page.locator('[role="dialog"][aria-label="Relevé"]').waitFor(),
  Calques: async (page) => {
    await page.locator("#layers.layers-palette:not([hidden])").waitFor();
    await clickCentre(page, "#layers .close");
  },
  Mesures: async (page) => {
    await page.locator("#measures.measures-palette:not([hidden])").waitFor();
    await clickCentre(page, "#measures .close");
  },
  "Masquer MRV•Tetrax": async (page) =>
    h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").visible === false),
  "Afficher MRV•Tetrax": async (page) =>
    h.until(page, (st) => st.dialogs.find((d) => d.name === "Tetrax").visible !== false),
  "MRV•Tetrax…": async (page) => h.until(page, (st) => st.modal !== null),
};

// Opens the bar's menu, then the submenus of path (entry positions), by the mouse; answers the
// last list shown.
async function openBar(page, title, path = []) {
  await tidy(page);
  await clickCentre(page, `#menubar .menu-title[data-menu="${title}"]`);
  await page.locator("#popups ul.menu").first().waitFor();
  // The menu is drawn again with what its opening brought up to date: the entries of that one,
  // once the opening is answered (the reply follows the state that shows its effect).
  const opening = sentIds[sent.lastIndexOf("menus open")];
  await waitFor(() => answered.has(opening), "the menu's opening is answered");
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  let entries = await shown(page, 0);
  for (const [level, pos] of path.entries()) {
    const opener = entries.find((e) => e.pos === pos);
    const m = middle(opener);
    await page.mouse.move(m.x, m.y, { steps: 2 });
    await page.waitForFunction((l) => document.querySelectorAll("#popups ul.menu").length > l, level + 1);
    entries = await shown(page, level + 1);
  }
  return entries;
}

// Clicks the middle of the entry's text and checks that the entry ran.
async function clickEntry(page, entry, effect, where) {
  const mark = sent.length;
  const download = page.waitForEvent("download", { timeout: 3000 }).catch(() => null);
  const chooser = page.waitForEvent("filechooser", { timeout: 3000 }).catch(() => null);
  const m = middle(entry);
  await page.mouse.click(m.x, m.y);
  if (!entry.enabled) {
    // A disabled entry does nothing, and the menu stays.
    await page.waitForTimeout(150);
    assert.deepEqual(
      sent.slice(mark).filter((l) => !/^(move|screen|menus open)/.test(l)),
      [],
      `${where}: disabled`,
    );
    assert.ok(await page.locator("#popups ul.menu").count(), `${where}: the menu closed`);
    return;
  }
  await effect(page, mark, download, chooser);
}

test("every menu of the bar shows its entries apart, and a click on an entry's text runs that entry", async () => {
  const { page } = s;
  const titles = await page
    .locator("#menubar .menu-title[aria-haspopup]")
    .evaluateAll((bs) => bs.map((b) => b.dataset.menu));
  assert.deepEqual(titles.slice(0, 6), ["Fichier", "Édition", "Objet", "Affichage", "Fenêtre", "Aide"]);
  for (const title of titles) {
    // Depth first through the submenus; each entry is reached afresh, as its menu may change.
    const walk = async (path) => {
      const entries = await openBar(page, title, path);
      const where = [title, ...path].join(" › ");
      assertApart(entries, where);
      for (const e of entries) {
        if (e.submenu && !e.enabled) {
          // A greyed submenu (« Objet › Aligner » with nothing selected) opens nothing.
          await openBar(page, title, path);
          const m = middle(e);
          await page.mouse.move(m.x, m.y, { steps: 2 });
          await page.waitForTimeout(150);
          assert.equal(await page.locator("#popups ul.menu").count(), path.length + 1, `${where} › ${e.text}: opened`);
          continue;
        }
        if (e.submenu) {
          await walk([...path, e.pos]);
          continue;
        }
        const fresh = (await openBar(page, title, path)).find((x) => x.pos === e.pos);
        const own = BAR[fresh.text];
        if (own === null) continue;
        // The host's commands say their name to the session; the page's own ones show their effect.
        const effect = async (pg, mark, download, chooser) => {
          if (title !== "Fichier" && fresh.text !== "Relevé…") {
            await waitLine(mark, new RegExp(`^command ${escapeRe(quoted(fresh.text))}$`), `${where} › ${fresh.text}`);
          }
          if (own) await own(pg, mark, download, chooser);
          else assert.ok(title !== "Fichier", `nothing to check « ${fresh.text} » by`);
        };
        await clickEntry(page, fresh, effect, `${where} › ${fresh.text}`);
      }
    };
    await walk([]);
    if (title === "Fenêtre") {
      // The panel hidden above is shown again through the same entry, its text changed.
      const entries = await openBar(page, "Fenêtre", [(await openBar(page, "Fenêtre")).find((e) => e.submenu).pos]);
      if (entries[0].text === "Afficher MRV•Tetrax")
        await clickEntry(page, entries[0], BAR["Afficher MRV•Tetrax"], "Afficher");
    }
  }
  await tidy(page);
  const about = (await openBar(page, "Aide")).find((e) => e.submenu).pos;
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    await openBar(page, "Fichier");
    await h.screenshot(page, `menu-fichier-${size.width}x${size.height}`);
    await openBar(page, "Aide", [about]);
    await h.screenshot(page, `menu-aide-${size.width}x${size.height}`);
  }
  await page.setViewportSize(h.VIEWPORT);
  await tidy(page);
  assert.deepEqual(page.problems, []);
});

test("the panel's ☰ menu and the scale popup show their entries apart, and a click on one runs it", async () => {
  const { page } = s;
  const flyout = '.dialog[data-name="Tetrax"] .titlebar .flyout';
  const openFlyout = async () => {
    await tidy(page);
    await clickCentre(page, flyout);
    await page.locator("#popups ul.menu").waitFor();
    return shown(page);
  };
  const first = await openFlyout();
  assertApart(first, "☰");
  for (const e of first) {
    const fresh = (await openFlyout()).find((x) => x.pos === e.pos);
    const before = h.dialog(await h.state(page)).menu.entries[e.pos];
    await clickEntry(
      page,
      fresh,
      async (pg, mark) => {
        await waitLine(mark, new RegExp(`^menu Tetrax ${e.pos}$`), `☰ › ${fresh.text}`);
        // « Préférences… » opens its dialog; the other entries tick or untick, or change their text.
        if (/Préférences/.test(fresh.text)) await h.until(pg, (st) => st.modal !== null);
        else {
          await h.until(
            pg,
            (st, [pos, was]) => {
              const now = st.dialogs.find((d) => d.name === "Tetrax").menu.entries[pos];
              return now.checked !== was.checked || now.text !== was.text;
            },
            [e.pos, before],
          );
        }
      },
      `☰ › ${fresh.text}`,
    );
  }
  await tidy(page);

  const scale = '.dialog[data-name="Tetrax"] .item[data-id="21"]';
  const openScale = async () => {
    await tidy(page);
    await clickCentre(page, scale);
    await page.locator("#popups ul.menu").waitFor();
    return shown(page);
  };
  const entries = await openScale();
  assertApart(entries, "Échelle");
  await h.screenshot(page, "menu-scale-1280x800");
  for (const e of entries) {
    const fresh = (await openScale()).find((x) => x.pos === e.pos);
    await clickEntry(
      page,
      fresh,
      async (pg, mark) => {
        await waitLine(mark, new RegExp(`^item Tetrax 21 choose ${e.pos}$`), `Échelle › ${fresh.text}`);
        if (/Perso/.test(fresh.text)) await h.until(pg, (st) => st.modal !== null);
        else await scaleIs(pg, fresh.text);
      },
      `Échelle › ${fresh.text}`,
    );
  }
  await tidy(page);
  const one = (await openScale()).find((e) => e.text === "1");
  await clickEntry(page, one, async (pg) => scaleIs(pg, "1"), "1");
  assert.deepEqual(page.problems, []);
});

// The scale the panel's popup shows chosen.
const scaleIs = (page, text) =>
  h
    .until(
      page,
      (st, t) =>
        st.dialogs
          .find((d) => d.name === "Tetrax")
          .items.find((i) => i.id === 21)
          .entries.find((x) => x.selected)?.text === t,
      text,
    )
    .catch(async (e) => {
      assert.fail(
        `the scale is not ${text}: ${e.message}; last lines ${JSON.stringify(sent.slice(-6))}, refused ${await h.refusals(page)}`,
      );
    });

const activeEntry = async (page, level = 0) => (await shown(page, level))?.find((e) => e.active)?.text ?? null;
const openTitle = (page) =>
  page.evaluate(() => document.querySelector("#menubar .menu-title.open")?.dataset.menu ?? null);

test("F10 and Alt with a letter open the bar; the arrows walk it, Return chooses and Escape closes", async () => {
  const { page } = s;
  await tidy(page);
  const refused = (await h.refusals(page)).length;
  const tool = (await h.state(page)).tools.selected;
  await page.keyboard.press("F10");
  assert.equal(await openTitle(page), "Fichier");
  assert.equal(await activeEntry(page), "Nouveau");
  await page.keyboard.press("ArrowUp"); // round to the last entry, over the separators
  assert.equal(await activeEntry(page), "Quitter");
  await page.keyboard.press("v"); // a tool's key does not reach the page under an open menu
  await page.keyboard.press("ArrowRight");
  assert.equal(await openTitle(page), "Édition");
  // With nothing drawn most of « Édition » cannot be chosen: the arrows skip those entries.
  const edit = await shown(page);
  const enabled = edit.filter((e) => e.enabled).map((e) => e.text);
  assert.ok(enabled.length < edit.length && enabled.length > 1, JSON.stringify(edit.map((e) => [e.text, e.enabled])));
  assert.equal(await activeEntry(page), enabled[0]);
  await page.keyboard.press("ArrowDown");
  assert.equal(await activeEntry(page), enabled[1]);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await openTitle(page), "Aide", "Left from the first menu goes round to the last");
  await page.keyboard.press("Escape");
  assert.equal(await openTitle(page), null);
  assert.equal((await h.state(page)).tools.selected, tool);

  // Alt+I: « Aide » (« Affichage » before it has the A); down to the submenu, Right opens it, Escape
  // closes only it, Return chooses.
  await page.keyboard.down("Alt");
  assert.equal(await page.locator('#menubar.mnemonics .menu-title[data-menu="Aide"] .mnemonic').textContent(), "i");
  await page.keyboard.press("KeyI");
  await page.keyboard.up("Alt");
  assert.equal(await openTitle(page), "Aide");
  await page.keyboard.press("ArrowDown");
  assert.equal(await activeEntry(page), "À propos des MRV•Outils…");
  await page.keyboard.press("ArrowRight");
  assert.equal(await activeEntry(page, 1), "MRV•Tetrax…");
  await page.keyboard.press("Escape");
  assert.equal(await shown(page, 1), null);
  assert.equal(await openTitle(page), "Aide");
  await page.keyboard.press("Enter"); // on the submenu's opener: opens it again
  const mark = sent.length;
  await page.keyboard.press("Enter");
  await h.until(page, (st) => st.modal !== null);
  assert.ok(sent.slice(mark).includes("command MRV•Tetrax…"), JSON.stringify(sent.slice(mark)));
  assert.equal(await page.locator("#popups ul.menu").count(), 0);
  await page.keyboard.press("Escape");
  await h.until(page, (st) => st.modal === null);

  // Alt+O: « Objet »; a letter goes to the entry that begins with it.
  await page.keyboard.press("Alt+KeyO");
  assert.equal(await openTitle(page), "Objet");
  await page.keyboard.press("r");
  assert.equal(await activeEntry(page), "Relevé…");
  await page.keyboard.press("Enter");
  await page.locator('[role="dialog"][aria-label="Relevé"]').waitFor();
  await tidy(page);

  // The scale popup from the keyboard opens on the scale in force.
  await h.panelItem(page, 21).focus();
  await page.keyboard.press("Enter");
  assert.equal(await activeEntry(page), "1");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await scaleIs(page, "1/2");
  await h.panelItem(page, 21).focus();
  await page.keyboard.press("Enter");
  assert.equal(await activeEntry(page), "1/2");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await scaleIs(page, "1");
  assert.deepEqual((await h.refusals(page)).slice(refused), []);
});

test("Tab reaches the tool palette on the selected tool; the arrows move among the tools, Return chooses", async () => {
  const { page } = s;
  await tidy(page);
  // Tab goes on from where the user last clicked: the empty end of the menu bar.
  await page.mouse.click(900, 12);
  const focusedTool = () => page.evaluate(() => document.activeElement?.closest("#tools .tool")?.dataset.title ?? null);
  let n = 0;
  while (!(await focusedTool()) && n++ < 20) await page.keyboard.press("Tab");
  assert.equal(await focusedTool(), "Outil Tetrax", "the palette's one stop is the selected tool");
  await page.keyboard.press("Tab");
  assert.equal(await focusedTool(), null, "Tab leaves the palette from its one stop");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focusedTool(), "Outil Tetrax");
  await page.keyboard.press("Home");
  const firstTool = await focusedTool();
  assert.notEqual(firstTool, "Outil Tetrax");
  await page.keyboard.press("ArrowRight");
  const second = await focusedTool();
  assert.notEqual(second, firstTool);
  await page.keyboard.press("ArrowLeft");
  assert.equal(await focusedTool(), firstTool);
  await page.keyboard.press("ArrowDown");
  const below = await focusedTool();
  assert.ok(![firstTool, second].includes(below), `Down from « ${firstTool} » went to « ${below} »`);
  await page.keyboard.press("Enter");
  await h.until(page, (st, t) => st.tools.selected === t, below);
  assert.equal(await focusedTool(), below, "the keyboard stays on the tool chosen");
  await page.keyboard.press("End");
  const last = await focusedTool();
  assert.ok(![firstTool, below].includes(last));
  for (let k = 0; k < 20 && (await focusedTool()) !== "Outil Tetrax"; ++k) await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await h.until(page, (st) => st.tools.selected === "Outil Tetrax");
  for (const size of [h.VIEWPORT, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    await h.screenshot(page, `tools-focus-${size.width}x${size.height}`);
  }
  await page.setViewportSize(h.VIEWPORT);
  assert.deepEqual(page.problems, []);
});
