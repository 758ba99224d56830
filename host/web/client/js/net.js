// The page's one WebSocket to the session: input lines up (each answered by a reply), snapshots
// down. Pointer moves, view changes and slider drags are coalesced: at most one of each kind waits
// for its reply, and only the newest line of that kind is kept meanwhile.

import { unpackState } from "./patch.js";

const RETRY_MS = 1000;

export class Connection {
  constructor({ onSnapshot, onReply, onStatus, onError, onTabs }) {
    this.onSnapshot = onSnapshot;
    this.onTabs = onTabs;
    this.onReply = onReply;
    this.onStatus = onStatus;
    this.onError = onError;
    this.ws = null;
    this.nextId = 1;
    this.pending = new Map(); // id -> {resolve, line, sentAt}
    this.channels = new Map(); // kind -> {busy, held}
    this.ended = false;
  }

  connect() {
    const token = new URLSearchParams(location.search).get("token");
    const url = `ws://${location.host}/ws` + (token ? `?token=${encodeURIComponent(token)}` : "");
    const ws = new WebSocket(url);
    this.ws = ws;
    ws.onopen = () => this.onStatus("open");
    ws.onmessage = (event) => this.receive(event.data);
    ws.onclose = () => {
      if (this.ws !== ws) return;
      this.ws = null;
      this.failPending("connexion perdue");
      this.onStatus(this.ended ? "ended" : "lost");
      if (!this.ended) setTimeout(() => this.connect(), RETRY_MS);
    };
  }

  receive(data) {
    let msg;
    try {
      msg = JSON.parse(data);
    } catch {
      return;
    }
    switch (msg.type) {
      case "snapshot":
        // Either the whole state, or the patch from the snapshot before it (PROTOCOL.md).
        this.onSnapshot(msg.state ? unpackState(msg.state) : null, msg.seq, msg.patch ?? null);
        break;
      case "reply": {
        const p = this.pending.get(msg.id);
        if (!p) return;
        this.pending.delete(msg.id);
        const reply = { ok: msg.ok, text: msg.text, line: p.line, id: msg.id };
        this.onReply(reply);
        p.resolve(reply);
        break;
      }
      case "pong": {
        const p = this.pending.get(msg.id);
        if (p) {
          this.pending.delete(msg.id);
          p.resolve({ ok: true, text: "" });
        }
        break;
      }
      case "error":
        this.onError(msg.message);
        break;
      case "tabs":
        if (Number.isInteger(msg.count)) this.onTabs?.(msg.count);
        break;
    }
  }

  // The ids of the lines sent and not answered yet.
  unanswered() {
    return [...this.pending].filter(([, p]) => p.line !== "").map(([id]) => id);
  }

  failPending(text) {
    for (const p of this.pending.values()) p.resolve({ ok: false, text, line: p.line });
    this.pending.clear();
    for (const ch of this.channels.values()) {
      ch.busy = false;
      ch.held = null;
    }
  }

  raw(message, line) {
    return new Promise((resolve) => {
      if (!this.ws || this.ws.readyState !== WebSocket.OPEN) {
        resolve({ ok: false, text: "pas de connexion à la session", line });
        return;
      }
      const id = this.nextId++;
      this.pending.set(id, { resolve, line });
      this.ws.send(JSON.stringify({ ...message, id }));
    });
  }

  // Sends one input line; resolves with the reply {ok, text}. Lines of a coalesced kind still
  // waiting go first, so the session sees every line in the order the user made them.
  send(line) {
    this.flushHeld();
    return this.raw({ line }, line);
  }

  // A line of a kind that may be thinned out ("pointer", "view", "slide:…"): sent at once when
  // no line of its kind waits for a reply, else kept (replacing an older kept one).
  sendCoalesced(kind, line) {
    let ch = this.channels.get(kind);
    if (!ch) {
      ch = { busy: false, held: null };
      this.channels.set(kind, ch);
    }
    if (ch.busy) {
      ch.held = line;
      return;
    }
    this.sendOnChannel(ch, line);
  }

  sendOnChannel(ch, line) {
    ch.busy = true;
    this.raw({ line }, line).then(() => {
      ch.busy = false;
      if (ch.held !== null) {
        const next = ch.held;
        ch.held = null;
        this.sendOnChannel(ch, next);
      }
    });
  }

  flushHeld() {
    for (const ch of this.channels.values()) {
      if (ch.held !== null) {
        const line = ch.held;
        ch.held = null;
        this.sendOnChannel(ch, line);
      }
    }
  }

  ping() {
    return this.raw({ type: "ping" }, "");
  }

  quit() {
    this.ended = true;
    if (this.ws && this.ws.readyState === WebSocket.OPEN) this.ws.send(JSON.stringify({ type: "quit" }));
  }
}

// A word of an input line: quoted when it holds a space or a quote (the session splits on spaces),
// its quotes and backslashes escaped inside the quotes (PROTOCOL.md).
export function word(text) {
  const s = String(text);
  return /[\s"]/.test(s) || s === "" ? `"${s.replace(/[\\"]/g, "\\$&")}"` : s;
}

// A number as the input lines want it: a dot, no exponent, a few decimals.
export function num(value, decimals = 2) {
  if (!Number.isFinite(value)) return "0";
  const s = value.toFixed(decimals);
  return s.includes(".") ? s.replace(/0+$/, "").replace(/\.$/, "") : s;
}
