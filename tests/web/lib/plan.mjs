// A synthetic scanned floor plan for the browser tests that calibrate and measure on it: its PNG bytes,
// where its rooms and its scale bar are, and where a pixel of it lands in the document once placed.

import { deflateSync } from "node:zlib";

// A plan at 150 dpi, W × H pixels: white, the walls of two rooms, and a scale bar 300 px long
// (from x 100 to 400 on row 820) that says « 3 m ». A room is its walls' outer corners, in plan pixels,
// in the order a user clicks them.
export const W = 1100, H = 880, BAR = { x0: 100, x1: 400, y: 820 }, DPI = 150;
export const ROOMS = [
  { name: "4 m × 4 m", corners: [[100, 500], [500, 500], [500, 100], [100, 100]], m2: 16 },
  { name: "5 m × 3 m", corners: [[495, 400], [995, 400], [995, 100], [495, 100]], m2: 15 },
];

export function plan() {
  const px = new Uint8Array(W * H).fill(255);
  const rect = (x0, y0, x1, y1) => {
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) px[y * W + x] = 0;
  };
  const frame = (x0, y0, x1, y1) => { rect(x0, y0, x1, y0 + 5); rect(x0, y1 - 5, x1, y1); rect(x0, y0, x0 + 5, y1); rect(x1 - 5, y0, x1, y1); };
  frame(100, 100, 500, 500);  // a room 4 m × 4 m
  frame(495, 100, 995, 400);  // another 5 m × 3 m
  rect(BAR.x0, BAR.y - 3, BAR.x1, BAR.y + 3);
  for (const x of [BAR.x0, (BAR.x0 + BAR.x1) / 2, BAR.x1 - 3]) rect(x, BAR.y - 16, x + 3, BAR.y + 3);
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xFFFFFFFF; for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8); return (c ^ 0xFFFFFFFF) >>> 0; };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4); c.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(W, 0); ihdr.writeUInt32BE(H, 4); ihdr[8] = 8; ihdr[9] = 0; // 8-bit grey
  const phys = Buffer.alloc(9);
  const perMetre = Math.round(DPI / 0.0254);
  phys.writeUInt32BE(perMetre, 0); phys.writeUInt32BE(perMetre, 4); phys[8] = 1;
  const raw = Buffer.alloc((W + 1) * H);
  for (let y = 0; y < H; ++y) raw.set(px.subarray(y * W, (y + 1) * W), y * (W + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("pHYs", phys),
                        chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A pixel of the placed plan as a document point, from its placement.
export function onPlan(image, x, y) {
  const [a, b, c, d, e, f] = image.matrix;
  return [a * x + c * y + e, b * x + d * y + f];
}
