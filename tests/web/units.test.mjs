// The page writes real lengths and decimals as the host does (host/core/units.cpp, whose own test
// holds the same cases): the rounding of the decimal the user reads, the comma, no « -0 », the
// unit of « Mesures » at the document's scale. No browser: the module is plain JavaScript.

import { test } from "node:test";
import assert from "node:assert/strict";

const units = await import(new URL("../../host/web/client/js/units.js", import.meta.url));

test("decimals are rounded on the decimal the user reads, with the comma", () => {
  const cases = [
    // value, decimals, fixed, trimmed
    [1.005, 2, "1,01", "1,01"], // toFixed writes 1,00: the binary value lies just below
    [-1.005, 2, "-1,01", "-1,01"],
    [31.25, 1, "31,3", "31,3"], // a tie in binary as well: half away from zero, not half to even
    [2.5, 0, "3", "3"],
    [-0.004, 2, "0,00", "0"],
    [2.5, 2, "2,50", "2,5"],
    [1234567.25, 1, "1234567,3", "1234567,3"],
    [12345.67890123449, 10, "12345,6789012345", "12345,6789012345"],
  ];
  for (const [value, decimals, fixed, trimmed] of cases) {
    assert.equal(units.frenchDecimal(value, decimals), fixed, `${value}`);
    assert.equal(units.frenchTrimmed(value, decimals), trimmed, `${value}`);
  }
  assert.equal(units.parseFrench("12,5 %"), 12.5);
  assert.equal(units.parseFrench("12.5"), 12.5);
});

test("the pointer's real length is the one the host writes for the same points", () => {
  const cm = units.POINTS_PER.cm;
  const cases = [
    // points, state, text
    [1.005 * cm, {}, "1,01 cm"], // the page once wrote 1,00 where « Mesures » wrote 1,01
    [72, { measures: { unit: "mm" } }, "25,4 mm"],
    [7200, { measures: { unit: "m" }, document: { scale: { drawing: 1, real: 50 } } }, "127,000 m"],
    [-0.001, { measures: { unit: "cm" } }, "0,00 cm"],
    [72, { measures: { unit: "km" } }, "2,54 cm"], // not a unit of « Mesures »
  ];
  for (const [points, state, text] of cases) assert.equal(units.realLengthText(points, state), text);
});
