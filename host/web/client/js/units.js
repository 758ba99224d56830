// Real lengths and French numbers on the page, written as the host writes its own
// (host/core/units.cpp): points per unit, the decimal comma and its rounding. The pointer's position
// is a document length divided by the drawing's scale, in the unit of « Mesures », with that unit's
// decimals.

// 1 pt = 1/72 in.
export const POINTS_PER = {
  mm: 72 / 25.4,
  cm: 72 / 2.54,
  dm: 72 / 0.254,
  m: 72 / 0.0254,
  km: (72 / 2.54) * 1e5,
  po: 72,
  ft: 72 * 12,
  pt: 1,
};

// The decimals of the lengths of « Mesures », per unit.
const LENGTH_DECIMALS = { mm: 1, cm: 2, m: 3 };

// « 12,50 »: that many decimals and the decimal comma, rounded half away from zero on the decimal
// value the user reads (1,005 gives 1,01; toFixed would round the binary value just below it);
// never « -0,00 ».
export function frenchDecimal(value, decimals) {
  let rounded = value;
  const scale = 10 ** decimals;
  const scaled = Math.abs(value * scale);
  if (scaled < 1e15) {
    // A fraction short of one half by a few units of the last binary place stands for the tie.
    let whole = Math.floor(scaled);
    if (scaled - whole >= 0.5 - Math.min(scaled * 1e-13, 1e-3)) whole += 1;
    rounded = (Math.sign(value) * whole) / scale;
  }
  if (rounded === 0) rounded = 0;
  return rounded.toFixed(decimals).replace(".", ",");
}

// At most that many decimals, trailing zeros dropped: « 2,5 », « 3 ».
export function frenchTrimmed(value, decimals) {
  const s = frenchDecimal(value, decimals);
  return s.includes(",") ? s.replace(/0+$/, "").replace(/,$/, "") : s;
}

// The number in a text typed with a decimal comma or point (NaN when there is none).
export function parseFrench(text) {
  return parseFloat(String(text).replace(",", "."));
}

// The unit of « Mesures » ("cm" until the state says).
export function lengthUnit(state) {
  const u = state?.measures?.unit;
  return Object.hasOwn(LENGTH_DECIMALS, u) ? u : "cm";
}

// Document length / real length; 1 without a usable scale.
export function scaleFactor(state) {
  const s = state?.document?.scale;
  const f = s ? s.drawing / s.real : 1;
  return Number.isFinite(f) && f > 0 ? f : 1;
}

// « 254,00 cm »: the real length that `points` document points stand for.
export function realLengthText(points, state) {
  const unit = lengthUnit(state);
  return `${frenchDecimal(points / scaleFactor(state) / POINTS_PER[unit], LENGTH_DECIMALS[unit])} ${unit}`;
}

// The real length that `points` document points stand for, in the unit of « Mesures » (a number), and
// back: the document points of a real length in that unit.
export function realLength(points, state) {
  return points / scaleFactor(state) / POINTS_PER[lengthUnit(state)];
}
export function documentLength(real, state) {
  return real * POINTS_PER[lengthUnit(state)] * scaleFactor(state);
}

// The decimals « Mesures » writes lengths with in its unit.
export function lengthDecimals(state) {
  return LENGTH_DECIMALS[lengthUnit(state)];
}

// The units a length may be typed in, as the host reads them: their names, and « in » or « " » for
// inches, in any case.
const UNIT_WORDS = { ...Object.fromEntries(Object.keys(POINTS_PER).map((u) => [u, u])), in: "po", '"': "po" };

// A length typed in a field whose unit is `unit`: « 5 m », « 420 cm », « 4,2 » (in `unit`), with a
// decimal comma or point. Gives {value} in `unit`, or {why}: the reason to show beside the field.
export function parseLength(text, unit) {
  const t = String(text).trim();
  if (!t) return { why: "Tapez une longueur, par exemple « 4,2 m »." };
  const m = /^([+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+))\s*(.*)$/.exec(t);
  const n = m ? Number(m[1].replace(",", ".")) : NaN;
  if (!Number.isFinite(n)) {
    return { why: `« ${t} » n'est pas une longueur : tapez un nombre, suivi au besoin de son unité (« 4,2 m »).` };
  }
  const word = m[2].toLowerCase();
  const from = word ? (Object.hasOwn(UNIT_WORDS, word) ? UNIT_WORDS[word] : null) : unit;
  if (!from) return { why: `Unité inconnue : « ${m[2]} » (mm, cm, dm, m, km, po, ft ou pt ; sans unité : ${unit}).` };
  const value = (n * POINTS_PER[from]) / POINTS_PER[unit];
  return Number.isFinite(value) ? { value } : { why: `« ${t} » est hors limites.` };
}

// An angle typed in degrees, « ° » after it or not: {value}, or {why}.
export function parseAngle(text) {
  const t = String(text).trim();
  const m = /^([+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+))\s*°?$/.exec(t);
  const n = m ? Number(m[1].replace(",", ".")) : NaN;
  return Number.isFinite(n)
    ? { value: n }
    : { why: `« ${t} » n'est pas un angle : tapez des degrés, par exemple « 30 ».` };
}
