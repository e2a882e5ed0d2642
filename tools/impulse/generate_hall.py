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
  - Evened out: no single frequency of the long-window spectrum stands more than 3.5 dB over
    the mean power of the third of an octave around it, in either ear or in their sum or
    difference (a dense tail's loudest frequencies stand 8 to 12 dB over it, and a note held
    there rings like a tuned pipe). Six rounds cut each spectrum's peaks to 3 dB over that
    mean and keep the response within its own span, from its first reflection to its end.
  - Peak normalised to -1 dBFS; quantised to 16 bits with triangular dither.
"""

import cmath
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
EVEN_OUT_DB = 3.0
EVEN_OUT_ROUNDS = 6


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


def fft(values, inverse=False):
    """An in-place iterative radix-2 transform of a list of complex numbers (unscaled)."""
    n = len(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            values[i], values[j] = values[j], values[i]
    sign = 1.0 if inverse else -1.0
    length = 2
    while length <= n:
        step = cmath.exp(complex(0.0, sign * 2.0 * math.pi / length))
        half = length // 2
        twiddles = [1.0 + 0.0j] * half
        for k in range(1, half):
            twiddles[k] = twiddles[k - 1] * step
        for start in range(0, n, length):
            for k in range(half):
                a = values[start + k]
                b = values[start + k + half] * twiddles[k]
                values[start + k] = a + b
                values[start + k + half] = a - b
        length <<= 1
    return values


def cap_gains(spectrum, size, ceiling):
    """The gain of each bin (1 to size / 2 - 1) that takes its power down to `ceiling` times the mean power of the
    third of an octave around it."""
    bins = size // 2
    sums = [0.0] * (bins + 1)
    for k in range(1, bins):
        z = spectrum[k]
        sums[k + 1] = sums[k] + z.real * z.real + z.imag * z.imag
    below, above = 2.0 ** (-1.0 / 6.0), 2.0 ** (1.0 / 6.0)
    gains = [1.0] * bins
    for k in range(1, bins):
        low = max(1, int(math.floor(k * below)))
        high = min(bins - 1, max(low + 2, int(math.ceil(k * above))))
        mean = (sums[high + 1] - sums[low]) / (high - low + 1)
        power = sums[k + 1] - sums[k]
        if power > ceiling * mean:
            gains[k] = math.sqrt(ceiling * mean / power)
    return gains


def even_pair(a, b, start, end):
    """Evens out two real signals of one length at once (a + ib through one transform), keeping them within their
    span from `start` to `end`."""
    n = len(a)
    size = 1
    while size < 2 * n:
        size <<= 1
    z = [complex(x, y) for x, y in zip(a, b)] + [0j] * (size - n)
    fft(z)
    first = [0j] * size
    second = [0j] * size
    for k in range(size):
        other = z[(size - k) % size].conjugate()
        first[k] = 0.5 * (z[k] + other)
        second[k] = -0.5j * (z[k] - other)
    ceiling = 10.0 ** (EVEN_OUT_DB / 10.0)
    gains = [cap_gains(first, size, ceiling), cap_gains(second, size, ceiling)]
    for k in range(1, size // 2):
        for spectrum, gain in ((first, gains[0]), (second, gains[1])):
            spectrum[k] *= gain[k]
            spectrum[size - k] *= gain[k]
    z = [x + 1j * y for x, y in zip(first, second)]
    fft(z, inverse=True)
    inside = range(start, end + 1)
    return ([z[i].real / size if i in inside else 0.0 for i in range(n)],
            [z[i].imag / size if i in inside else 0.0 for i in range(n)])


def even_out(left, right):
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
    span = [i for i in range(len(left)) if max(abs(left[i]), abs(right[i])) > 1.0e-5 * peak]
    first, last = span[0], span[-1]
    for _ in range(EVEN_OUT_ROUNDS):
        left, right = even_pair(left, right, first, last)
        middle, side = even_pair([0.5 * (l + r) for l, r in zip(left, right)],
                                 [0.5 * (l - r) for l, r in zip(left, right)], first, last)
        left, right = [m + s for m, s in zip(middle, side)], [m - s for m, s in zip(middle, side)]
    return left, right


def main():
    left, right = even_out(ear(0x4B33484C), ear(0x4B334852))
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
