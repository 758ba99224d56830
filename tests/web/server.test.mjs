// The page server under hostile clients: strangers without the token or from another origin, path
// traversal, malformed and oversized frames, 200 tabs, half-sent requests, a tab that reads nothing
// and descriptor exhaustion. Meanwhile a well-behaved tab keeps pinging; its worst ping, measured
// after a warm-up, stays under 100 ms. No browser: raw sockets say what a browser never would.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Worker } from "node:worker_threads";
import { readFileSync, readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { performance } from "node:perf_hooks";
import * as h from "./lib/harness.mjs";
import * as ws from "./lib/rawws.mjs";

const WORST_PING_MS = 100;
let tetrax, worker, tab, baseDescriptors;

// Pings every 20 ms; worst() is the longest round trip since reset(), a ping still unanswered counted
// by its age.
async function wellBehavedTab() {
  const sent = new Map();
  let worst = 0,
    answered = 0,
    replies = [];
  const client = await ws.open(tetrax.port, tetrax.token, {
    onMessage(text) {
      const m = JSON.parse(text);
      if (m.type === "pong" && sent.has(m.id)) {
        worst = Math.max(worst, performance.now() - sent.get(m.id));
        sent.delete(m.id);
        ++answered;
      } else if (m.type === "reply") {
        replies.push(m);
      }
    },
  });
  let id = 0;
  const timer = setInterval(() => {
    sent.set(++id, performance.now());
    client.send(JSON.stringify({ type: "ping", id }));
  }, 20);
  return {
    reset() {
      worst = 0;
      answered = 0;
    },
    worst() {
      const now = performance.now();
      for (const t of sent.values()) worst = Math.max(worst, now - t);
      return worst;
    },
    answered: () => answered,
    // The tab is still served as a whole: a line gets its reply.
    async line(text) {
      replies = [];
      client.send(JSON.stringify({ id: 1e6 + id, line: text }));
      for (let i = 0; i < 500 && replies.length === 0; ++i) await new Promise((r) => setTimeout(r, 10));
      return replies[0];
    },
    close() {
      clearInterval(timer);
      client.close();
    },
  };
}

function ask(msg) {
  return new Promise((resolve) => {
    worker.once("message", resolve);
    worker.postMessage(msg);
  });
}

// Runs one hostile phase while the tab pings; checks the tab's worst ping and that it is still served.
// The machine is shared: a phase whose worst ping is over the bound runs once more, and the second
// run decides.
async function during(t, phase, ms) {
  let result, worst;
  for (let run = 1; run <= 2; ++run) {
    tab.reset();
    result = await ask({ cmd: "run", phase, ms });
    worst = tab.worst();
    t.diagnostic(
      `${phase} (${run}) : ${JSON.stringify(result)}, pire ping ${worst.toFixed(1)} ms sur ${tab.answered()}`,
    );
    if (worst < WORST_PING_MS) break;
  }
  // A phase the server ends quickly (it closes the hostile tab at once) may be over before the next
  // ping is due: the tab's next pings are then waited for.
  for (let i = 0; i < 100 && tab.answered() === 0; ++i) await new Promise((r) => setTimeout(r, 10));
  assert.ok(tab.answered() > 0, `${phase}: aucun ping n'a eu de réponse`);
  assert.ok(worst < WORST_PING_MS, `${phase}: pire ping ${worst.toFixed(1)} ms`);
  const reply = await tab.line("move 10 10");
  assert.equal(reply?.ok, true, `${phase}: la ligne de l'onglet n'a pas eu de réponse`);
  return result;
}

function processStatus(field) {
  const m = new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(readFileSync(`/proc/${tetrax.proc.pid}/status`, "utf8"));
  return Number(m[1]) * 1024;
}
// User and system time of the server, in seconds (clock ticks of 1/100 s).
function cpuSeconds() {
  const fields = readFileSync(`/proc/${tetrax.proc.pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}
const sanitized = () => readFileSync(`/proc/${tetrax.proc.pid}/maps`, "utf8").includes("libasan");
const MB = 1024 * 1024;

before(async () => {
  tetrax = await h.startTetrax({ extraArgs: ["--no-workspace"] });
  worker = new Worker(new URL("./lib/hostile.mjs", import.meta.url), {
    workerData: { port: tetrax.port, token: tetrax.token },
  });
  tab = await wellBehavedTab();
  baseDescriptors = readdirSync(`/proc/${tetrax.proc.pid}/fd`).length;
  // Warm-up: the first pings pay for the first snapshots and a cold machine.
  await new Promise((r) => setTimeout(r, 1000));
});
after(async () => {
  tab?.close();
  await worker?.terminate();
  await tetrax?.stop();
});

test("strangers, foreign origins and traversal are refused", async (t) => {
  const r = await during(t, "strangers", 2000);
  assert.ok(r.requests > 50, `${r.requests} requêtes`);
  assert.deepEqual(r.wrong, []);
});

test("malformed and oversized frames end with an error or a closed connection", async (t) => {
  const r = await during(t, "frames", 2000);
  assert.ok(r.sent > 0);
  assert.deepEqual(r.unanswered, []);
});

test("200 tabs at once each get the state", async (t) => {
  const r = await during(t, "tabs", 1000);
  assert.deepEqual({ opened: r.opened, snapshots: r.snapshots }, { opened: 200, snapshots: 200 });
});

test("half-sent requests hold nothing up", async (t) => {
  await during(t, "half", 2000);
});

test("a tab that reads nothing is closed before the server's memory grows with it", async (t) => {
  const before = processStatus("VmHWM");
  const r = await during(t, "slow", 20000);
  const grown = processStatus("VmHWM") - before;
  t.diagnostic(
    `mémoire résidente de pointe : +${(grown / MB).toFixed(1)} Mo, ${(processStatus("VmRSS") / MB).toFixed(1)} Mo après`,
  );
  assert.equal(r.closedByServer, true, `${r.sent} lignes envoyées, connexion toujours ouverte`);
  // The sanitizer keeps freed memory in quarantine; the bound says nothing there.
  if (!sanitized()) assert.ok(grown < 64 * MB, `+${(grown / MB).toFixed(1)} Mo`);
});

test("connections that never show the token are bounded, the oldest closed first", async (t) => {
  tab.reset();
  await ask({ cmd: "idle", count: 300 });
  await new Promise((r) => setTimeout(r, 500));
  const released = await ask({ cmd: "release" });
  const worst = tab.worst();
  t.diagnostic(
    `300 connexions muettes : ${released.closedByServer} fermées par le serveur, pire ping ${worst.toFixed(1)} ms`,
  );
  assert.ok(released.closedByServer >= 300 - 256, `${released.closedByServer} fermées`);
  assert.ok(worst < WORST_PING_MS, `pire ping ${worst.toFixed(1)} ms`);
});

test("with the descriptors exhausted the server waits instead of spinning, and serves again after", async (t) => {
  const pid = tetrax.proc.pid;
  // The connections of the tests before are gone first.
  const open = () => readdirSync(`/proc/${pid}/fd`).length;
  for (let i = 0; i < 100 && open() > baseDescriptors + 5; ++i) await new Promise((r) => setTimeout(r, 100));
  const limit = open() + 20;
  // Only the soft limit moves: the hard one could not come back up.
  const [, soft, hard] = /Max open files\s+(\d+)\s+(\d+)/.exec(readFileSync(`/proc/${pid}/limits`, "utf8"));
  const set = (n) => spawnSync("prlimit", [`--pid=${pid}`, `--nofile=${n}:${hard}`]);
  assert.equal(set(limit).status, 0, "prlimit");
  try {
    tab.reset();
    await ask({ cmd: "idle", count: 80 });
    const cpu0 = cpuSeconds(),
      t0 = performance.now();
    await new Promise((r) => setTimeout(r, 3000));
    const cpu = cpuSeconds() - cpu0,
      wall = (performance.now() - t0) / 1000;
    const worst = tab.worst();
    const released = await ask({ cmd: "release" });
    // Once they leave, a new tab is served, without the limit raised again.
    const res = await fetch(tetrax.url, { signal: AbortSignal.timeout(20000) }).catch((e) => ({ status: e.name }));
    t.diagnostic(
      `limite ${limit} : ${cpu.toFixed(2)} s de calcul en ${wall.toFixed(1)} s, pire ping ${worst.toFixed(1)} ms, ` +
        `${released.closedByServer} connexions fermées par le serveur, nouvel onglet ensuite ${res.status}`,
    );
    assert.ok(released.closedByServer > 0, "les descripteurs n'ont pas été épuisés");
    assert.ok(cpu < 0.5 * wall, `${cpu.toFixed(2)} s de calcul en ${wall.toFixed(1)} s`);
    assert.ok(worst < WORST_PING_MS, `pire ping ${worst.toFixed(1)} ms`);
    assert.equal(res.status, 200);
  } finally {
    set(soft);
  }
  const reply = await tab.line("move 20 20");
  assert.equal(reply?.ok, true);
});
