// Latency of the drawing page, in headless chromium against a real `tetrax serve`: from a pointer
// move dispatched in the page to the frame that shows the guide moved there, and the round trip
// of one WebSocket message. Prints a small table; a time never fails anything.

import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, delimiter } from "node:path";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const MOVES = Number(process.env.TETRAX_BENCH_MOVES || 2000);
const PINGS = 500;

function chromiumPath() {
  const wanted = process.env.TETRAX_CHROMIUM || "chromium";
  if (wanted.includes("/")) return wanted;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) if (existsSync(join(dir, wanted))) return join(dir, wanted);
  throw new Error(`chromium introuvable (${wanted})`);
}

async function startServe() {
  const bin = process.env.TETRAX_BIN;
  if (!bin) throw new Error("TETRAX_BIN n'est pas défini");
  const dir = mkdtempSync(join(tmpdir(), "tetrax-bench-"));
  // Its own state folder too: a recovery file left in the user's (by a session that was killed)
  // would be offered at start-up and its dialog would stand over the page being measured.
  const proc = spawn(bin, ["serve", "--prefs", join(dir, "preferences"), "--port", "0", "--no-open"],
                     { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, XDG_CONFIG_HOME: dir, XDG_STATE_HOME: dir } });
  let out = "";
  const url = await new Promise((resolve, reject) => {
    const look = (c) => {
      out += c;
      const m = out.match(/http:\/\/[^\s]+\/\?token=[0-9a-f]+/);
      if (m) resolve(m[0]);
    };
    proc.stdout.on("data", look);
    proc.stderr.on("data", look);
    proc.on("exit", (code) => reject(new Error(`tetrax serve s'est arrêté (${code}) :\n${out}`)));
  });
  return { url, proc, dir };
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return { n: v.length, p50: at(0.5), p99: at(0.99), max: v[v.length - 1] };
}

const serve = await startServe();
// Frames are not held to the display's rate: the time measured is the page's and the session's,
// not the wait for the next vertical blank of a screen that headless chromium does not have.
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-frame-rate-limit", "--disable-gpu-vsync",
         ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
});
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  await page.goto(serve.url);
  await page.waitForFunction(() => window.tetrax?.frames > 0);
  await page.locator('.tool[data-title="Outil Tetrax"]').click();
  await page.waitForFunction(() => window.tetrax.state.tools.selected === "Outil Tetrax");
  // Vertex A in the middle of the view: from then on every move drags the guide's free end.
  const box = await page.locator("#artboard").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction(() => window.tetrax.state.sounds.length > 0 || window.tetrax.state.cursor !== 1200, null, { timeout: 5000 }).catch(() => {});

  const result = await page.evaluate(async ({ moves, pings }) => {
    const t = window.tetrax;
    const a = t.artboard;
    const canvas = a.canvas;
    const r = canvas.getBoundingClientRect();
    const guideEnd = (s) => {
      let found = null;
      const walk = (list) => {
        for (const x of list ?? []) {
          if (x.kind === "group") walk(x.children);
          else if (x.guide && x.segments.length) found = x.segments[x.segments.length - 1].p;
        }
      };
      for (const l of s.document.layers) walk(l.art);
      return found;
    };
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
    const drawnAt = [], paintedAt = [];
    for (let i = 0; i < moves; ++i) {
      // A circle of 150 px about A, one step a move, always a new position.
      const angle = (i / 97) * 2 * Math.PI;
      const x = r.left + r.width / 2 + 150 * Math.cos(angle) + (i % 7) * 0.3;
      const y = r.top + r.height / 2 + 150 * Math.sin(angle);
      const [h, v] = a.toDoc(x - r.left, y - r.top);
      const target = [Math.round(h * 100) / 100, Math.round(v * 100) / 100];
      const t0 = performance.now();
      const shown = new Promise((resolve) => {
        t.onFrame = (s) => {
          const e = guideEnd(s);
          if (e && Math.abs(e[0] - target[0]) < 0.02 && Math.abs(e[1] - target[1]) < 0.02) {
            t.onFrame = null;
            resolve(performance.now());
          }
        };
      });
      canvas.dispatchEvent(new PointerEvent("pointermove", { clientX: x, clientY: y, bubbles: true, pointerId: 1, isPrimary: true }));
      const drawn = await Promise.race([shown, new Promise((res) => setTimeout(() => res(null), 2000))]);
      if (drawn === null) { t.onFrame = null; continue; }
      const painted = await frame();
      drawnAt.push(drawn - t0);
      paintedAt.push(painted - t0);
    }
    const ping = [];
    for (let i = 0; i < pings; ++i) {
      const t0 = performance.now();
      await t.conn.ping();
      ping.push(performance.now() - t0);
    }
    const line = [];
    for (let i = 0; i < 200; ++i) {
      const t0 = performance.now();
      await t.conn.send(`move ${(100 + i % 5).toFixed(2)} 100`);
      line.push(performance.now() - t0);
    }
    return { drawnAt, paintedAt, ping, line, snapshotBytes: JSON.stringify(t.state).length };
  }, { moves: MOVES, pings: PINGS });

  // The floor: a plain page that draws the same quadrilateral and six labels on a canvas at each
  // pointer move, without a server, measured by the same method in the same browser.
  const plain = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  await plain.setContent(`<canvas id="c" width="1000" height="700" style="width:1000px;height:700px"></canvas>`);
  const floor = await plain.evaluate(async ({ moves }) => {
    const canvas = document.getElementById("c");
    const ctx = canvas.getContext("2d");
    const r = canvas.getBoundingClientRect();
    let onDrawn = null;
    canvas.addEventListener("pointermove", (e) => {
      const x = e.clientX - r.left, y = e.clientY - r.top;
      const P = [[500, 350], [650, 350], [650, 450], [x, y]];
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.strokeStyle = "rgb(74,168,255)";
      ctx.beginPath();
      ctx.moveTo(...P[0]);
      for (const p of P.slice(1)) ctx.lineTo(...p);
      ctx.closePath();
      ctx.stroke();
      ctx.font = "11px sans-serif";
      for (let i = 0; i < 6; ++i) {
        const a = P[i % 4], b = P[(i + 1 + (i >> 2)) % 4];
        const mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
        ctx.fillStyle = "white";
        ctx.fillRect(mx - 24, my - 8, 48, 16);
        ctx.fillStyle = "black";
        ctx.fillText((Math.hypot(a[0] - b[0], a[1] - b[1]) / 28.35).toFixed(2) + " cm", mx - 22, my + 4);
      }
      onDrawn?.(performance.now());
    });
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
    const paintedAt = [];
    for (let i = 0; i < moves; ++i) {
      const angle = (i / 97) * 2 * Math.PI;
      const x = r.left + 500 + 150 * Math.cos(angle) + (i % 7) * 0.3, y = r.top + 350 + 150 * Math.sin(angle);
      const t0 = performance.now();
      const drawn = new Promise((resolve) => { onDrawn = resolve; });
      canvas.dispatchEvent(new PointerEvent("pointermove", { clientX: x, clientY: y, bubbles: true, pointerId: 1, isPrimary: true }));
      await drawn;
      paintedAt.push((await frame()) - t0);
    }
    return paintedAt;
  }, { moves: MOVES });

  const rows = [
    ["mouvement → guide dessiné", stats(result.drawnAt)],
    ["mouvement → image affichée", stats(result.paintedAt)],
    ["aller-retour WebSocket (ping)", stats(result.ping)],
    ["aller-retour d'une ligne (move)", stats(result.line)],
  ];
  const f = (x) => x.toFixed(2).padStart(8);
  console.log(`Latence de la page (${MOVES} mouvements, instantané ~${Math.round(result.snapshotBytes / 1024)} Kio)`);
  console.log(`${"mesure".padEnd(34)}${"n".padStart(6)}${"p50 ms".padStart(9)}${"p99 ms".padStart(9)}${"max ms".padStart(9)}`);
  for (const [name, s] of rows) console.log(`${name.padEnd(34)}${String(s.n).padStart(6)}${f(s.p50)} ${f(s.p99)} ${f(s.max)}`);
  const p = stats(result.paintedAt), f0 = stats(floor);
  console.log(`${"page simple (plancher)".padEnd(34)}${String(f0.n).padStart(6)}${f(f0.p50)} ${f(f0.p99)} ${f(f0.max)}`);
  const mark = (ok) => (ok ? "atteint" : "manqué");
  console.log(`objectif, 1 figure : p50 ≤ 4 ms : ${p.p50.toFixed(2)} (${mark(p.p50 <= 4)}), p99 ≤ 8,3 ms : ${p.p99.toFixed(2)} (${mark(p.p99 <= 8.3)})`);
  console.log(`rapport au plancher : p50 ×${(p.p50 / f0.p50).toFixed(2)}, p99 ×${(p.p99 / f0.p99).toFixed(2)}`);
  if (result.paintedAt.length < MOVES) console.log(`${MOVES - result.paintedAt.length} mouvements sans image dans les 2 s`);
} finally {
  await browser.close();
  serve.proc.kill("SIGTERM");
  await new Promise((r) => serve.proc.on("exit", r));
  rmSync(serve.dir, { recursive: true, force: true });
}
