#!/usr/bin/env python3
"""Generates the built-in hall impulse response, resources/impulses/ir_standard_hall_1.wav.

Run from anywhere, with Python 3 and nothing else:

    python3 tools/impulse/generate_hall.py

The build does not run it; its output is committed and embedded through the resource table.
The output is deterministic (fixed seeds, integer rounding only at the end): two runs give the
same bytes.

The hall: a stereo WAV, 16-bit PCM at 44.1 kHz, 220,962 frames (about 5.01 s).
  - No direct sound: the response is the wet part of a medium concert hall.
  - Early reflections: 26 reflections per ear between 11 ms and 95 ms, later ones weaker and
    duller, at different times in the two ears so the image is wide from the start.
  - Late reverberation from 28 ms on: independent Gaussian noise per ear (fully decorrelated),
    split into four bands (crossovers at 250 Hz, 1.2 kHz and 5 kHz, one-pole splits whose sum
    is the input), each band decaying exponentially with its own reverberation time (RT60):
    2.5 s, 2.2 s, 1.7 s and 0.9 s from low to high, as air and seats absorb highs faster.
    The tail builds up over about 60 ms after its onset.
  - A 35 Hz high-pass removes rumble and offset; the last 150 ms fade out (by then the tail
    is more than 100 dB down).
  - Peak normalised to -1 dBFS; quantised to 16 bits with triangular dither.
"""

import math
import os
import random
import struct
import wave

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUTPUT = os.path.join(ROOT, "resources", "impulses", "ir_standard_hall_1.wav")

SAMPLE_RATE = 44100
FRAMES = 220962
TAIL_ONSET = 0.028
BUILD_UP = 0.060
CROSSOVERS = (250.0, 1200.0, 5000.0)
BAND_RT60 = (2.5, 2.2, 1.7, 0.9)
HIGH_PASS = 35.0
FADE_OUT = 0.150
PEAK = 10.0 ** (-1.0 / 20.0)


def one_pole_coefficient(frequency):
    return 1.0 - math.exp(-2.0 * math.pi * frequency / SAMPLE_RATE)


def late_tail(rng):
    coefficients = [one_pole_coefficient(f) for f in CROSSOVERS]
    decays = [math.exp(-math.log(1000.0) / (rt * SAMPLE_RATE)) for rt in BAND_RT60]
    onset = int(TAIL_ONSET * SAMPLE_RATE)
    out = [0.0] * FRAMES
    states = [0.0] * len(coefficients)
    envelopes = [1.0] * len(decays)
    for i in range(onset, FRAMES):
        rest = rng.gauss(0.0, 1.0)
        value = 0.0
        for band, coefficient in enumerate(coefficients):
            states[band] += coefficient * (rest - states[band])
            value += states[band] * envelopes[band]
            rest -= states[band]
        value += rest * envelopes[-1]
        for band, decay in enumerate(decays):
            envelopes[band] *= decay
        t = (i - onset) / SAMPLE_RATE
        out[i] = value * (1.0 - math.exp(-t / (BUILD_UP / 3.0)))
    return out


def early_reflections(rng, out):
    times = sorted(rng.uniform(0.011, 0.095) for _ in range(26))
    for t in times:
        gain = rng.choice((-1.0, 1.0)) * rng.uniform(0.6, 1.0) * 9.0 * math.exp(-(t - 0.011) / 0.05)
        # Later reflections have met more walls: they are wider smudges, hence duller.
        width = 2 + int(10 * (t - 0.011) / 0.084)
        start = int(t * SAMPLE_RATE)
        window = [math.sin(math.pi * (k + 1) / (width + 1)) ** 2 for k in range(width)]
        total = sum(window)
        for k, w in enumerate(window):
            out[start + k] += gain * w / total * 2.0


def high_pass(signal):
    coefficient = one_pole_coefficient(HIGH_PASS)
    low = 0.0
    result = []
    for x in signal:
        low += coefficient * (x - low)
        result.append(x - low)
    return result


def ear(seed):
    rng = random.Random(seed)
    signal = late_tail(rng)
    early_reflections(rng, signal)
    signal = high_pass(signal)
    fade = int(FADE_OUT * SAMPLE_RATE)
    for k in range(fade):
        signal[FRAMES - fade + k] *= 0.5 * (1.0 + math.cos(math.pi * k / fade))
    return signal


def main():
    left, right = ear(0x4B33484C), ear(0x4B334852)
    scale = PEAK / max(max(abs(x) for x in left), max(abs(x) for x in right))
    dither = random.Random(0x4B334454)
    frames = bytearray()
    for l, r in zip(left, right):
        for x in (l, r):
            noise = dither.random() - dither.random()
            sample = int(math.floor(x * scale * 32767.0 + noise + 0.5))
            frames += struct.pack("<h", max(-32768, min(32767, sample)))
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with wave.open(OUTPUT, "wb") as file:
        file.setnchannels(2)
        file.setsampwidth(2)
        file.setframerate(SAMPLE_RATE)
        file.writeframes(bytes(frames))
    print("generate_hall: %s, %d bytes" % (os.path.relpath(OUTPUT, ROOT), os.path.getsize(OUTPUT)))


if __name__ == "__main__":
    main()
