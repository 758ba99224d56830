// Hostile clients of the page server, run in a worker thread so that their work never delays the
// well-behaved tab that the test measures in the main thread. Each phase answers with what it saw.

import { parentPort, workerData } from "node:worker_threads";
import net from "node:net";
import * as ws from "./rawws.mjs";

const { port, token } = workerData;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One raw HTTP exchange; resolves with the status (0: closed without an answer).
function exchange(text) {
  return new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1", () => s.write(text));
    let got = "";
    const done = () => {
      s.destroy();
      resolve(Number(/^HTTP\/1\.1 (\d+)/.exec(got)?.[1] ?? 0));
    };
    s.on("data", (c) => {
      got += c;
      if (got.includes("\r\n\r\n")) done();
    });
    s.on("error", done);
    s.on("close", done);
  });
}

function get(path, headers = {}) {
  const all = { Host: `127.0.0.1:${port}`, Connection: "close", ...headers };
  return (
    `GET ${path} HTTP/1.1\r\n` +
    Object.entries(all)
      .map(([k, v]) => `${k}: ${v}\r\n`)
      .join("") +
    "\r\n"
  );
}

// Requests that must never be served, with what each may get (0: the connection is cut).
function strangers() {
  const t = `?token=${token}`;
  return [
    [get("/"), [403]],
    [get("/?token=0123456789abcdef0123456789abcdef"), [403]],
    [get(`/${t}`, { Origin: "http://evil.example" }), [403]],
    [get(`/${t}`, { Host: `evil.example:${port}` }), [403]],
    [get("/document.svg"), [403]],
    [ws.handshake(port), [403]],
    [ws.handshake(port, { query: t, headers: { Origin: "http://evil.example" } }), [403]],
    [get(`/../../../etc/passwd${t}`), [400, 404]],
    [get(`/%2e%2e/%2e%2e/etc/passwd${t}`), [400, 404]],
    [get(`/js/../../server.cpp${t}`), [400, 404]],
    [get(`/res/picture/..%2f..%2fmanifest.json${t}`), [400, 404]],
    ["GARBAGE\r\n\r\n", [0, 400]],
    [`GET /${t} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Long: ${"a".repeat(20000)}\r\n\r\n`, [0, 431]],
  ];
}

// Frames that break the rules; each must end with the connection closed or an error message.
const badFrames = [
  ["unmasked", ws.frame("{}", { mask: false })],
  ["reserved opcode", ws.frame("x", { opcode: 3 })],
  ["2^62 bytes announced", ws.frame(Buffer.alloc(0), { length: 2 ** 62 })],
  ["oversized message", ws.frame("x".repeat(70000))],
  ["binary", ws.frame(Buffer.from([0, 1, 2]), { opcode: 2 })],
  ["invalid UTF-8", ws.frame(Buffer.from([0x7b, 0xff, 0xfe, 0x7d]))],
  ["continuation first", ws.frame("x", { opcode: 0 })],
  ["long ping", ws.frame("p".repeat(200), { opcode: 9 })],
  ["not JSON", ws.frame("pas du json")],
];

const phases = {
  async strangers(ms) {
    const cases = strangers();
    const wrong = [];
    let requests = 0;
    const until = Date.now() + ms;
    await Promise.all(
      Array.from({ length: 6 }, async (_, lane) => {
        for (let i = lane; Date.now() < until; i += 6) {
          const [text, want] = cases[i % cases.length];
          const status = await exchange(text);
          ++requests;
          if (!want.includes(status)) wrong.push(`${text.slice(0, 60)} -> ${status}`);
        }
      }),
    );
    return { requests, wrong: [...new Set(wrong)] };
  },

  async frames(ms) {
    const unanswered = [];
    let sent = 0;
    const until = Date.now() + ms;
    while (Date.now() < until) {
      await Promise.all(
        badFrames.map(async ([name, bytes]) => {
          let answered = false;
          const c = await ws.open(port, token, {
            onMessage: (m) => {
              if (JSON.parse(m).type === "error") answered = true;
            },
          });
          c.socket.write(bytes);
          ++sent;
          for (let i = 0; i < 200 && !answered && !c.closed; ++i) await sleep(10);
          if (!answered && !c.closed) unanswered.push(name);
          c.close();
        }),
      );
    }
    return { sent, unanswered: [...new Set(unanswered)] };
  },

  async tabs(ms) {
    const tabs = [];
    let snapshots = 0;
    for (let i = 0; i < 200; ++i) {
      let seen = false;
      tabs.push(
        ws
          .open(port, token, {
            onMessage: (m) => {
              if (!seen && JSON.parse(m).type === "snapshot") {
                seen = true;
                ++snapshots;
              }
            },
          })
          .catch((e) => ({ failed: e.message })),
      );
    }
    const open = await Promise.all(tabs);
    await sleep(ms);
    const failed = open.filter((t) => t.failed).length;
    for (const t of open) t.close?.();
    return { opened: open.length - failed, failed, snapshots };
  },

  // Requests sent a byte at a time and never finished.
  async half(ms) {
    const text = get(`/?token=${token}`);
    const sockets = Array.from({ length: 100 }, () => net.connect(port, "127.0.0.1"));
    let closed = 0;
    for (const s of sockets) {
      s.on("error", () => {});
      s.on("close", () => ++closed);
    }
    const until = Date.now() + ms;
    for (let i = 0; Date.now() < until && i < text.length - 3; ++i) {
      for (const s of sockets) if (!s.destroyed) s.write(text[i]);
      await sleep(50);
    }
    for (const s of sockets) s.destroy();
    return { connections: sockets.length, closedByServer: closed };
  },

  // A tab that sends 3000 lines of 60 KB, each answered at the same length, and reads nothing.
  async slow(ms) {
    const c = await ws.open(port, token, { read: false });
    const verb = "x".repeat(60000);
    let sent = 0;
    const until = Date.now() + ms;
    while (sent < 3000 && !c.closed && !c.error && Date.now() < until) {
      if (!c.send(JSON.stringify({ id: sent, line: verb }))) {
        await new Promise((resolve) => {
          const done = () => {
            c.socket.off("drain", done);
            c.socket.off("close", done);
            clearTimeout(timer);
            resolve();
          };
          const timer = setTimeout(done, 200);
          c.socket.on("drain", done);
          c.socket.on("close", done);
        });
      }
      ++sent;
    }
    for (let i = 0; i < 300 && !c.closed; ++i) await sleep(10);
    const closedByServer = c.closed || Boolean(c.error);
    c.close();
    return { sent, closedByServer };
  },
};

let idle = [];
parentPort.on("message", async (msg) => {
  if (msg.cmd === "run") {
    parentPort.postMessage(await phases[msg.phase](msg.ms));
  } else if (msg.cmd === "idle") {
    // Connections that never send a byte, as many as asked.
    idle = Array.from({ length: msg.count }, () => {
      const s = net.connect(port, "127.0.0.1");
      s.on("error", () => {});
      s.on("end", () => {
        s.closedByServer = true;
      });
      s.on("close", () => {
        s.closedByServer = true;
      });
      s.resume();
      return s;
    });
    await sleep(200);
    parentPort.postMessage({ opened: idle.length });
  } else if (msg.cmd === "release") {
    const closedByServer = idle.filter((s) => s.closedByServer).length;
    for (const s of idle) s.destroy();
    idle = [];
    parentPort.postMessage({ closedByServer });
  }
});
