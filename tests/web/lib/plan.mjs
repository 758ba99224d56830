// A synthetic scanned floor plan for the browser tests that calibrate and measure on it: its PNG bytes,
// where its rooms and its scale bar are, and where a pixel of it lands in the document once placed.

import { encodePng } from "./png.mjs";

// A plan at 150 dpi, W × H pixels: white, the walls of two rooms, and a scale bar 300 px long
// (from x 100 to 400 on row 820) that says « 3 m ». A room is its walls' outer corners, in plan pixels,
// in the order a user clicks them.
export const W = 1100,
  H = 880,
  BAR = { x0: 100, x1: 400, y: 820 },
  DPI = 150;
export const ROOMS = [
  {
    name: "4 m × 4 m",
    corners: [
      [100, 500],
      [500, 500],
      [500, 100],
      [100, 100],
    ],
    m2: 16,
  },
  {
    name: "5 m × 3 m",
    corners: [
      [495, 400],
      [995, 400],
      [995, 100],
      [495, 100],
    ],
    m2: 15,
  },
];

export function plan() {
  const px = new Uint8Array(W * H).fill(255);
  const rect = (x0, y0, x1, y1) => {
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) px[y * W + x] = 0;
  };
  const frame = (x0, y0, x1, y1) => {
    rect(x0, y0, x1, y0 + 5);
    rect(x0, y1 - 5, x1, y1);
    rect(x0, y0, x0 + 5, y1);
    rect(x1 - 5, y0, x1, y1);
  };
  frame(100, 100, 500, 500); // a room 4 m × 4 m
  frame(495, 100, 995, 400); // another 5 m × 3 m
  rect(BAR.x0, BAR.y - 3, BAR.x1, BAR.y + 3);
  for (const x of [BAR.x0, (BAR.x0 + BAR.x1) / 2, BAR.x1 - 3]) rect(x, BAR.y - 16, x + 3, BAR.y + 3);
  return encodePng(W, H, 1, px, DPI);
}

// A pixel of the placed plan as a document point, from its placement.
export function onPlan(image, x, y) {
  const [a, b, c, d, e, f] = image.matrix;
  return [a * x + c * y + e, b * x + d * y + f];
}
