"""Drawing tools for factory waves.

A wave is a list of points (x, y, f): x in 0..8192 (one period), y in -1..1 (the lane's
bottom to top), f the corner kind (1 soft, 2 medium, 3 hard). Two points at the same x make
a vertical jump. Positions are given in periods (0..1) and rounded to the 8192-step grid;
values are rounded to 1/4096 so that every value is exact in single precision.
"""

import math
import random

PERIOD = 8192
SOFT, MEDIUM, HARD = 1, 2, 3

# Short transition used by the click-free ("smooth edge") variants: 1/128 of a period.
EDGE = 1.0 / 128


def q(y):
    y = max(-1.0, min(1.0, y))
    return round(y * 4096) / 4096


def px(t):
    return max(0, min(PERIOD, int(round(t * PERIOD))))


class Wave:
    def __init__(self):
        self.points = []

    def add(self, t, y, f=HARD):
        self.points.append((px(t), q(y), f))
        return self

    def result(self):
        pts = sorted(self.points, key=lambda p: p[0])  # stable: equal x keep insertion order
        # Drop exact duplicates that follow each other.
        out = []
        for p in pts:
            if out and out[-1] == p:
                continue
            out.append(p)
        return out


def flat(y):
    return Wave().add(0, y, HARD).add(1, y, HARD).result()


def lerp(a, b, t):
    return a + (b - a) * t


# --- Periodic shapes -------------------------------------------------------------------------

def sine(cycles=1, lo=-1.0, hi=1.0, phase=0.0):
    """A sine through its peaks and zero crossings, soft corners (the curve does the rest)."""
    w = Wave()
    steps = 4 * cycles
    for i in range(steps + 1):
        t = i / steps
        v = math.sin(2 * math.pi * (cycles * t + phase))
        w.add(t, lerp(lo, hi, (v + 1) / 2), SOFT)
    return w.result()


def sampled(fn, n=32, f=SOFT, t0=0.0, t1=1.0, w=None):
    """Samples fn(u) for u in 0..1 at n+1 points spread over the period span t0..t1."""
    w = w or Wave()
    for i in range(n + 1):
        u = i / n
        w.add(lerp(t0, t1, u), fn(u), f)
    return w


def ramp(up=True, edge=False, lo=-1.0, hi=1.0, cycles=1):
    a, b = (lo, hi) if up else (hi, lo)
    w = Wave()
    for c in range(cycles):
        t0, t1 = c / cycles, (c + 1) / cycles
        if edge:
            w.add(t0, a).add(t1, b)
        else:
            w.add(t0, a).add(t1 - EDGE, b).add(t1, a)
        if edge and c < cycles - 1:
            w.add(t1, a)
    if not edge:
        return w.result()
    return w.result()


def square(edge=False, duty=0.5, cycles=1, lo=-1.0, hi=1.0):
    w = Wave()
    for c in range(cycles):
        t0 = c / cycles
        span = 1 / cycles
        mid = t0 + duty * span
        end = t0 + span
        if edge:
            w.add(t0, hi).add(mid, hi).add(mid, lo).add(end, lo)
            if c < cycles - 1:
                w.add(end, hi)
        else:
            e = min(EDGE, span * duty / 4)
            w.add(t0, hi, MEDIUM).add(mid - e, hi, MEDIUM).add(mid, lo, MEDIUM).add(end - e, lo, MEDIUM)
            w.add(end, hi, MEDIUM)
    return w.result()


def triangle(cycles=1, lo=-1.0, hi=1.0, f=HARD):
    w = Wave()
    for c in range(cycles):
        t0 = c / cycles
        w.add(t0, lo, f).add(t0 + 0.5 / cycles, hi, f)
    w.add(1, lo, f)
    return w.result()


def adsr(attack=0.05, decay=0.2, sustain=0.3, release_start=0.7, release=0.25, lo=-1.0, hi=1.0):
    s = lerp(lo, hi, (sustain + 1) / 2)
    w = Wave()
    w.add(0, lo, HARD).add(attack, hi, MEDIUM).add(attack + decay, s, SOFT).add(release_start, s, MEDIUM)
    w.add(min(1.0, release_start + release), lo, SOFT).add(1, lo, HARD)
    return w.result()


def stepped_adsr(levels=8):
    """An ADSR drawn as a staircase of a few levels (for lanes that count in steps, such as bits)."""
    def env(u):
        if u < 0.05:
            return lerp(-1, 1, u / 0.05)
        if u < 0.3:
            return lerp(1, 0.2, (u - 0.05) / 0.25)
        if u < 0.7:
            return 0.2
        if u < 0.95:
            return lerp(0.2, -1, (u - 0.7) / 0.25)
        return -1

    return staircase([env((i + 0.5) / 32) for i in range(32)], quantise=levels)


# --- Steps and gates -------------------------------------------------------------------------

def staircase(values, quantise=None, t0=0.0, t1=1.0, w=None, close=True):
    """One hard step per value, equally spaced over t0..t1."""
    w = w or Wave()
    n = len(values)
    for i, v in enumerate(values):
        if quantise:
            v = -1 + 2 * round((v + 1) / 2 * (quantise - 1)) / (quantise - 1)
        a = lerp(t0, t1, i / n)
        b = lerp(t0, t1, (i + 1) / n)
        w.add(a, v, HARD).add(b, v, HARD)
    return w.result() if close else w


def gates(pattern, on=1.0, off=-1.0, smooth=True, w=None, t0=0.0, t1=1.0, close=True):
    """A gate sequence over equal steps: 'x' on, '.' off, '-' holds the previous step,
    a digit 1..9 an accent of that tenth between off and on. Smooth gates open and close
    over 1/256 of a period so they do not click."""
    w = w or Wave()
    n = len(pattern)
    step = (t1 - t0) / n
    levels = []
    for ch in pattern:
        if ch == "x":
            levels.append(on)
        elif ch == ".":
            levels.append(off)
        elif ch == "-":
            levels.append(levels[-1] if levels else off)
        else:
            levels.append(lerp(off, on, int(ch) / 9))
    e = min(step / 4, 1.0 / 256) if smooth else 0.0
    prev = None
    for i, v in enumerate(levels):
        a = t0 + i * step
        if prev is None:
            w.add(a, v, HARD)
        elif v != prev:
            w.add(a - e, prev, HARD if not smooth else MEDIUM)
            w.add(a, v, HARD if not smooth else MEDIUM)
        prev = v
    w.add(t1, prev, HARD)
    return w.result() if close else w


def ducking(beats=4, release=0.6, floor=-1.0, top=1.0, curve=0.7, hold=0.0):
    """Sidechain-style pumping: at each beat the lane drops to `floor` and curves back
    to `top` over `release` of the beat (after holding the floor for `hold` of the beat)."""
    w = Wave()
    span = 1.0 / beats
    for b in range(beats):
        t0 = b * span
        w.add(t0, floor, HARD)
        if hold > 0:
            w.add(t0 + hold * span, floor, MEDIUM)
        start = t0 + hold * span
        r = release * span
        w.add(start + r * 0.3, lerp(floor, top, curve * 0.75), SOFT)
        w.add(start + r, top, SOFT)
        w.add(t0 + span, top, HARD)
    return w.result()


def decay_hit(starts, length=0.2, peak=1.0, rest=-1.0, shape=3.0, attack=0.0, w=None, close=True):
    """Envelope hits: at each start jump (or rise over `attack`) to `peak`, then decay
    exponentially to `rest` within `length` of the period."""
    w = w or Wave()
    w.add(0, rest, HARD)
    for s in starts:
        w.add(s, rest, HARD)
        if attack > 0:
            w.add(s + attack, peak, MEDIUM)
            a0 = s + attack
        else:
            w.add(s, peak, HARD)
            a0 = s
        for i in range(1, 6):
            u = i / 5
            v = lerp(rest, peak, math.exp(-shape * u) * (1 - u))
            w.add(a0 + length * u, v, SOFT)
    w.add(1, rest, HARD)
    return w.result() if close else w


# --- Curves ----------------------------------------------------------------------------------

def curve(points, f=SOFT):
    """A soft curve through (t, y) pairs."""
    w = Wave()
    for t, y in points:
        w.add(t, y, f)
    return w.result()


def exp_ramp(a, b, power, n=16, t0=0.0, t1=1.0, w=None, f=SOFT):
    return sampled(lambda u: lerp(a, b, u ** power), n=n, f=f, t0=t0, t1=t1, w=w)


def random_steps(seed, n, lo=-1.0, hi=1.0, quantise=None):
    rnd = random.Random(seed)
    return staircase([lerp(lo, hi, rnd.random()) for _ in range(n)], quantise=quantise)


def random_smooth(seed, n, lo=-1.0, hi=1.0):
    rnd = random.Random(seed)
    vals = [lerp(lo, hi, rnd.random()) for _ in range(n)]
    vals.append(vals[0])  # closes the loop without a jump
    w = Wave()
    for i, v in enumerate(vals):
        w.add(i / n, v, SOFT)
    return w.result()


def semis(st):
    """A pitch lane value for a number of semitones (the lane spans -24..+24)."""
    return st / 24.0


def notes(sequence, glide=0.0, t0=0.0, t1=1.0):
    """A note sequence in semitones, one per equal step; `glide` (0..1 of a step) slides
    into each note instead of jumping."""
    w = Wave()
    n = len(sequence)
    step = (t1 - t0) / n
    prev = None
    for i, st in enumerate(sequence):
        a = t0 + i * step
        v = semis(st)
        if prev is None:
            w.add(a, v, HARD)
        elif v != prev:
            if glide > 0:
                w.add(a, prev, MEDIUM).add(a + glide * step, v, SOFT)
            else:
                w.add(a, prev, HARD).add(a, v, HARD)
        prev = v
    w.add(t1, prev, HARD)
    return w.result()


def evaluate(points, t):
    """The value of a wave at period position t, joining its points by straight lines."""
    x = t * PERIOD
    prev = points[0]
    for p in points[1:]:
        if p[0] >= x:
            if p[0] == prev[0]:
                return p[1]
            return lerp(prev[1], p[1], (x - prev[0]) / (p[0] - prev[0]))
        prev = p
    return points[-1][1]
