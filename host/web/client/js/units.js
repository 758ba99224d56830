// Real lengths where the page writes them itself (the pointer's position), as the host writes its own
// (host/measure/measures.cpp: « Mesures », the Mesure tool): a document length divided by the
// drawing's scale, in the unit of « Mesures », with that unit's decimals and the decimal comma.

const UNITS = {
  mm: { points: 72 / 25.4, decimals: 1 },
  cm: { points: 72 / 2.54, decimals: 2 },
  m: { points: 72 / 0.0254, decimals: 3 },
};

// The unit of « Mesures » ("cm" until the state says).
export function lengthUnit(state) {
  const u = state?.measures?.unit;
  return Object.hasOwn(UNITS, u) ? u : "cm";
}

// Document length / real length; 1 without a usable scale.
function scaleFactor(state) {
  const s = state?.document?.scale;
  const f = s ? s.drawing / s.real : 1;
  return Number.isFinite(f) && f > 0 ? f : 1;
}

// « 254,00 cm »: the real length that `points` document points stand for.
export function realLengthText(points, state) {
  const unit = lengthUnit(state);
  const { points: perUnit, decimals } = UNITS[unit];
  let text = (points / scaleFactor(state) / perUnit).toFixed(decimals);
  if (Number(text) === 0) text = (0).toFixed(decimals); // never « -0,00 »
  return `${text.replace(".", ",")} ${unit}`;
}
