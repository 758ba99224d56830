// A WebSocket client over a raw TCP socket, for the server tests: it can send what a browser never
// would (foreign headers, malformed frames) and can stop reading, as a hostile tab does.

import net from "node:net";

// The request line and headers of a handshake to /ws.
export function handshake(port, { query = "", headers = {} } = {}) {
  const all = {
    Host: `127.0.0.1:${port}`,
    Connection: "Upgrade",
    Upgrade: "websocket",
    "Sec-WebSocket-Version": "13",
    "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
    ...headers,
  };
  return (
    `GET /ws${query} HTTP/1.1\r\n` +
    Object.entries(all)
      .map(([k, v]) => `${k}: ${v}\r\n`)
      .join("") +
    "\r\n"
  );
}

// One frame from the client. A zero masking key leaves the payload as it is, so that large frames
// cost nothing to build; `mask: false` makes the frame a protocol error.
export function frame(payload, { opcode = 1, fin = true, mask = true, length } = {}) {
  const data = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  const n = length ?? data.length;
  let head;
  if (n < 126) {
    head = Buffer.alloc(2);
    head[1] = n;
  } else if (n < 65536) {
    head = Buffer.alloc(4);
    head[1] = 126;
    head.writeUInt16BE(n, 2);
  } else {
    head = Buffer.alloc(10);
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(n), 2);
  }
  head[0] = (fin ? 0x80 : 0) | opcode;
  if (mask) head[1] |= 0x80;
  return Buffer.concat(mask ? [head, Buffer.alloc(4), data] : [head, data]);
}

// Opens a WebSocket with the token; resolves once the handshake is answered with 101. Messages
// (text frames, reassembled) go to onMessage(text); `read: false` never reads a byte after the
// handshake.
export function open(port, token, { onMessage = () => {}, read = true, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let buffer = Buffer.alloc(0);
    let upgraded = false;
    let parts = [];
    const client = {
      socket,
      closed: false,
      send(text) {
        return socket.write(frame(text));
      },
      close() {
        socket.destroy();
      },
    };
    socket.on("close", () => {
      client.closed = true;
      if (!upgraded) reject(new Error("connexion fermée avant la réponse"));
    });
    socket.on("error", (e) => {
      client.error = e;
      if (!upgraded) reject(e);
    });
    socket.on("connect", () => socket.write(handshake(port, { query: `?token=${token}`, headers })));
    socket.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        buffer = buffer.subarray(end + 4);
        if (!/^HTTP\/1\.1 101/.test(head)) {
          socket.destroy();
          return reject(new Error(`pas de WebSocket : ${head.split("\r\n")[0]}`));
        }
        upgraded = true;
        if (!read) socket.pause();
        resolve(client);
      }
      // Server frames are never masked.
      for (;;) {
        if (buffer.length < 2) return;
        let n = buffer[1] & 0x7f,
          at = 2;
        if (n === 126) {
          if (buffer.length < 4) return;
          n = buffer.readUInt16BE(2);
          at = 4;
        } else if (n === 127) {
          if (buffer.length < 10) return;
          n = Number(buffer.readBigUInt64BE(2));
          at = 10;
        }
        if (buffer.length < at + n) return;
        const opcode = buffer[0] & 0x0f,
          fin = (buffer[0] & 0x80) !== 0;
        const payload = buffer.subarray(at, at + n);
        buffer = buffer.subarray(at + n);
        if (opcode === 1 || opcode === 0) {
          parts.push(payload);
          if (fin) {
            const text = Buffer.concat(parts).toString();
            parts = [];
            onMessage(text);
          }
        }
      }
    });
  });
}
