// Latency of the drawing page, in headless chromium against a real `tetrax serve`: from a pointer
// move dispatched in the page to the frame that shows the guide moved there, with one figure under
// way and with that figure over a document of many finished ones, beside a plain canvas page that
// draws the same quadrilateral and labels without a server (the floor). Then, in a browser that
// paints at 60 Hz, real pointer moves timed from their event's timestamp to the frame that shows
// them, beside the plain page in the same run: with 1 and 10⁴ figures, a plan image, a plan of 10⁵
// segments. Prints a table per case and each figure beside its goal; a time never fails anything.

import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, existsSync, writeFileSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, delimiter } from "node:path";
import { deflateSync } from "node:zlib";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const MOVES = Number(process.env.TETRAX_BENCH_MOVES || 2000);
const FIGURES = Number(process.env.TETRAX_BENCH_FIGURES || 10000);
const PINGS = 500;
// The typed edits: how many per case, and over how many finished figures (10⁵ when asked).
const EDITS = Number(process.env.TETRAX_BENCH_EDITS || 40);
const EDIT_FIGURES = (process.env.TETRAX_BENCH_EDIT_FIGURES ?? "0,10000")
  .split(",")
  .filter((x) => x !== "")
  .map(Number);
// The first page, over documents of these sizes (10⁵ when asked), and its goals by size.
const FIRST_FIGURES = (process.env.TETRAX_BENCH_FIRST_FIGURES ?? "0,10000")
  .split(",")
  .filter((x) => x !== "")
  .map(Number);
const FIRST_GOAL_MS = { 10000: 600, 100000: 3000 };
const FIRST_HEAP_GOAL = 50 * 1024 * 1024; // the page's heap at 10⁵ figures
const SERVE_BYTES_PER_FIGURE = 1024; // the session's resident memory, above the empty document's
const EDIT_GOAL = 16; // ms from the line sent to the frame that shows it: one frame at 60 Hz
const ROOMS = Number(process.env.TETRAX_BENCH_ROOMS ?? 10000); // rooms under « Mesures » (0: no such case)
const ROOMS_GOAL = 4; // ms for the page to draw « Mesures » again after one of them changed
const GOAL = { p50: 4, p99: 8.3 };
const MANY_FACTOR = 1.2; // the many-figure case may take this much longer than the goals
// A folder: each case's moves are traced there (Chrome's trace format, for chrome://tracing or
// Perfetto), and where the page's main thread spends them is printed.
const TRACE = process.env.TETRAX_BENCH_TRACE || "";
// The frame that shows a move, in a browser that paints at 60 Hz: FRAME_MOVES real pointer moves
// FRAME_GAP ms apart, timed from the pointer event's own timestamp to the frame that shows it.
const FRAME_MOVES = Number(process.env.TETRAX_BENCH_FRAME_MOVES || 200);
const FRAME_GAP = 16;
const FRAME_GOAL = 1.05; // Tetrax's median at most this much the plain page's
const PLAN_SEGMENTS = Number(process.env.TETRAX_BENCH_PLAN_SEGMENTS || 100000);
const PLAN_FACTOR = 1.2; // with the plan shown, at most this much the same without it
const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "blink",
  "cc",
  "toplevel",
  "v8",
];

// The figure under way, in view pixels from the centre of the artboard's view: vertices A, B and C
// are placed, and D goes round a circle that keeps the quadrilateral simple (never crossing itself,
// never on another vertex), so that every move changes the guide.
const A = [-60, -50],
  B = [90, -50],
  C = [90, 50];
const CIRCLE = { centre: [-60, 80], radius: 70 };

function chromiumPath() {
  const wanted = process.env.TETRAX_CHROMIUM || "chromium";
  if (wanted.includes("/")) return wanted;
  for (const dir of (process.env.PATH ?? "").split(delimiter))
    if (existsSync(join(dir, wanted))) return join(dir, wanted);
  throw new Error(`chromium introuvable (${wanted})`);
}

async function startServe(dir, args = []) {
  const bin = process.env.TETRAX_BIN;
  if (!bin) throw new Error("TETRAX_BIN n'est pas défini");
  // Everything the session reads or writes stays in the temporary folder: a recovery file that
  // another session left in the user's folder would otherwise greet the page with a question.
  const proc = spawn(
    bin,
    [
      "serve",
      "--prefs",
      join(dir, "preferences"),
      "--port",
      "0",
      "--no-open",
      "--documents",
      join(dir, "Documents"),
      ...args,
    ],
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: {
        ...process.env,
        XDG_CONFIG_HOME: dir,
        XDG_STATE_HOME: join(dir, "state"),
        XDG_DOCUMENTS_DIR: join(dir, "Documents"),
      },
    },
  );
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
  return { url, proc };
}

// A document of n finished quadrilaterals in a grid over the A4 artboard, each its own figure
// group, leaving free the middle where the figure under way is drawn.
function figuresSvg(n, { room = false } = {}) {
  const W = 595.28,
    H = 841.89;
  const free = { l: W / 2 - 170, r: W / 2 + 170, b: H / 2 - 160, t: H / 2 + 160 };
  const cell = 0.97 * Math.sqrt((W * H - (free.r - free.l) * (free.t - free.b)) / n);
  const paths = [];
  for (let y = 2; y + cell < H && paths.length < n; y += cell) {
    for (let x = 2; x + cell < W && paths.length < n; x += cell) {
      if (x + cell > free.l && x < free.r && y + cell > free.b && y < free.t) continue;
      const q = [
        [x + 0.5, y + 0.5],
        [x + cell - 1, y + 0.8],
        [x + cell - 0.8, y + cell - 1.2],
        [x + 0.7, y + cell - 0.9],
      ];
      const d = `M ${q.map((p) => p.map((c) => c.toFixed(2)).join(" ")).join(" L ")} Z`;
      const label = room ? `Pièce ${paths.length + 1}" tetrax:note-room="1` : "Quadrilatère";
      paths.push(
        `<g id="f${paths.length}" tetrax:label="${label}"><path d="${d}" fill="none" stroke="#000000" stroke-width="1"/></g>`,
      );
    }
  }
  if (paths.length < n) throw new Error(`seulement ${paths.length} figures tiennent sur la page`);
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:tetrax="urn:x-tetrax:document" version="1.1" width="${W}pt" height="${H}pt" viewBox="0 0 ${W} ${H}" tetrax:current-layer="0">
<g id="Calque_1" tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 ${H})">
${paths.join("\n")}
</g>
</svg>
`;
}

// The renderer's main thread in a trace: the time of a few telling events, per move. They nest
// (a layout may run inside a hit test, both inside a frame), so they do not add up.
const PROFILED = [
  ["ProxyMain::BeginMainFrame", "image (début → envoi au compositeur)"],
  ["FunctionCall", "JavaScript (événements, messages)"],
  ["FireAnimationFrame", "rappels requestAnimationFrame"],
  ["EventHandler::handleMouseMoveEvent", "survol recalculé après mise en page"],
  ["UpdateLayoutTree", "styles"],
  ["Layout", "mise en page"],
  ["PrePaint", "pré-peinture"],
  ["Paint", "peinture"],
  ["Layerize", "calques"],
  ["Commit", "envoi au compositeur"],
  ["Canvas2DResourceProvider::ProduceCanvasResource", "copie des canevas"],
  ["MinorGC", "ramasse-miettes"],
];
function mainThreadProfile(file, moves) {
  const events = JSON.parse(readFileSync(file, "utf8")).traceEvents;
  const main = new Set(
    events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`),
  );
  const total = new Map(),
    count = new Map();
  for (const e of events) {
    if (e.ph !== "X" || !main.has(`${e.pid}:${e.tid}`)) continue;
    total.set(e.name, (total.get(e.name) ?? 0) + e.dur);
    count.set(e.name, (count.get(e.name) ?? 0) + 1);
  }
  return PROFILED.map(([name, text]) => ({
    name,
    text,
    ms: (total.get(name) ?? 0) / 1000 / Math.max(1, moves),
    calls: (count.get(name) ?? 0) / Math.max(1, moves),
  }));
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return { n: v.length, p50: at(0.5), p99: at(0.99), max: v[v.length - 1] };
}

// A session served in a folder of its own, on a document of `figures` finished figures (none: a new one).
async function serveFigures(figures, options = {}) {
  const dir = mkdtempSync(join(tmpdir(), "tetrax-bench-"));
  mkdirSync(join(dir, "Documents"));
  const args = [];
  if (figures > 0) {
    const file = join(dir, "Documents", "figures.svg");
    writeFileSync(file, figuresSvg(figures, options));
    args.push(file);
  }
  return { ...(await startServe(dir, args)), dir };
}

// The resident memory of a process, in bytes (Linux).
function residentBytes(pid) {
  const m = readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+) kB/);
  return m ? Number(m[1]) * 1024 : NaN;
}

// The first page of a document of `figures` figures: from the page asked for to its first frame
// drawn with the whole document, the snapshot's size on the wire, the page's JavaScript heap, and
// the resident memory of the session once the page is drawn.
async function firstPageCase(browser, figures) {
  const serve = await serveFigures(figures);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    let wireBytes = 0;
    page.on("websocket", (ws) =>
      ws.on("framereceived", (f) => {
        wireBytes += typeof f.payload === "string" ? f.payload.length : f.payload.byteLength;
      }),
    );
    const t0 = Date.now();
    await page.goto(serve.url);
    await page.waitForFunction(
      (n) => window.tetrax?.frames > 0 && window.tetrax.state.measures.figures.length === n,
      figures,
      { timeout: 600000, polling: 5 },
    );
    const ms = Date.now() - t0;
    const cdp = await context.newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    return { ms, wireBytes, heapBytes: usedSize, serveBytes: residentBytes(serve.proc.pid) };
  } finally {
    await context.close();
    serve.proc.kill("SIGTERM");
    await new Promise((r) => serve.proc.on("exit", r));
    rmSync(serve.dir, { recursive: true, force: true });
  }
}

// The floor of a first page: a plain page that builds n quadrilaterals from numbers and strokes them.
async function firstPageFloor(browser, n) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const plain = await context.newPage();
    const t0 = Date.now();
    await plain.setContent(`<canvas id="c" width="1204" height="740"></canvas><script>
      const ctx = document.getElementById("c").getContext("2d");
      const path = new Path2D();
      const side = Math.max(1, Math.floor(Math.sqrt((1204 * 740) / Math.max(1, ${n}))));
      for (let i = 0, x = 0, y = 0; i < ${n}; ++i) {
        path.moveTo(x, y); path.lineTo(x + side, y); path.lineTo(x + side, y + side); path.lineTo(x, y + side);
        x += side;
        if (x + side > 1204) { x = 0; y += side; }
      }
      ctx.stroke(path);
      requestAnimationFrame(() => { window.drawn = true; });
    </script>`);
    await plain.waitForFunction(() => window.drawn === true);
    return Date.now() - t0;
  } finally {
    await context.close();
  }
}

// A typed edit: a side of the last figure typed in the panel (`item Tetrax 7 set …`, as the field
// commits it) over a document of `figures` finished ones, EDITS times with « Mesures » hidden, then
// EDITS times with it shown. Each edit is timed from the line sent to its reply and to the frame
// painted after the one that drew its snapshot.
async function editCase(browser, { figures }) {
  const serve = await serveFigures(figures);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(serve.url);
    await page.waitForFunction(() => window.tetrax?.frames > 0, null, { timeout: 300000 });
    await page.locator('.tool[data-title="Outil Tetrax"]').click();
    await page.waitForFunction(() => window.tetrax.state.tools.selected === "Outil Tetrax");
    const box = await page.locator("#artboard").boundingBox();
    const mid = [box.x + box.width / 2, box.y + box.height / 2];
    for (const [dx, dy] of [A, B, C, [-60, 50]]) {
      await page.mouse.move(mid[0] + dx, mid[1] + dy);
      await page.mouse.down();
      await page.mouse.up();
    }
    await page.waitForFunction((n) => window.tetrax.state.measures.figures.length === n + 1, figures, {
      timeout: 60000,
    });
    const run = () =>
      page.evaluate(
        async ({ edits }) => {
          const t = window.tetrax;
          const side = (s) => s.dialogs.find((d) => d.name === "Tetrax")?.items.find((i) => i.id === 7)?.text;
          const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
          const replyMs = [],
            paintedMs = [],
            renderMs = [];
          for (let i = 0; i < edits; ++i) {
            const cm = 4 + (i % 2) + (i % 10) / 10;
            const text = `${cm.toFixed(2).replace(".", ",")} cm`;
            const t0 = performance.now();
            const drawn = new Promise((resolve) => {
              t.onFrame = (s) => {
                if (side(s) !== text) return;
                t.onFrame = null;
                resolve(t.renderMs);
              };
            });
            const replied = t.conn
              .send(`item Tetrax 7 set ${cm.toFixed(1).replace(".", ",")}`)
              .then(() => performance.now());
            const render = await Promise.race([drawn, new Promise((res) => setTimeout(() => res(null), 10000))]);
            if (render === null) {
              t.onFrame = null;
              continue;
            }
            const painted = await frame();
            replyMs.push((await replied) - t0);
            paintedMs.push(painted - t0);
            renderMs.push(render);
          }
          return { replyMs, paintedMs, renderMs };
        },
        { edits: EDITS },
      );
    const hidden = await run();
    await page.evaluate(() => window.tetrax.conn.send("command Mesures"));
    await page.waitForFunction(() => window.tetrax.state.measures.shown && !document.querySelector("#measures").hidden);
    const shown = await run();
    const rows = await page.evaluate(() => document.querySelectorAll("#measures table.figures tbody tr").length);
    return { hidden, shown, rows };
  } finally {
    await context.close();
    serve.proc.kill("SIGTERM");
    await new Promise((r) => serve.proc.on("exit", r));
    rmSync(serve.dir, { recursive: true, force: true });
  }
}

// « Mesures » shown over a document of n rooms: the category of the last room typed (as its
// row's field sends it), EDITS times; each timed by the page's render of the snapshot that shows it.
async function roomsCase(browser, n) {
  const serve = await serveFigures(n, { room: true });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(serve.url);
    await page.waitForFunction(() => window.tetrax?.frames > 0, null, { timeout: 300000 });
    await page.evaluate(() => window.tetrax.conn.send("command Mesures"));
    await page.waitForFunction(
      (n) =>
        window.tetrax.state.measures.shown &&
        window.tetrax.state.measures.surfaces?.length === n &&
        !document.querySelector("#measures").hidden,
      n,
      { timeout: 120000 },
    );
    return await page.evaluate(
      async ({ edits, n }) => {
        const t = window.tetrax;
        const renderMs = [],
          paintedMs = [];
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
        for (let i = 0; i < edits; ++i) {
          const text = i % 2 ? "Chambre" : "Séjour";
          const t0 = performance.now();
          const drawn = new Promise((resolve) => {
            t.onFrame = (s) => {
              if (s.measures.surfaces[n - 1]?.category !== text) return;
              t.onFrame = null;
              resolve(t.renderMs);
            };
          });
          t.conn.send(`figures category ${n} ${text}`);
          const render = await Promise.race([drawn, new Promise((res) => setTimeout(() => res(null), 10000))]);
          if (render === null) {
            t.onFrame = null;
            continue;
          }
          paintedMs.push((await frame()) - t0);
          renderMs.push(render);
        }
        return { renderMs, paintedMs };
      },
      { edits: EDITS, n },
    );
  } finally {
    await context.close();
    serve.proc.kill("SIGTERM");
    await new Promise((r) => serve.proc.on("exit", r));
    rmSync(serve.dir, { recursive: true, force: true });
  }
}

// The floor of an edit: a plain page with a canvas of n quadrilaterals and a table of the rows in
// view, where an edit changes one row's texts and paints again the place of one quadrilateral (the
// least that shows it), without a server.
async function editFloorCase(browser, n) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const plain = await context.newPage();
    await plain.setContent(`<canvas id="c" width="1204" height="740" style="width:1204px;height:740px"></canvas>
      <div style="position:fixed;left:60px;bottom:30px;height:220px;overflow:auto;background:#fff"><table id="t"></table></div>`);
    return await plain.evaluate(
      async ({ n, edits }) => {
        const canvas = document.getElementById("c");
        const ctx = canvas.getContext("2d");
        const quad = (path, x, y, side) => {
          path.moveTo(x + 0.5, y + 0.5);
          path.lineTo(x + side - 0.5, y + 0.5);
          path.lineTo(x + side - 0.5, y + side - 0.5);
          path.lineTo(x + 0.5, y + side - 0.5);
          path.lineTo(x + 0.5, y + 0.5);
        };
        const path = new Path2D();
        const side = Math.max(1, Math.floor(Math.sqrt((1204 * 740) / Math.max(1, n))));
        for (let i = 0, x = 0, y = 0; i < n; ++i) {
          quad(path, x, y, side);
          x += side;
          if (x + side > 1204) {
            x = 0;
            y += side;
          }
        }
        ctx.stroke(path);
        const table = document.getElementById("t");
        for (let r = 0; r < Math.min(n + 1, 40); ++r) {
          const tr = table.insertRow();
          for (let c = 0; c < 14; ++c) tr.insertCell().textContent = `${r},${c}`;
        }
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
        const paintedMs = [];
        for (let i = 0; i < edits; ++i) {
          const t0 = performance.now();
          const one = new Path2D();
          quad(one, 560, 330, 40 + (i % 2) * 20);
          ctx.clearRect(550, 320, 90, 90);
          ctx.stroke(one);
          const tr = table.rows[i % table.rows.length];
          for (const td of tr.cells) td.textContent = `${i},${td.cellIndex}`;
          paintedMs.push((await frame()) - t0);
        }
        return paintedMs;
      },
      { n, edits: EDITS },
    );
  } finally {
    await context.close();
  }
}

// One session and its page: the figure under way with A, B and C placed, then MOVES moves of D.
async function tetraxCase(browser, { figures }) {
  const serve = await serveFigures(figures);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(serve.url);
    await page.waitForFunction(() => window.tetrax?.frames > 0);
    await page.locator('.tool[data-title="Outil Tetrax"]').click();
    await page.waitForFunction(() => window.tetrax.state.tools.selected === "Outil Tetrax");
    const box = await page.locator("#artboard").boundingBox();
    const mid = [box.x + box.width / 2, box.y + box.height / 2];
    for (const [dx, dy] of [A, B, C]) {
      await page.mouse.move(mid[0] + dx, mid[1] + dy);
      await page.mouse.down();
      await page.mouse.up();
    }
    // The guide follows D from the first move on.
    await page.waitForFunction(
      () => window.tetrax.state.document.layers.some((l) => l.art.some((x) => x.guide)),
      null,
      { timeout: 10000 },
    );
    const art = await page.evaluate(() => window.tetrax.state.document.layers.reduce((n, l) => n + l.art.length, 0));

    const traceFile = TRACE ? join(TRACE, `${figures > 0 ? figures : 1}-figures.json`) : "";
    if (traceFile) {
      mkdirSync(TRACE, { recursive: true });
      await browser.startTracing(page, { path: traceFile, categories: TRACE_CATEGORIES });
    }
    const result = await page.evaluate(
      async ({ moves, circle }) => {
        const t = window.tetrax;
        const a = t.artboard;
        const canvas = a.canvas;
        const r = canvas.getBoundingClientRect();
        // The guide is a top-level art object of its layer: no walk through the figures.
        const guideEnd = (s) => {
          for (const l of s.document.layers) {
            for (const x of l.art) if (x.guide && x.segments.length) return x.segments[x.segments.length - 1].p;
          }
          return null;
        };
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
        const appliedAt = [],
          renderMs = [],
          drawnAt = [],
          paintedAt = [];
        for (let i = 0; i < moves; ++i) {
          const angle = (i / 97) * 2 * Math.PI;
          const x = r.left + r.width / 2 + circle.centre[0] + circle.radius * Math.cos(angle) + (i % 7) * 0.3;
          const y = r.top + r.height / 2 + circle.centre[1] + circle.radius * Math.sin(angle);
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
          canvas.dispatchEvent(
            new PointerEvent("pointermove", { clientX: x, clientY: y, bubbles: true, pointerId: 1, isPrimary: true }),
          );
          const drawn = await Promise.race([shown, new Promise((res) => setTimeout(() => res(null), 2000))]);
          if (drawn === null) {
            t.onFrame = null;
            continue;
          }
          const painted = await frame();
          appliedAt.push(t.receivedAt - t0);
          renderMs.push(t.renderMs);
          drawnAt.push(drawn - t0);
          paintedAt.push(painted - t0);
        }
        return { appliedAt, renderMs, drawnAt, paintedAt };
      },
      { moves: MOVES, circle: CIRCLE },
    );
    if (traceFile) await browser.stopTracing();
    const trips = await page.evaluate(
      async ({ pings }) => {
        const t = window.tetrax;
        const ping = [];
        for (let i = 0; i < pings; ++i) {
          const t0 = performance.now();
          await t.conn.ping();
          ping.push(performance.now() - t0);
        }
        const line = [];
        for (let i = 0; i < 200; ++i) {
          const t0 = performance.now();
          await t.conn.send(`move ${(100 + (i % 5)).toFixed(2)} 100`);
          line.push(performance.now() - t0);
        }
        return { ping, line, snapshotBytes: JSON.stringify(t.state).length };
      },
      { pings: PINGS },
    );
    return {
      ...result,
      ...trips,
      art,
      profile: traceFile ? mainThreadProfile(traceFile, result.paintedAt.length) : null,
    };
  } finally {
    await context.close();
    serve.proc.kill("SIGTERM");
    await new Promise((r) => serve.proc.on("exit", r));
    rmSync(serve.dir, { recursive: true, force: true });
  }
}

// The floor: a plain page that draws the same quadrilateral and six labels (the sides and the
// diagonals) on a canvas of the artboard's size at each pointer move, without a server, measured by
// the same method in the same browser.
async function floorCase(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const plain = await context.newPage();
    await plain.setContent(`<canvas id="c" width="1204" height="740" style="width:1204px;height:740px"></canvas>`);
    const traceFile = TRACE ? join(TRACE, "floor.json") : "";
    if (traceFile) {
      mkdirSync(TRACE, { recursive: true });
      await browser.startTracing(plain, { path: traceFile, categories: TRACE_CATEGORIES });
    }
    const paintedAt = await plain.evaluate(
      async ({ moves, A, B, C, circle }) => {
        const canvas = document.getElementById("c");
        const ctx = canvas.getContext("2d");
        const r = canvas.getBoundingClientRect();
        const mid = [canvas.width / 2, canvas.height / 2];
        const at = ([dx, dy]) => [mid[0] + dx, mid[1] + dy];
        let onDrawn = null;
        canvas.addEventListener("pointermove", (e) => {
          const P = [at(A), at(B), at(C), [e.clientX - r.left, e.clientY - r.top]];
          ctx.clearRect(0, 0, canvas.width, canvas.height);
          ctx.strokeStyle = "rgb(74,168,255)";
          ctx.beginPath();
          ctx.moveTo(...P[0]);
          for (const p of P.slice(1)) ctx.lineTo(...p);
          ctx.closePath();
          ctx.stroke();
          ctx.font = "11px sans-serif";
          for (let i = 0; i < 6; ++i) {
            const a = P[i % 4],
              b = P[(i + 1 + (i >> 2)) % 4];
            const mx = (a[0] + b[0]) / 2,
              my = (a[1] + b[1]) / 2;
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
          const x = r.left + mid[0] + circle.centre[0] + circle.radius * Math.cos(angle) + (i % 7) * 0.3;
          const y = r.top + mid[1] + circle.centre[1] + circle.radius * Math.sin(angle);
          const t0 = performance.now();
          const drawn = new Promise((resolve) => {
            onDrawn = resolve;
          });
          canvas.dispatchEvent(
            new PointerEvent("pointermove", { clientX: x, clientY: y, bubbles: true, pointerId: 1, isPrimary: true }),
          );
          await drawn;
          paintedAt.push((await frame()) - t0);
        }
        return paintedAt;
      },
      { moves: MOVES, A, B, C, circle: CIRCLE },
    );
    if (traceFile) await browser.stopTracing();
    return { paintedAt, profile: traceFile ? mainThreadProfile(traceFile, paintedAt.length) : null };
  } finally {
    await context.close();
  }
}

// A PNG of w×h grey pixels with a grid of darker lines, made here so that the bench needs no file.
function gridPng(w, h) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const raw = Buffer.alloc((w + 1) * h);
  for (let y = 0; y < h; ++y) {
    raw[y * (w + 1)] = 0;
    for (let x = 0; x < w; ++x) raw[y * (w + 1) + 1 + x] = x % 40 === 0 || y % 40 === 0 ? 90 : 235;
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 0; // greyscale
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// A document whose bottom layer is a locked plan, as an imported one comes in: "image", a scanned
// plan over the artboard, or "segments", a drawing of PLAN_SEGMENTS straight segments (polylines of
// ten across the artboard).
function planSvg(kind) {
  const W = 595.28,
    H = 841.89;
  let plan;
  if (kind === "image") {
    const png = gridPng(1600, 2263).toString("base64");
    plan = `<image x="0" y="0" width="${W}" height="${H}" preserveAspectRatio="none" xlink:href="data:image/png;base64,${png}"/>`;
  } else {
    // The middle, where the figure is drawn, is left free, so that the guide is not snapped to the plan.
    const lines = [];
    const rows = Math.ceil(PLAN_SEGMENTS / 10);
    const free = [H / 2 - 220, H / 2 + 220],
      band = H - 4 - (free[1] - free[0]);
    for (let i = 0; i < rows; ++i) {
      let y0 = 2 + (band * i) / rows;
      if (y0 > free[0]) y0 += free[1] - free[0];
      const pts = [];
      for (let k = 0; k <= 10; ++k) pts.push(`${(2 + ((W - 4) * k) / 10).toFixed(2)} ${(y0 + (k % 2) * 3).toFixed(2)}`);
      lines.push(`<path d="M ${pts.join(" L ")}" fill="none" stroke="#808080" stroke-width="0.3"/>`);
    }
    plan = `<g>${lines.join("\n")}</g>`;
  }
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:tetrax="urn:x-tetrax:document" version="1.1" width="${W}pt" height="${H}pt" viewBox="0 0 ${W} ${H}" tetrax:current-layer="0">
<g id="Plan" tetrax:groupmode="layer" tetrax:label="Plan p. 1" tetrax:locked="true" transform="matrix(1 0 0 -1 0 ${H})">
${plan}
</g>
<g id="Calque_1" tetrax:groupmode="layer" tetrax:label="Calque 1" transform="matrix(1 0 0 -1 0 ${H})"></g>
</svg>
`;
}

// The positions of the frame cases' moves, in page pixels from the centre of the artboard's view:
// D round the same circle, on whole pixels, each one another place.
function framePath() {
  const out = [];
  for (let i = 0; out.length < FRAME_MOVES; ++i) {
    const angle = (i / 61) * 2 * Math.PI,
      radius = CIRCLE.radius - 4 * Math.floor(i / 61);
    const p = [
      Math.round(CIRCLE.centre[0] + radius * Math.cos(angle)) + (i % 3),
      Math.round(CIRCLE.centre[1] + radius * Math.sin(angle)),
    ];
    const last = out[out.length - 1];
    if (!last || last[0] !== p[0] || last[1] !== p[1]) out.push(p);
  }
  return out;
}

// Installed in a page before its moves: each pointer position's event timestamp (the first event
// that carries it), and `drawn(key)`, which notes the frame that shows what was drawn just now: the
// frame being made when it is drawn inside one, else the next (an animation frame callback of its
// own marks each frame; a message posted from it arrives once the frame is done).
function installFrameClock() {
  const L = { at: new Map(), shown: new Map(), inFrame: false, frameTs: 0, waiting: [] };
  window.frameClock = L;
  const note = (e) => {
    const key = `${Math.round(e.clientX)},${Math.round(e.clientY)}`;
    if (!L.at.has(key)) L.at.set(key, e.timeStamp);
  };
  window.addEventListener("pointerrawupdate", note, true);
  window.addEventListener("pointermove", note, true);
  const done = new MessageChannel();
  done.port1.onmessage = () => {
    L.inFrame = false;
  };
  const tick = (ts) => {
    L.frameTs = ts;
    L.inFrame = true;
    done.port2.postMessage(0);
    for (const key of L.waiting.splice(0)) if (!L.shown.has(key)) L.shown.set(key, ts);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  L.drawn = (key) => {
    if (L.shown.has(key)) return;
    if (L.inFrame) L.shown.set(key, L.frameTs);
    else L.waiting.push(key);
  };
}

// Real moves through the browser's input (not events made in the page), FRAME_GAP ms apart.
async function frameMoves(page, origin) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const points = framePath().map(([dx, dy]) => [origin[0] + dx, origin[1] + dy]);
  let next = performance.now();
  for (const [x, y] of points) {
    await page.mouse.move(x, y);
    next += FRAME_GAP;
    const wait = next - performance.now();
    if (wait > 0) await sleep(wait);
    else next = performance.now();
  }
  await sleep(200);
  return page.evaluate(() => {
    const L = window.frameClock;
    const ms = [];
    for (const [key, t] of L.at) if (L.shown.has(key)) ms.push(L.shown.get(key) - t);
    return { ms, moves: L.at.size };
  });
}

// The plain page at 60 Hz: draws the quadrilateral and its labels on the move event itself.
async function plainFrameCase(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.setContent(`<canvas id="c" width="1204" height="740" style="width:1204px;height:740px"></canvas>`);
    await page.evaluate(installFrameClock);
    await page.evaluate(
      ({ A, B, C }) => {
        const canvas = document.getElementById("c");
        const ctx = canvas.getContext("2d");
        const r = canvas.getBoundingClientRect();
        const at = ([dx, dy]) => [canvas.width / 2 + dx, canvas.height / 2 + dy];
        canvas.addEventListener("pointermove", (e) => {
          const P = [at(A), at(B), at(C), [e.clientX - r.left, e.clientY - r.top]];
          ctx.clearRect(0, 0, canvas.width, canvas.height);
          ctx.strokeStyle = "rgb(74,168,255)";
          ctx.beginPath();
          ctx.moveTo(...P[0]);
          for (const p of P.slice(1)) ctx.lineTo(...p);
          ctx.closePath();
          ctx.stroke();
          ctx.font = "11px sans-serif";
          for (let i = 0; i < 6; ++i) {
            const a = P[i % 4],
              b = P[(i + 1 + (i >> 2)) % 4];
            const mx = (a[0] + b[0]) / 2,
              my = (a[1] + b[1]) / 2;
            ctx.fillStyle = "white";
            ctx.fillRect(mx - 24, my - 8, 48, 16);
            ctx.fillStyle = "black";
            ctx.fillText((Math.hypot(a[0] - b[0], a[1] - b[1]) / 28.35).toFixed(2) + " cm", mx - 22, my + 4);
          }
          window.frameClock.drawn(`${Math.round(e.clientX)},${Math.round(e.clientY)}`);
        });
      },
      { A, B, C },
    );
    const box = await page.locator("#c").boundingBox();
    return await frameMoves(page, [box.x + box.width / 2, box.y + box.height / 2]);
  } finally {
    await context.close();
  }
}

// Tetrax at 60 Hz on a document given as SVG text (none: a new one), the figure under way with A,
// B and C placed: a move is shown by the first frame that draws the guide ending where it went.
async function tetraxFrameCase(browser, svg) {
  const dir = mkdtempSync(join(tmpdir(), "tetrax-bench-"));
  mkdirSync(join(dir, "Documents"));
  const args = [];
  if (svg) {
    writeFileSync(join(dir, "Documents", "plan.svg"), svg);
    args.push(join(dir, "Documents", "plan.svg"));
  }
  const serve = await startServe(dir, args);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    page.on("pageerror", (e) => console.log(`erreur de la page : ${e.message}`));
    await page.goto(serve.url);
    await page.waitForFunction(() => window.tetrax?.frames > 0, null, { timeout: 300000 });
    await page.locator('.tool[data-title="Outil Tetrax"]').click();
    await page.waitForFunction(() => window.tetrax.state.tools.selected === "Outil Tetrax");
    const box = await page.locator("#artboard").boundingBox();
    const mid = [box.x + box.width / 2, box.y + box.height / 2];
    for (const [dx, dy] of [A, B, C]) {
      await page.mouse.move(mid[0] + dx, mid[1] + dy);
      await page.mouse.down();
      await page.mouse.up();
    }
    await page.waitForFunction(
      () => window.tetrax.state.document.layers.some((l) => l.art.some((x) => x.guide)),
      null,
      { timeout: 10000 },
    );
    await page.evaluate(installFrameClock);
    await page.evaluate(() => {
      const t = window.tetrax;
      const a = t.artboard;
      const r = a.canvas.getBoundingClientRect();
      const guideEnd = (s) => {
        for (const l of s.document.layers) {
          for (const x of l.art) if (x.guide && x.segments.length) return x.segments[x.segments.length - 1].p;
        }
        return null;
      };
      // Each position's document point, as the page sends it.
      const keyOf = (e) => {
        for (const key of window.frameClock.at.keys()) {
          const [x, y] = key.split(",").map(Number);
          const [h, v] = a.toDoc(x - r.left, y - r.top);
          if (Math.abs(h - e[0]) < 0.011 && Math.abs(v - e[1]) < 0.011) return key;
        }
        return null;
      };
      t.onFrame = (s) => {
        const e = guideEnd(s);
        const key = e && keyOf(e);
        if (key) window.frameClock.drawn(key);
      };
    });
    const result = await frameMoves(page, mid);
    result.art = await page.evaluate(() => window.tetrax.state.document.layers.reduce((n, l) => n + l.art.length, 0));
    return result;
  } finally {
    await context.close();
    serve.proc.kill("SIGTERM");
    await new Promise((r) => serve.proc.on("exit", r));
    rmSync(dir, { recursive: true, force: true });
  }
}

// Pointer event → the frame that shows it, at 60 Hz, beside the plain page measured in the same run.
async function frameCases() {
  const browser60 = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
    ],
  });
  try {
    const cases = [
      ["page simple (dessine à l'événement)", () => plainFrameCase(browser60)],
      ["Tetrax, 1 figure", () => tetraxFrameCase(browser60, null)],
      [`Tetrax, ${FIGURES} figures`, () => tetraxFrameCase(browser60, figuresSvg(FIGURES))],
      ["Tetrax, plan image", () => tetraxFrameCase(browser60, planSvg("image"))],
      [`Tetrax, plan de ${PLAN_SEGMENTS} segments`, () => tetraxFrameCase(browser60, planSvg("segments"))],
    ];
    const results = [];
    console.log(
      `\nÉvénement du pointeur → image qui le montre, à 60 Hz (${FRAME_MOVES} mouvements réels, ${FRAME_GAP} ms d'écart)`,
    );
    console.log(
      `${"cas".padEnd(36)}${"n".padStart(6)}${"p50 ms".padStart(9)}${"p99 ms".padStart(9)}${"max ms".padStart(9)}`,
    );
    const only = process.env.TETRAX_BENCH_FRAME_CASES; // "0,3": only these cases (the plain page is always run)
    for (const [i, [name, run]] of cases.entries()) {
      if (only && i > 0 && !only.split(",").map(Number).includes(i)) {
        results.push(null);
        continue;
      }
      const r = await run();
      if (!r.ms.length) throw new Error(`${name} : aucune image sur ${r.moves} mouvements`);
      const s = stats(r.ms);
      results.push(s);
      console.log(row(name, s) + (r.ms.length < r.moves ? `  (${r.moves - r.ms.length} sans image)` : ""));
    }
    const [plain, one, many, image, plan] = results;
    const ratio = (s) => s.p50 / plain.p50;
    for (const [name, s] of [
      ["1 figure", one],
      [`${FIGURES} figures`, many],
      ["plan image", image],
    ]) {
      if (!s) continue;
      console.log(
        `objectif, image d'un mouvement, ${name} : médiane ≤ ${String(FRAME_GOAL).replace(".", ",")} × la page simple : ` +
          `×${ratio(s).toFixed(2)} (${mark(ratio(s) <= FRAME_GOAL)})`,
      );
    }
    const k = plan && one ? plan.p50 / one.p50 : NaN;
    if (plan && one)
      console.log(
        `objectif, plan de ${PLAN_SEGMENTS} segments affiché : médiane ≤ ${String(PLAN_FACTOR).replace(".", ",")} × ` +
          `sans plan : ×${k.toFixed(2)} (${mark(k <= PLAN_FACTOR)})`,
      );
  } finally {
    await browser60.close();
  }
}

// Frames are not held to the display's rate: the time measured is the page's and the session's,
// not the wait for the next vertical blank of a screen that headless chromium does not have.
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-frame-rate-limit",
    "--disable-gpu-vsync",
    ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
  ],
});
const f = (x) => x.toFixed(2).padStart(8);
const row = (name, s) => `${name.padEnd(36)}${String(s.n).padStart(6)}${f(s.p50)} ${f(s.p99)} ${f(s.max)}`;
const mark = (ok) => (ok ? "atteint" : "manqué");
// The pointer moves: one figure and many, beside the floor.
async function movesCases() {
  const plain = await floorCase(browser);
  const floor = stats(plain.paintedAt);
  const one = await tetraxCase(browser, { figures: 0 });
  const many = FIGURES > 0 ? await tetraxCase(browser, { figures: FIGURES }) : null;

  const head = `${"mesure".padEnd(36)}${"n".padStart(6)}${"p50 ms".padStart(9)}${"p99 ms".padStart(9)}${"max ms".padStart(9)}`;
  const printProfile = (profile) => {
    if (!profile) return;
    console.log("fil principal de la page, par mouvement (sous trace, donc plus lent) :");
    for (const p of profile)
      console.log(
        `  ${p.text.padEnd(40)}${p.ms.toFixed(3).padStart(8)} ms ${p.calls.toFixed(1).padStart(5)} fois  ${p.name}`,
      );
  };
  const table = (title, r) => {
    console.log(
      `${title} (${MOVES} mouvements, ${r.art} objets au premier niveau, instantané ~${Math.round(r.snapshotBytes / 1024)} Kio)`,
    );
    console.log(head);
    console.log(row("mouvement → instantané appliqué", stats(r.appliedAt)));
    console.log(row("rendu de la page (par instantané)", stats(r.renderMs)));
    console.log(row("mouvement → guide dessiné", stats(r.drawnAt)));
    console.log(row("mouvement → image affichée", stats(r.paintedAt)));
    console.log(row("aller-retour WebSocket (ping)", stats(r.ping)));
    console.log(row("aller-retour d'une ligne (move)", stats(r.line)));
    if (r.paintedAt.length < MOVES) console.log(`${MOVES - r.paintedAt.length} mouvements sans image dans les 2 s`);
    printProfile(r.profile);
  };
  table("Latence de la page, 1 figure", one);
  if (many) table(`Latence de la page, ${FIGURES} figures`, many);
  console.log(head);
  console.log(row("page simple (plancher)", floor));
  printProfile(plain.profile);

  const fr = (x) => String(Math.round(x * 100) / 100).replace(".", ",");
  const goalLine = (name, s, k) =>
    `objectif, ${name} : p50 ≤ ${fr(GOAL.p50 * k)} ms : ${s.p50.toFixed(2)} (${mark(s.p50 <= GOAL.p50 * k)}), ` +
    `p99 ≤ ${fr(GOAL.p99 * k)} ms : ${s.p99.toFixed(2)} (${mark(s.p99 <= GOAL.p99 * k)})`;
  const p1 = stats(one.paintedAt);
  console.log(goalLine("1 figure", p1, 1));
  console.log(
    `rapport au plancher, 1 figure : p50 ×${(p1.p50 / floor.p50).toFixed(2)}, p99 ×${(p1.p99 / floor.p99).toFixed(2)}`,
  );
  if (many) {
    const pm = stats(many.paintedAt);
    console.log(goalLine(`${FIGURES} figures`, pm, MANY_FACTOR));
    console.log(
      `rapport de ${FIGURES} figures à 1 figure : p50 ×${(pm.p50 / p1.p50).toFixed(2)}, ` +
        `p99 ×${(pm.p99 / p1.p99).toFixed(2)} (objectif ≤ ${fr(MANY_FACTOR)})`,
    );
    console.log(
      `rapport au plancher, ${FIGURES} figures : p50 ×${(pm.p50 / floor.p50).toFixed(2)}, p99 ×${(pm.p99 / floor.p99).toFixed(2)}`,
    );
  }
}

try {
  // (TETRAX_BENCH_MOVES=0 leaves the moves out, for the typed edits alone.)
  if (MOVES > 0) await movesCases();
  if (FRAME_MOVES > 0) await frameCases();

  // The first page of documents of each size, beside a plain page and the empty document.
  if (FIRST_FIGURES.length) {
    console.log(`\nLa première page`);
    console.log(
      `${"figures".padStart(8)}${"ms".padStart(9)}${"plancher".padStart(10)}${"Kio reçus".padStart(11)}` +
        `${"tas Mio".padStart(9)}${"serve Mio".padStart(11)}`,
    );
    const mib = (b) => (b / 1024 / 1024).toFixed(1);
    let empty = null;
    for (const n of FIRST_FIGURES) {
      const floorMs = await firstPageFloor(browser, n);
      const r = await firstPageCase(browser, n);
      if (n === 0) empty = r;
      console.log(
        `${String(n).padStart(8)}${String(r.ms).padStart(9)}${String(floorMs).padStart(10)}` +
          `${String(Math.round(r.wireBytes / 1024)).padStart(11)}${mib(r.heapBytes).padStart(9)}${mib(r.serveBytes).padStart(11)}`,
      );
      const goal = FIRST_GOAL_MS[n];
      const ratio = empty && n > 0 ? ` ; ×${(r.ms / empty.ms).toFixed(2)} du document vide` : "";
      if (goal)
        console.log(`objectif, première page, ${n} figures : ≤ ${goal} ms : ${r.ms} (${mark(r.ms <= goal)})${ratio}`);
      if (n >= 100000)
        console.log(
          `objectif, tas de la page, ${n} figures : ≤ ${mib(FIRST_HEAP_GOAL)} Mio : ${mib(r.heapBytes)} ` +
            `(${mark(r.heapBytes <= FIRST_HEAP_GOAL)})`,
        );
      if (empty && n > 0) {
        const per = (r.serveBytes - empty.serveBytes) / n;
        console.log(
          `objectif, mémoire de serve par figure, ${n} figures : ≤ ${SERVE_BYTES_PER_FIGURE} o : ${Math.round(per)} ` +
            `(${mark(per <= SERVE_BYTES_PER_FIGURE)})`,
        );
      }
    }
  }

  // Typed edits over documents of each size, with « Mesures » hidden and shown.
  if (EDIT_FIGURES.length) {
    console.log(`\nUne longueur tapée dans le panneau (${EDITS} fois par cas)`);
    console.log(
      `${"cas".padEnd(36)}${"n".padStart(6)}${"p50 ms".padStart(9)}${"p99 ms".padStart(9)}${"max ms".padStart(9)}`,
    );
    const summary = [];
    for (const n of EDIT_FIGURES) {
      const floorEdit = stats(await editFloorCase(browser, n));
      const r = await editCase(browser, { figures: n });
      for (const [which, m] of [
        ["Mesures masquées", r.hidden],
        ["Mesures affichées", r.shown],
      ]) {
        console.log(`${n} figures, ${which}`);
        console.log(row("  ligne envoyée → réponse", stats(m.replyMs)));
        console.log(row("  rendu de la page", stats(m.renderMs)));
        const p = stats(m.paintedMs);
        console.log(row("  ligne envoyée → image affichée", p));
        summary.push({ n, which, p, floor: floorEdit });
      }
      console.log(row(`${n} figures, plancher (page simple)`, floorEdit));
      console.log(`  (${r.rows} lignes faites dans le tableau des mesures)`);
    }
    for (const { n, which, p, floor } of summary) {
      console.log(
        `objectif, longueur tapée, ${n} figures, ${which} : p50 ≤ ${EDIT_GOAL} ms : ${p.p50.toFixed(2)} ` +
          `(${mark(p.p50 <= EDIT_GOAL)}), p99 : ${p.p99.toFixed(2)} (${mark(p.p99 <= EDIT_GOAL)}) ; ` +
          `plancher p50 ${floor.p50.toFixed(2)} ms, ×${(p.p50 / floor.p50).toFixed(2)}`,
      );
    }
  }

  // One change among many rooms, « Mesures » shown.
  if (ROOMS > 0) {
    const r = await roomsCase(browser, ROOMS);
    const render = stats(r.renderMs);
    console.log(`\nLa catégorie d'une pièce parmi ${ROOMS}, « Mesures » affichées (${EDITS} fois)`);
    console.log(row("  rendu de la page", render));
    console.log(row("  ligne envoyée → image affichée", stats(r.paintedMs)));
    console.log(
      `objectif, « Mesures » redessinées après un changement parmi ${ROOMS} pièces : p50 ≤ ${ROOMS_GOAL} ms : ` +
        `${render.p50.toFixed(2)} (${mark(render.p50 <= ROOMS_GOAL)}), p99 : ${render.p99.toFixed(2)}`,
    );
  }
} finally {
  await browser.close();
}
