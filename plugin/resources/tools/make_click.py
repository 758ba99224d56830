#!/usr/bin/env python3
"""Writes the tool's click sound (resource 9001): a 25 ms tick, mono, 16-bit PCM at 22050 Hz.

Run from anywhere: `python3 make_click.py [OUTPUT]`; the default output is ../sounds/9001.wav beside
this script. The output is byte-for-byte the same on every run, so the committed WAV can be checked.
"""

import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050          # Hz: plenty for a tick, and keeps the file around 1 KB
DURATION = 0.025      # s
PEAK = 0.55           # of full scale: audible at every click without being harsh

# Two partials an octave apart give a woody "tock" rather than a pure beep.
PARTIALS = ((2200.0, 1.0), (1100.0, 0.45))
ATTACK = 0.0008       # s: a raised-cosine onset avoids the pop of a hard start
DECAY = 0.0045        # s: time constant of the exponential fall
RELEASE = 0.004       # s: cosine fade so the last sample is exactly silence


def envelope(t: float) -> float:
    if t < ATTACK:
        rise = 0.5 - 0.5 * math.cos(math.pi * t / ATTACK)
    else:
        rise = 1.0
    level = rise * math.exp(-max(0.0, t - ATTACK) / DECAY)
    tail = DURATION - t
    if tail < RELEASE:
        level *= 0.5 - 0.5 * math.cos(math.pi * max(0.0, tail) / RELEASE)
    return level


def samples() -> list[int]:
    count = round(RATE * DURATION)
    norm = sum(weight for _, weight in PARTIALS)
    out = []
    for n in range(count):
        t = n / RATE
        tone = sum(w * math.sin(2.0 * math.pi * f * t) for f, w in PARTIALS) / norm
        value = round(32767 * PEAK * envelope(t) * tone)
        out.append(max(-32768, min(32767, value)))
    out[-1] = 0
    return out


def main() -> int:
    default = Path(__file__).resolve().parent.parent / "sounds" / "9001.wav"
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    target.parent.mkdir(parents=True, exist_ok=True)
    data = samples()
    with wave.open(str(target), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(struct.pack(f"<{len(data)}h", *data))
    print(f"{target}: {len(data)} samples, {target.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
