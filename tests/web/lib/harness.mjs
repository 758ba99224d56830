// Browser test harness: starts a real `tetrax serve` on a free port with preferences in a temporary
// folder, drives Debian's chromium through playwright-core, and reads what the page shows.

import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, existsSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, delimiter } from "node:path";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

export const VIEWPORT = { width: 1280, height: 800 };
export const POINTS_PER_CM = 72 / 2.54;

function chromiumPath() {
  const wanted = process.env.TETRAX_CHROMIUM || "chromium";
  if (wanted.includes("/")) return wanted;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const p = join(dir, wanted);
    if (existsSync(p) && statSync(p).isFile()) return p;
  }
  throw new Error(`chromium introuvable (${wanted}) : installez le paquet chromium ou donnez TETRAX_CHROMIUM`);
}

export async function launchBrowser() {
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--autoplay-policy=no-user-gesture-required",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// Starts `tetrax serve` as a new user would: fresh preferences, documents and recovery folders in a
// temporary folder (or in `dir`, to start again where a session left off), no browser opened.
// `files` ({name: text}) are written beside the preferences first, as an earlier session left them
// (the workspace file, say).
export async function startTetrax({ extraArgs = [], port = 0, files = {}, dir: reuse = null, keepDir = false } = {}) {
  const bin = process.env.TETRAX_BIN;
  if (!bin) throw new Error("TETRAX_BIN n'est pas défini (chemin du programme tetrax)");
  const dir = reuse ?? mkdtempSync(join(tmpdir(), "tetrax-web-"));
  const prefs = join(dir, "preferences");
  for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);
  const proc = spawn(bin, ["serve", "--prefs", prefs, "--port", String(port), "--no-open", ...extraArgs], {
    stdio: ["ignore", "pipe", "pipe"],
    env: {
      ...process.env,
      XDG_CONFIG_HOME: dir,
      XDG_STATE_HOME: join(dir, "state"),
      XDG_DOCUMENTS_DIR: join(dir, "Documents"),
    },
  });
  let output = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`pas d'adresse après 30 s :\n${output}`)), 30000);
    const look = (chunk) => {
      output += chunk.toString();
      const m = output.match(/http:\/\/(?:127\.0\.0\.1|localhost|\[::1\]):\d+\/\?token=[0-9a-f]+/);
      if (m) {
        clearTimeout(timer);
        resolve(m[0]);
      }
    };
    proc.stdout.on("data", look);
    proc.stderr.on("data", look);
    proc.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`tetrax serve s'est arrêté (code ${code}) :\n${output}`));
    });
  });
  // A test process that dies leaves no session behind.
  process.on("exit", () => {
    if (proc.exitCode === null && proc.signalCode === null) proc.kill("SIGKILL");
  });
  const u = new URL(url);
  const exited = new Promise((resolve) => proc.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    url,
    origin: u.origin,
    port: Number(u.port),
    token: u.searchParams.get("token"),
    dir,
    prefs,
    proc,
    exited,
    output: () => output,
    // Ends the session as Ctrl-C would; a session that does not end cleanly fails the test.
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill("SIGTERM");
        const timer = setTimeout(() => proc.kill("SIGKILL"), 10000);
        await exited;
        clearTimeout(timer);
      }
      if (!keepDir) rmSync(dir, { recursive: true, force: true });
      const { code, signal } = await exited;
      if (code !== 0 || /AddressSanitizer|LeakSanitizer|runtime error:/.test(output)) {
        throw new Error(`tetrax serve ne s'est pas terminé proprement (code ${code}, signal ${signal}) :\n${output}`);
      }
    },
  };
}

// Saves a picture of the page under $TETRAX_SCREENSHOTS (when set), for a person to look at.
export async function screenshot(page, name) {
  const dir = process.env.TETRAX_SCREENSHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `${name}.png`) });
}

// Opens the page and waits for the first snapshot to be drawn. beforeLoad(page), when given, runs
// before the page is loaded (to listen to its WebSocket from the start, say).
export async function openPage(browser, url, { acceptDownloads = false, viewport = VIEWPORT, beforeLoad = null } = {}) {
  // The page forbids eval; the checks below evaluate their conditions in it.
  const context = await browser.newContext({ viewport, acceptDownloads, bypassCSP: true });
  const page = await context.newPage();
  await beforeLoad?.(page);
  const problems = [];
  page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" && !/favicon/.test(m.text())) problems.push(`console: ${m.text()}`);
  });
  page.problems = problems;
  await page.goto(url);
  await page.waitForFunction(() => window.tetrax && window.tetrax.frames > 0 && window.tetrax.state);
  await page.evaluate(() => document.fonts.ready);
  return page;
}

// A session with its page, torn down by close().
export async function session(options = {}) {
  const tetrax = await startTetrax(options);
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, tetrax.url, options);
    return {
      tetrax,
      browser,
      page,
      async close() {
        await browser.close();
        await tetrax.stop();
      },
    };
  } catch (e) {
    await browser.close();
    await tetrax.stop();
    throw e;
  }
}

// --- Reading the page's state -------------------------------------------------------------------------

export function state(page) {
  return page.evaluate(() => window.tetrax.state);
}

// Waits until fn(state, arg) is true for a drawn snapshot; returns that state.
export async function until(page, fn, arg, { timeout = 10000 } = {}) {
  const expr = `(() => { const s = window.tetrax.state;
    return s && window.tetrax.frames > 0 && window.tetrax.drawnSeq === window.tetrax.seq &&
      (${fn.toString()})(s, ${JSON.stringify(arg ?? null)}) ? s : null; })()`;
  const handle = await page.waitForFunction(expr, null, { timeout, polling: 20 });
  return handle.jsonValue();
}

export function dialog(s, name = "Tetrax") {
  return (s.dialogs ?? []).find((d) => d.name === name);
}

export function item(s, id, name = "Tetrax") {
  return dialog(s, name)?.items.find((i) => i.id === id);
}

// Every art object of the document (groups and paths), depth first, with its parent group's name.
export function allArt(s) {
  const out = [];
  const walk = (list, parent) => {
    for (const a of list ?? []) {
      out.push({ ...a, parent });
      if (a.kind === "group") walk(a.children, a.name);
    }
  };
  for (const layer of s.document?.layers ?? []) walk(layer.art, null);
  return out;
}

export function figures(s) {
  return allArt(s).filter((a) => a.kind === "path" && a.closed && !a.guide);
}

export function guides(s) {
  return allArt(s).filter((a) => a.kind === "path" && a.guide);
}

export function labels(s) {
  return (s.annotations ?? []).filter((c) => c.op === "textInRect").map((c) => c.text);
}

// --- Acting on the page -------------------------------------------------------------------------------

// The page position of a document point, with the page's current view.
export async function pagePoint(page, h, v) {
  return page.evaluate(
    ([h, v]) => {
      const a = window.tetrax.artboard;
      const r = a.canvas.getBoundingClientRect();
      const [x, y] = a.toView(h, v);
      return { x: r.left + x, y: r.top + y };
    },
    [h, v],
  );
}

export async function docPointOfPage(page, x, y) {
  return page.evaluate(
    ([x, y]) => {
      const a = window.tetrax.artboard;
      const r = a.canvas.getBoundingClientRect();
      return a.toDoc(x - r.left, y - r.top);
    },
    [x, y],
  );
}

export async function moveTo(page, h, v, steps = 4) {
  const p = await pagePoint(page, h, v);
  await page.mouse.move(p.x, p.y, { steps });
}

export async function clickAt(page, h, v) {
  await moveTo(page, h, v);
  await page.mouse.down();
  await page.mouse.up();
}

export function panelItem(page, id, name = "Tetrax") {
  return page.locator(`.dialog[data-name="${name}"] .item[data-id="${id}"]`);
}

// The page's last refused replies, for messages in failed checks.
export function refusals(page) {
  return page.evaluate(() => window.tetrax.replies.map((r) => `${r.line} → ${r.text}`));
}

export async function chooseMenu(page, title, ...path) {
  await page.locator(`#menubar .menu-title[data-menu="${title}"]`).click();
  for (let i = 0; i < path.length; ++i) {
    const li = page
      .locator("#popups ul.menu li.item")
      .filter({ hasText: new RegExp(`^${escapeRe(path[i])}$`) })
      .last();
    if (i < path.length - 1) await li.hover();
    else await li.click();
  }
}

export async function choosePanelMenu(page, text, name = "Tetrax") {
  await page.locator(`.dialog[data-name="${name}"] .titlebar .flyout`).dispatchEvent("pointerdown");
  await page
    .locator("#popups ul.menu li.item")
    .filter({ hasText: new RegExp(`^${escapeRe(text)}$`) })
    .click();
}

export async function typeInto(page, id, text, name = "Tetrax") {
  const input = panelItem(page, id, name).locator("input");
  await input.click();
  await input.fill(text);
  await input.press("Enter");
}

function escapeRe(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function cm(points) {
  return (points / POINTS_PER_CM).toFixed(2).replace(".", ",") + " cm";
}
