// The server answers only the page it served: the session token and the page's own origin are
// required for every request and for the WebSocket; nothing outside the page's folder is served.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import * as h from "./lib/harness.mjs";

let tetrax, browser;
before(async () => {
  tetrax = await h.startTetrax();
  browser = await h.launchBrowser();
});
after(async () => {
  await browser?.close();
  await tetrax?.stop();
});

// A raw request, so that headers a browser would not let us choose (Origin, Upgrade) can be sent.
function request(path, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port: tetrax.port, path, headers }, (res) => {
      let body = "";
      res.on("data", (c) => {
        body += c;
      });
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on("upgrade", (res, socket) => {
      socket.destroy();
      resolve({ status: res.statusCode, headers: res.headers, body: "" });
    });
    req.on("error", reject);
    req.end();
  });
}

const upgrade = {
  Connection: "Upgrade",
  Upgrade: "websocket",
  "Sec-WebSocket-Version": "13",
  "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
};

test("requests without the token, with a wrong one or from another origin are refused", async () => {
  const t = tetrax.token;
  const cases = [
    ["/", {}, 403],
    ["/?token=0123456789abcdef0123456789abcdef", {}, 403],
    [`/?token=${t}`, {}, 200],
    [`/?token=${t}`, { Origin: "http://evil.example" }, 403],
    [`/?token=${t}`, { Origin: "null" }, 403],
    [`/?token=${t}`, { Origin: tetrax.origin }, 200],
    [`/?token=${t}`, { Host: `evil.example:${tetrax.port}` }, 403],
    ["/js/main.js", {}, 403],
    ["/js/main.js", { Cookie: `tetrax_token_${tetrax.port}=${t}` }, 200],
    ["/js/main.js", { Cookie: `tetrax_token_${tetrax.port + 1}=${t}` }, 403],
    ["/document.svg", {}, 403],
    ["/font/DejaVuSans.ttf", {}, 403],
    ["/ws", upgrade, 403],
    [`/ws?token=${t}`, { ...upgrade, Origin: "http://evil.example" }, 403],
    [`/ws?token=${t}`, { ...upgrade, Origin: tetrax.origin }, 101],
  ];
  for (const [path, headers, status] of cases) {
    const res = await request(path, headers);
    assert.equal(res.status, status, `${path} ${JSON.stringify(headers)}`);
  }
});

test("only the page's own files are served, never a folder listing or a file outside", async () => {
  const q = `?token=${tetrax.token}`;
  const ok = await request(`/${q}`);
  assert.match(
    ok.headers["set-cookie"]?.[0] ?? "",
    new RegExp(`^tetrax_token_${tetrax.port}=${tetrax.token};.*HttpOnly`),
  );
  assert.match(ok.headers["content-security-policy"] ?? "", /default-src 'self'/);
  for (const path of [
    "/../../../etc/passwd",
    "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
    "/js/../../server.cpp",
    "/js/",
    "/js",
    "/%00index.html",
    "/res/picture/../../manifest.json",
    "/res/sound/abc",
    "/res/script/1001",
    "/res/picture/99999",
  ]) {
    const res = await request(path + q);
    assert.ok(res.status === 404 || res.status === 400, `${path}: ${res.status}`);
    assert.doesNotMatch(res.body, /root:|#include/);
  }
  const font = await request(`/font/DejaVuSans.ttf${q}`);
  assert.equal(font.status, 200);
  assert.equal(font.headers["content-type"], "font/ttf");
});

test("a page of another origin cannot reach the session, even knowing the token", async () => {
  // A foreign page on another local port.
  const foreign = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end("<!DOCTYPE html><title>ailleurs</title>");
  });
  await new Promise((r) => foreign.listen(0, "127.0.0.1", r));
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${foreign.address().port}/`);
    const result = await page.evaluate(
      async ({ port, token }) => {
        const ws = await new Promise((resolve) => {
          const w = new WebSocket(`ws://127.0.0.1:${port}/ws?token=${token}`);
          w.onopen = () => resolve("ouvert");
          w.onerror = () => resolve("refusé");
        });
        let fetched;
        try {
          const r = await fetch(`http://127.0.0.1:${port}/document.svg?token=${token}`, { mode: "no-cors" });
          fetched = r.type; // opaque: nothing readable
        } catch {
          fetched = "refusé";
        }
        return { ws, fetched };
      },
      { port: tetrax.port, token: tetrax.token },
    );
    assert.equal(result.ws, "refusé");
    assert.notEqual(result.fetched, "basic");
    await page.close();
  } finally {
    foreign.close();
  }
});

test("malformed, unknown and oversized messages get an error and the connection goes on", async () => {
  const page = await h.openPage(browser, tetrax.url);
  const answers = await page.evaluate(
    async ({ port, token }) => {
      const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?token=${token}`);
      const got = [];
      ws.onmessage = (e) => {
        const m = JSON.parse(e.data);
        if (m.type !== "snapshot" && m.type !== "tabs") got.push(m);
      };
      await new Promise((r) => {
        ws.onopen = r;
      });
      const wait = (n) =>
        new Promise((resolve) => {
          const t = setInterval(() => {
            if (got.length >= n) {
              clearInterval(t);
              resolve();
            }
          }, 10);
        });
      ws.send("pas du json");
      ws.send(JSON.stringify({ type: "danse" }));
      ws.send(JSON.stringify({ id: 1, line: 42 }));
      ws.send("x".repeat(70000));
      ws.send(JSON.stringify({ id: 7, line: "move 10 10" }));
      ws.send(JSON.stringify({ id: 8, line: "nimportequoi 1 2" }));
      await wait(6);
      ws.close();
      return got;
    },
    { port: tetrax.port, token: tetrax.token },
  );
  assert.deepEqual(
    answers.slice(0, 4).map((m) => m.type),
    ["error", "error", "error", "error"],
  );
  assert.match(answers[3].message, /65536 octets/);
  assert.deepEqual(answers[4], { type: "reply", id: 7, ok: true, text: "" });
  assert.equal(answers[5].type, "reply");
  assert.equal(answers[5].id, 8);
  assert.equal(answers[5].ok, false);
  assert.match(answers[5].text, /\S/);
  await page.context().close();
});

test("the page's channel never names a file of this machine; the download goes on", async () => {
  const target = `${tetrax.dir}/ecrit-par-la-page`;
  const page = await h.openPage(browser, tetrax.url);
  const answers = await page.evaluate(
    async ({ port, token, target }) => {
      const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?token=${token}`);
      const got = {};
      ws.onmessage = (e) => {
        const m = JSON.parse(e.data);
        if (m.type === "reply") got[m.id] = m;
      };
      await new Promise((r) => {
        ws.onopen = r;
      });
      const lines = [`save ${target}.svg`, `dump ${target}.json`, `save "${target} 2.svg"`, "dump"];
      lines.forEach((line, i) => ws.send(JSON.stringify({ id: i + 1, line })));
      await new Promise((resolve) => {
        const t = setInterval(() => {
          if (Object.keys(got).length >= lines.length) {
            clearInterval(t);
            resolve();
          }
        }, 10);
      });
      ws.close();
      return got;
    },
    { port: tetrax.port, token: tetrax.token, target },
  );
  for (const id of [1, 2, 3]) {
    assert.equal(answers[id].ok, false);
    assert.match(answers[id].text, /refusé depuis la page.*fichier de cette machine/);
  }
  assert.equal(answers[4].ok, true);
  assert.ok(JSON.parse(answers[4].text).dialogs);
  for (const f of [`${target}.svg`, `${target}.json`, `${target} 2.svg`]) assert.equal(existsSync(f), false, f);
  const svg = await page.evaluate(async () => (await fetch("/document.svg")).text());
  assert.match(svg, /<svg/);
  await page.context().close();
});

test("a taken port gives way to a free one; an address that is not loopback is refused", async () => {
  const second = await h.startTetrax({ port: tetrax.port });
  try {
    assert.notEqual(second.port, tetrax.port);
    assert.match(second.output(), new RegExp(`${tetrax.port}`));
    const res = await fetch(`${second.url}`);
    assert.equal(res.status, 200);
  } finally {
    await second.stop();
  }
  const refused = spawnSync(
    process.env.TETRAX_BIN,
    ["serve", "--address", "192.0.2.1", "--no-open", "--port", "0", "--prefs", `${tetrax.dir}/autres-preferences`],
    { encoding: "utf8", timeout: 30000 },
  );
  assert.notEqual(refused.status, 0);
  assert.match(refused.stderr, /192\.0\.2\.1/);
});
