"""How each factory wave is drawn, chosen by its resource name.

Lane conventions: y = 1 is the top of the lane (full volume, full send, widest, no time
offset, the highest frequency), y = -1 the bottom, y = 0 the centre (no pitch change, pan
centre). On the pitch lanes one semitone is 1/24. On the pan lane +1 is left and -1 right.
A period is one LFO cycle; rhythms count sixteenth notes of one bar (16 steps).
"""

import math
import random
import re

from shapes import (HARD, MEDIUM, PERIOD, SOFT, Wave, adsr, curve, decay_hit, ducking, exp_ramp, flat, gates, lerp,
                    notes, q, ramp, random_smooth, random_steps, evaluate, sampled, semis, sine, square, staircase,
                    stepped_adsr, triangle)

# Sixteen-step gate patterns, used by the rhythm families (x on, . off, digits accents).
RHYTHMS = [
    "x.x.x.x.x.x.x.x.", "xx.xx.xx.xx.xx.x", "x..x..x..x..x.x.", "x.xxx.xxx.xxx.xx",
    "xxx.xxx.xxx.xxx.", "x...x...x.x.x...", "x.x..x.x..x.x..x", "xx..xx..xx..x.x.",
    "x..xx..xx..xx..x", "x.5.x.5.x.5.x.55", "xxxx....xxxx..xx", "x.x.x.xxx.x.x.xx",
    "x..x.x..x..x.x.x", "xx.x.xx.xx.x.xx.", "x...x..xx...x.x.", "x.xx.x.xx.xx.x.x",
    "x5x5x5x5x5x5x5x5", "x..5x..5x..5x.55", "xxx5xxx5xxx5xx55", "x.3.5.7.x.3.5.7.",
]

SCALE_MINOR = [0, 3, 5, 7, 10, 12, 15, 19, 24, -2, -5, -7, -12]
SCALE_MAJOR = [0, 4, 7, 12, 16, 19, 24, -5, -8, -12]


def num(name):
    m = re.search(r"(\d+)$", name)
    return int(m.group(1)) if m else 0


def rng(name):
    return random.Random(name)


def sine_like():
    # A fuller sine: shoulders held longer, so more time near the extremes.
    return sampled(lambda u: math.copysign(abs(math.sin(2 * math.pi * u)) ** 0.6, math.sin(2 * math.pi * u)),
                   n=24).result()


BASICS = {
    "basics_sine": lambda: sine(),
    "basics_sine_full": sine_like,
    "basics_ramp_up": lambda: ramp(up=True),
    "basics_ramp_down": lambda: ramp(up=False),
    "basics_ramp_up_edge": lambda: ramp(up=True, edge=True),
    "basics_ramp_down_edge": lambda: ramp(up=False, edge=True),
    "basics_square": lambda: square(),
    "basics_square_edge": lambda: square(edge=True),
    "basics_square_edge_2": lambda: square(edge=True, cycles=2),
    "basics_triangle": lambda: triangle(),
    "basics_triangle_flow": lambda: triangle(f=SOFT),
    "basics_parabolic": lambda: sampled(lambda u: 1 - 2 * (2 * u - 1) ** 2, n=16).result(),
    "basics_pulse": lambda: square(duty=0.125),
    "basics_adsr": lambda: adsr(),
    "basics_adsr_flipped": lambda: [(x, -y, f) for x, y, f in adsr()],
}


# --- Volume-like lanes (volume, noise volume, reverb, delay, width, drive, filter, liquid) -----

def rhythm(name, offset=0, floor=-1.0, smooth=True):
    n = num(name) + offset
    pattern = RHYTHMS[n % len(RHYTHMS)]
    if n >= len(RHYTHMS):
        pattern = pattern[8:] + pattern[:8]
    return gates(pattern, off=floor, smooth=smooth)


def pump(name, offset=0, floor=-1.0):
    n = num(name) + offset
    beats = [4, 4, 8, 2, 4, 8, 4, 1][n % 8]
    release = [0.6, 0.85, 0.7, 0.5, 0.4, 0.9, 0.75, 0.6][n % 8]
    hold = [0.0, 0.05, 0.0, 0.1, 0.0, 0.0, 0.15, 0.05][n % 8]
    depth = [1.0, 1.0, 0.8, 1.0, 0.6, 1.0, 1.0, 0.9][n % 8]
    return ducking(beats=beats, release=release, floor=lerp(1.0, floor, depth), hold=hold)


def trimming(name):
    # Gentle level rides for trimming: shallow dips that never go below about -12 dB.
    n = num(name)
    depth = [0.3, 0.45, 0.6, 0.3, 0.5, 0.4, 0.65][n % 7]
    beats = [4, 2, 4, 8, 1, 4, 2][n % 7]
    return ducking(beats=beats, release=0.8, floor=1.0 - depth * 2, hold=0.0, curve=0.6)


def hits(name, offset=0, rest=-1.0, peak=1.0):
    n = num(name) + offset
    # Past the first eight, the same placements come back with shorter, then longer hits.
    scale = [1.0, 0.6, 1.4][(n // 8) % 3]
    starts = [[0.0], [0.0, 0.5], [0.25, 0.75], [0.0, 0.375, 0.75], [0.0, 0.25, 0.5, 0.75], [0.5],
              [0.0, 0.1875, 0.5, 0.6875], [0.0, 0.625]][n % 8]
    length = [0.4, 0.2, 0.15, 0.12, 0.1, 0.3, 0.1, 0.25][n % 8]
    shape = [3.0, 2.0, 4.0, 3.0, 2.5, 1.5, 4.0, 2.0][n % 8]
    length = min(length * scale, 0.9 / len(starts))
    return decay_hit(starts, length=length, peak=peak, rest=rest, shape=shape)


def sweep(name, offset=0, lo=-1.0, hi=1.0):
    n = (num(name) + offset) % 10
    if n == 0:
        return exp_ramp(lo, hi, 2.0).result()  # slow start, fast rise
    if n == 1:
        return exp_ramp(hi, lo, 0.5).result()  # fast fall, slow tail
    if n == 2:
        return curve([(0, lo), (0.5, hi), (1, lo)])  # rise and fall
    if n == 3:
        return exp_ramp(lo, hi, 0.4).result()
    if n == 4:
        return curve([(0, hi), (0.5, lo), (1, hi)])
    if n == 5:
        return sine(cycles=2, lo=lo, hi=hi)
    if n == 6:
        return exp_ramp(hi, lo, 2.5).result()
    if n == 7:
        return curve([(0, lo), (0.25, lerp(lo, hi, 0.8)), (0.5, lerp(lo, hi, 0.3)), (0.75, hi), (1, lo)])
    if n == 8:
        return sampled(lambda u: lerp(lo, hi, (1 - math.cos(math.pi * u)) / 2), n=12).result()
    return sine(cycles=1, lo=lo, hi=hi, phase=0.75)


def accent(name, offset=0, base=-0.2, peak=1.0):
    # Short swells on chosen beats above a resting level.
    n = num(name) + offset
    starts = [[0.0], [0.25, 0.75], [0.0, 0.5], [0.375, 0.875], [0.125], [0.0, 0.3125, 0.625],
              [0.5], [0.0, 0.25, 0.5, 0.75]][n % 8]
    return decay_hit(starts, length=0.12 + 0.02 * (n % 3), peak=peak, rest=base, shape=2.0, attack=1 / 128)


def creative(name, offset=0, lo=-1.0, hi=1.0):
    n = (num(name) + offset) % 8
    seed = name
    if n == 0:
        return random_smooth(seed, 8, lo, hi)
    if n == 1:
        return random_steps(seed, 16, lo, hi)
    if n == 2:
        # A bouncing ball: ever shorter arcs.
        w = Wave()
        t, span, h = 0.0, 0.4, 1.0
        while t < 0.98 and span > 0.02:
            w.add(t, lo, HARD).add(t + span / 2, lerp(lo, hi, h), SOFT).add(t + span, lo, HARD)
            t += span
            span *= 0.6
            h *= 0.7
        w.add(1, lo, HARD)
        return w.result()
    if n == 3:
        # A sine whose speed doubles halfway.
        w = Wave()
        sampled(lambda u: math.sin(2 * math.pi * u), n=8, t0=0.0, t1=0.5, w=w)
        sampled(lambda u: math.sin(4 * math.pi * u), n=16, t0=0.5, t1=1.0, w=w)
        return [(x, lerp(lo, hi, (y + 1) / 2), f) for x, y, f in w.result()]
    if n == 4:
        return staircase([math.sin(2 * math.pi * i / 12) for i in range(12)])
    if n == 5:
        return curve([(0, lo), (0.2, hi), (0.3, lerp(lo, hi, 0.4)), (0.55, hi), (0.7, lerp(lo, hi, 0.2)),
                      (0.85, lerp(lo, hi, 0.9)), (1, lo)])
    if n == 6:
        return gates("x-.x-.x.x-.x-.x.", off=lerp(lo, hi, 0.3), on=hi)
    return triangle(cycles=3, lo=lo, hi=hi, f=SOFT)


# --- Pitch lanes -----------------------------------------------------------------------------

def pitch_pattern(name, scale=SCALE_MINOR, steps=16):
    r = rng(name)
    seq = []
    for i in range(steps):
        if i % 4 == 0 or r.random() < 0.5:
            seq.append(r.choice(scale[:9]) if i else 0)
        else:
            seq.append(seq[-1])
    return notes(seq)


def arp(name):
    n = num(name)
    chords = [[0, 4, 7, 12], [0, 3, 7, 12], [0, 7, 12, 19], [0, 12, 0, 12], [0, 5, 7, 12],
              [0, 3, 7, 10], [0, 4, 7, 11], [12, 7, 3, 0]]
    chord = chords[n % 8]
    rate = 16 if n % 3 else 8
    up_down = chord + chord[-2:0:-1] if n in (2, 5) else chord
    return notes([up_down[i % len(up_down)] for i in range(rate)])


def glide(name):
    n = num(name)
    if n == 0:
        return curve([(0, semis(-12)), (0.25, 0), (1, 0)])  # slide up into the note
    if n == 1:
        return curve([(0, 0), (0.75, 0), (1, semis(-12))])  # drop at the end
    if n == 2:
        return notes([0, 7, 12, 7], glide=0.5)
    if n == 3:
        return notes([0, -5, 0, 3], glide=0.3)
    if n == 4:
        return curve([(0, semis(12)), (0.5, 0), (1, 0)])
    if n == 5:
        return notes([0, 12, 0, 12, 0, 12, 0, 12], glide=0.4)
    if n == 6:
        return notes([0, 3, 5, 7], glide=0.6)
    return curve([(0, semis(-24)), (1, semis(0))])


def gentle(name):
    n = num(name)
    depth = [0.15, 0.3, 0.5, 1.0, 0.25, 0.7, 2.0, 0.4][n % 8]
    cycles = [1, 2, 1, 1, 4, 2, 1, 8][n % 8]
    if n % 4 == 3:
        return triangle(cycles=cycles, lo=semis(-depth), hi=semis(depth), f=SOFT)
    return sine(cycles=cycles, lo=semis(-depth), hi=semis(depth))


def extreme(name):
    n = num(name)
    if n == 0:
        return ramp(up=False, edge=True, lo=-1.0, hi=0.0, cycles=4)  # dives of two octaves
    if n == 1:
        return notes([0, 24, -24, 12, 0, -12, 24, -24])
    if n == 2:
        return ramp(up=True, edge=True, lo=-1.0, hi=1.0, cycles=2)
    if n == 3:
        return random_steps(name, 16, -1.0, 1.0, quantise=9)
    if n == 4:
        return sine(cycles=8, lo=-0.5, hi=0.5)
    if n == 5:
        return notes([0, 24, 0, 24, 12, 24, 12, 24, 0, -24, 0, -24, -12, -24, -12, -24])
    if n == 6:
        return exp_ramp(1.0, -1.0, 3.0).result()
    return square(edge=True, cycles=4, lo=semis(-24), hi=semis(24))


# --- Time lane (top: no time offset) ---------------------------------------------------------

# With "As LFO Length" the lane spans one period of offset: a lane falling by 2 a period makes the offset grow as fast
# as time, so the read point stands still; falling faster it runs backwards.
REST_SLOPE = 2.0


def come_to_rest(points):
    """Ends a time lane with the read point at rest: the last point turns hard and the point before it moves onto the
    line through the end that falls at REST_SLOPE, so the curve arrives at standstill exactly at the period's end. The
    return to the start is then a step between hard points, which the module fades in "Smooth" mode."""
    *body, (x1, y1, _) = points
    x0, _, f0 = body[-1]
    return body[:-1] + [(x0, q(y1 + REST_SLOPE * (x1 - x0) / PERIOD), f0), (x1, y1, HARD)]


def tape_stop(start=0.5, power=2.0):
    """The playback slows down to a halt: from `start` the offset grows as time to `power`, its growth reaching that
    of time itself (standstill) exactly at the period's end, where the wave returns to the live signal. The speed falls
    monotonically and never turns negative: the ramp falls by REST_SLOPE x (1 - start) / power."""
    w = Wave()
    w.add(0, 1.0, HARD).add(start, 1.0, MEDIUM)
    exp_ramp(1.0, 1.0 - REST_SLOPE * (1.0 - start) / power, power, n=12, t0=start, t1=1.0, w=w)
    return come_to_rest(w.result())


def slow_and_fast(slow=0.8, depth=0.75, n=40):
    """The playback slows down to 1 - `depth` of its speed and back over the first `slow` of the period, then reads
    faster to catch up with the live signal by the period's end. The read point never stops or turns, and the wave ends
    where it starts with the read point at full speed, so there is no step to fade."""
    fast = depth * slow / (1.0 - slow)

    def lane(x):
        if x <= slow:
            lag = depth * slow / math.pi * (1.0 - math.cos(math.pi * x / slow))
        else:
            lag = 2.0 * depth * slow / math.pi - fast * (1.0 - slow) / math.pi * (
                1.0 - math.cos(math.pi * (x - slow) / (1.0 - slow)))
        return 1.0 - REST_SLOPE * lag

    return sampled(lane, n=n).result()


def stutter(levels):
    """Repeats: each step holds a constant offset (the same slice replays); a higher step
    returns to the live signal."""
    return staircase(levels)


def time_wave(name):
    base = name[len("time_"):]
    r = rng(name)
    if base.startswith("tapestop"):
        return tape_stop(start=0.5 if num(name) == 1 else 0.25, power=2.0 if num(name) == 1 else 3.0)
    if base == "scratch_start" or base == "scratch_start_2":
        # Starts from standstill and catches up.
        return exp_ramp(-1.0, 1.0, 0.4 if base == "scratch_start" else 0.7, n=12).result()
    if base == "breakdown":
        return slow_and_fast()
    if base == "backspin":
        # Thrown backwards at once, then slowing down to rest as the wave returns.
        w = Wave().add(0, 1.0).add(0.5, 1.0, MEDIUM)
        return come_to_rest(exp_ramp(1.0, -1.0, 0.5, n=10, t0=0.5, t1=1.0, w=w).result())
    if base.startswith("scratch"):
        n = num(name)
        cycles = [2, 4, 2, 3, 4, 8, 6, 2, 4, 8, 6, 3][n % 12]
        depth = [0.4, 0.6, 0.8, 1.0, 0.7, 0.9, 0.5, 1.0, 0.8, 1.0, 0.4, 0.6][n % 12]
        w = Wave()
        w.add(0, 1.0, HARD)
        start = 0.5 if base in ("scratch9", "scratch_11", "scratch2", "scratch10") else 0.0
        w.add(start, 1.0, MEDIUM)
        span = (1 - start) / cycles
        for c in range(cycles):
            t = start + c * span
            w.add(t + span / 2, 1 - 2 * depth, SOFT).add(t + span, 1.0, SOFT)
        if base == "scratch10":
            # Stop & reverse: the offset keeps growing ever faster past standstill, so the read point turns and runs
            # backwards; a hard end makes the return a step the module fades.
            w = Wave().add(0, 1.0, HARD).add(0.5, 1.0, MEDIUM)
            points = exp_ramp(1.0, -1.0, 2.0, n=12, t0=0.5, t1=1.0, w=w).result()
            return points[:-1] + [points[-1][:2] + (HARD,)]
        return w.result()
    if base.startswith("pitch_up"):
        semitone = num(name)
        # Reading faster than real time: the offset shrinks from its largest value to none.
        speed = 2 ** (semitone / 12) - 1
        return ramp(up=True, edge=True, lo=1 - 2 * min(1.0, speed), hi=1.0)
    if base == "pitch_down_12" or base == "pitch0":
        # Half speed: the offset grows by half a period per period.
        return ramp(up=False, edge=True, lo=0.0 if base == "pitch_down_12" else 0.5, hi=1.0)
    if base == "pitch_offbeat_2":
        return staircase([1.0, 0.5, 1.0, 0.0, 1.0, 0.5, 1.0, -0.5])
    if base == "stutter_pitch":
        return ramp(up=True, edge=True, lo=0.0, hi=1.0, cycles=4)
    if base.startswith("reverse") or base.startswith("rev"):
        n = num(name)
        # Reading backwards: the offset grows twice as fast as time passes.
        if base in ("rev0", "rev1"):
            w = Wave().add(0, 1.0).add(0.5 if base == "rev0" else 0.75, 1.0)
            w.add(0.5 if base == "rev0" else 0.75, 1.0).add(1, -1.0 if base == "rev0" else 0.0)
            return w.result()
        cycles = {0: 1, 2: 2, 3: 4, 4: 2, 5: 8}.get(n if base != "reverse" else 0, 1)
        if base == "reverse_2":
            return exp_ramp(1.0, -1.0, 1.5).result()
        return ramp(up=False, edge=True, cycles=cycles)
    if base in ("repeat_2", "repeat_2_4_8", "stutter_b1", "stutter_b2", "stutter_b3", "stutter_b4", "stutter_b5",
                "stutter_b7", "stutter_8", "stutter_triplet", "triplet", "repeator"):
        table = {
            "repeat_2": [1, 1, 1, 1, 1, 1, 0, 0],
            "repeat_2_4_8": [1, 1, 1, 1, 0.5, 0.5, 0, -0.5],
            "stutter_b1": [1, 1, 1, 1, 1, 0.5, 0.5, 0, 0, -0.25, -0.5, -0.75, -0.75, -0.875, -0.9375, -1],
            "stutter_b2": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 0.5, 0, 0],
            "stutter_b3": [1, 1, 0.75, 1, 1, 0.75, 1, 0.75, 1, 1, 0.75, 1, 0.75, 0.5, 0.25, 0],
            "stutter_b4": [1, 1, 0.5, 0.5, 1, 1, 0.5, 0.5],
            "stutter_b5": [1, 1, 1, 0.5, 0.5, 0, 1, 1, 1, 0.5, 0.5, 0],
            "stutter_b7": [1, 0.5, 0, -0.5],
            "stutter_8": [1, 1, 1, 1, 0.75, 0.5, 0.25, 0],
            "stutter_triplet": [1, 1, 1, 0.66, 0.33, 0, 1, 1, 1, 0.66, 0.33, 0],
            "triplet": [1, 0.66, 0.33, 1, 0.66, 0.33],
            "repeator": [1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 0, 0, 0, 0],
        }
        if base == "stutter_8":
            w = Wave()
            staircase(table[base][:4], t0=0, t1=0.5, w=w, close=False)
            # The second half repeats the eighth before it four times, each repeat two semitones lower: every
            # repeat starts one eighth further back (a quarter of the lane lower), and inside it the offset grows
            # by (1 - speed) of the time that passes (a quarter of the lane is an eighth of offset). An offset
            # growing as fast as time would hold the read point still.
            for c in range(4):
                t = 0.5 + c / 8
                speed = 2 ** (-2 * c / 12)
                start = 0.75 - 0.25 * c
                w.add(t, start, HARD).add(t + 1 / 8, start - 0.25 * (1 - speed), HARD)
            return w.result()
        return stutter(table[base])
    if base.startswith("syncopes"):
        table = {"syncopes_4": "x-x-x-.-x-x-x-.-", "syncopes_8": "x-x.x-x.x-x.x-x.",
                 "syncopes_8_double": "x.x.x-x.x.x.x-x.", "syncopes_8_move": "x-x.x.x-x.x-x.x."}
        return gates(table[base], on=1.0, off=0.0, smooth=False)
    if base.startswith("pattern") or base.startswith("combination"):
        n = num(name) + (20 if base.startswith("combination") else 0)
        steps = r.choice([8, 16])
        levels = []
        for i in range(steps):
            levels.append(1.0 if (i % 4 == 0 or r.random() < 0.45) else r.choice([0.5, 0.0, -0.5, 0.25]))
        if n in (6, 14):
            # Multipitch and down-and-up: slopes instead of holds.
            return ramp(up=(n == 14), edge=True, lo=-0.5, hi=1.0, cycles=4 if n == 6 else 8)
        return staircase(levels)
    raise KeyError(name)


# --- Family dispatch -------------------------------------------------------------------------

def design(name):
    n = num(name)
    if name == "flat_bottom":
        return flat(-1.0)
    if name == "flat_center":
        return flat(0.0)
    if name == "flat_top":
        return flat(1.0)
    if name in BASICS:
        return BASICS[name]()
    if name.startswith("time_"):
        return time_wave(name)

    # Pitch and formant lanes (centre: no change).
    if name.startswith("pitch_glide_"):
        return glide(name)
    if name.startswith("pitch_pattern_"):
        return pitch_pattern(name, SCALE_MINOR if n % 2 == 0 else SCALE_MAJOR, 16 if n % 3 else 8)
    if name.startswith("pitch_arp_"):
        return arp(name)
    if name.startswith("pitch_gentle_"):
        return gentle(name)
    if name.startswith("pitch_extreme_"):
        return extreme(name)
    if name.startswith("formant_sweep_"):
        return sweep(name, offset=0, lo=-0.6 - 0.05 * (n % 4), hi=0.6 + 0.05 * (n % 4))
    if name.startswith("formant_pattern_"):
        return random_steps(name, 8 if n % 2 else 16, -0.7, 0.7, quantise=7)
    if name.startswith("formant_synth_"):
        return random_smooth(name, 4 + n % 5, -0.8, 0.8)  # vowel-like glides
    if name.startswith("formant_drums_"):
        return hits(name, rest=0.0, peak=0.8 if n % 2 else -0.8)

    # Noise.
    if name.startswith("noise_basic_"):
        return {2: lambda: ramp(up=True), 3: lambda: ramp(up=False), 4: lambda: square(),
                5: lambda: square(cycles=2),
                6: lambda: sampled(lambda u: 2 * math.sin(math.pi * u) - 1, n=12).result()}[n]()
    if name.startswith("noise_volume_hits_"):
        return hits(name)
    if name.startswith("noise_volume_pump_"):
        return pump(name)
    if name.startswith("noise_volume_sweeps_"):
        return sweep(name)
    if name.startswith("noise_volume_rhythm_"):
        return rhythm(name, offset=3)
    if name.startswith("noise_pitch_accent_"):
        return accent(name, base=0.0, peak=semis(12 if n % 2 else 24))
    if name.startswith("noise_pitch_subtle_"):
        depth = 0.5 + 0.5 * (n % 4)  # half a semitone to two semitones
        return sine(cycles=[1, 2, 4, 1, 2, 8, 1, 4][n % 8], lo=semis(-depth), hi=semis(depth))
    if name.startswith("noise_pitch_riser_"):
        start = [0.0, 0.5, 0.0, 0.75, 0.25, 0.0, 0.5, 0.0][n % 8]
        w = Wave().add(0, semis(-12)).add(start, semis(-12), MEDIUM)
        return exp_ramp(semis(-12), semis(12 + 12 * (n % 2)), 1.5 + 0.5 * (n % 4), t0=start, w=w).result()
    if name.startswith("noise_pitch_sweep_"):
        return sweep(name, lo=semis(-18), hi=semis(18))
    if name.startswith("noise_pitch_rhythm_"):
        # One random source for the whole pattern; the bar starts on the root and moves at least once.
        r = random.Random(name)
        steps = [0] + [r.choice([0, 0, 7, 12, -12, 5]) for _ in range((8 if n % 2 else 16) - 1)]
        if all(s == 0 for s in steps):
            steps[len(steps) // 2] = 12
        return notes(steps)

    # Reverb (send or level: 0 % .. 100 %).
    if name.startswith("reverb_basic_"):
        return [sine(), sine(cycles=2), ramp(up=True), ramp(up=False), triangle(cycles=2, f=SOFT), square(),
                sine_like()][n % 7]
    if name.startswith("reverb_hit_"):
        # Throws: the send opens on one hit, then closes.
        starts = [[0.25], [0.75], [0.25, 0.75], [0.875], [0.0], [0.375, 0.875], [0.9375]][n % 7]
        return gates("".join("x" if i / 16 in starts or (i - 1) / 16 in starts else "." for i in range(16)))
    if name.startswith("reverb_pump_"):
        return pump(name, offset=1)
    if name.startswith("reverb_sweep_"):
        return sweep(name, offset=2)
    if name.startswith("reverb_rhythm_"):
        return rhythm(name, offset=5)

    # Volume.
    if name.startswith("volume_ducking_"):
        return pump(name)
    if name.startswith("volume_trimming_"):
        return trimming(name)
    if name.startswith("volume_rhythm_"):
        if n in (1, 4):
            # Also used as sweeps: rhythmic but with a rising envelope over the bar.
            base = rhythm(name)
            return [(x, y if y < 0 else lerp(0.2, 1.0, x / 8192), f) for x, y, f in base]
        return rhythm(name)

    # Delay send and volume: echo throws on single steps.
    if name.startswith("delay_send_") or name.startswith("delay_volume_"):
        pattern = ["....x.......x...", "..x...x...x...x.", "x..............x", "...x..x....x..x.",
                   "........x.x.x.x.", "x...x...x...x...", ".x.x.x.x.x.x.x.x", "......x.......x.",
                   "xxxx....xxxx...."][n % 9]
        on, off = (1.0, -1.0) if name.startswith("delay_send_") else (1.0, -0.2)
        return gates(pattern, on=on, off=off)

    # Width (mono .. 100 % .. wider): accents and rhythms around 100 %.
    if name.startswith("width_"):
        if n <= 15:
            return accent(name, base=0.0, peak=1.0 if n % 3 else 0.6)
        if n <= 24:
            return rhythm(name, offset=n, floor=0.0)
        return gates(RHYTHMS[n % len(RHYTHMS)], on=1.0, off=-1.0)

    # Pan (+1 left, -1 right).
    if name.startswith("pan_edge_"):
        table = {6: ("0.0.", 4), 7: ("LLRR", 4), 0: ("LRLR", 4), 2: ("L--R--L-R--L--R-", 16),
                 3: ("L--R--L--R--L--R", 16), 4: ("LRLRLR", 6), 1: ("LRLRLRLR", 8), 5: ("LRLRLRLRLRLR", 12)}
        seq, _ = table[n]
        if n == 6:
            seq = "CLCR"
        levels = []
        for ch in seq:
            levels.append({"L": 1.0, "R": -1.0, "C": 0.0, "-": None}[ch])
        filled = []
        for v in levels:
            filled.append(filled[-1] if v is None else v)
        return staircase(filled)
    if name.startswith("pan_rhythm_"):
        r = random.Random(name)
        return staircase([r.choice([1.0, -1.0, 0.5, -0.5, 0.0]) for _ in range(16 if n % 2 else 8)])
    if name.startswith("pan_creative_"):
        return creative(name, offset=1)

    # Liquid (centre frequency or feedback).
    if name.startswith("liquid_sweep_"):
        return sweep(name, offset=n // 10)
    if name.startswith("liquid_steps_"):
        k = [4, 8, 16, 6, 8, 12, 16, 3][n % 8]
        if n % 2:
            return staircase([lerp(-1, 1, i / (k - 1)) for i in range(k)])
        return random_steps(name, k)
    if name.startswith("liquid_rhythm_"):
        return rhythm(name, offset=7, floor=-0.5)
    if name.startswith("liquid_creative_"):
        return creative(name)

    # Filter (cutoff or resonance).
    if name.startswith("filter_rhythm_"):
        return rhythm(name, offset=2, smooth=n in (5, 6, 8))
    if name.startswith("filter_velmor_"):
        # Rhythmic filter figures: each step opens the filter and lets it close again.
        pattern = RHYTHMS[(n * 3) % len(RHYTHMS)]
        starts = [i / 16 for i, ch in enumerate(pattern) if ch != "."]
        return decay_hit(starts, length=1 / 16, peak=1.0, rest=-0.8, shape=1.5)
    if name.startswith("filter_pattern_"):
        if n in (0, 3):
            return ramp(up=n == 0, edge=True, cycles=4)
        return random_steps(name, 16 if n % 2 else 8, -0.8, 1.0)
    if name.startswith("filter_smooth_") or name == "crush_smooth_1":
        return random_smooth(name, 6)
    if name.startswith("filter_creative_"):
        return creative(name, offset=2)

    # Drive (0 % .. 100 %).
    if name.startswith("drive_sweep_"):
        shape = sweep(name, offset=3)
        if n < 10:
            return shape
        # The second ten play their sweep backwards in time.
        return sorted(((8192 - x, y, f) for x, y, f in shape), key=lambda p: p[0])
    if name.startswith("drive_1beat_"):
        # One shape per period, meant for a period of one or two beats.
        return [decay_hit([0.0], length=0.8), adsr(), ramp(up=True), exp_ramp(-1, 1, 3).result(),
                ramp(up=False), curve([(0, -1), (0.3, 1), (1, -1)]), decay_hit([0.0], length=0.4),
                square(duty=0.25)][n % 8]
    if name.startswith("drive_hit_"):
        return hits(name)
    if name.startswith("drive_rhythm_edge_"):
        return rhythm(name, offset=11, smooth=False)
    if name.startswith("drive_rhythm_"):
        return rhythm(name, offset=9, floor=-0.6)

    # Crush: bits (1 bit .. max) and resample (low rate .. 44.1 kHz); stepped drawings.
    if name == "bits_adsr":
        return stepped_adsr(8)
    if name.startswith("bits_ducking_") or name.startswith("resample_ducking_"):
        shape = pump(name)
        return staircase([evaluate(shape, (i + 0.5) / 16) for i in range(16)], quantise=8)
    if name.startswith("bits_hits_") or name.startswith("resample_hit_"):
        return hits(name, offset=4 if name.startswith("resample") else 0)
    if name.startswith("resample_edge_"):
        return ramp(up=n % 2 == 0, edge=True, cycles=[1, 1, 2, 4, 8][n % 5])
    if name.startswith("crush_bits_sweep_"):
        return staircase([lerp(-1, 1, ((i + 0.5) / 12) ** (0.5 + 0.5 * n)) for i in range(12)][::(1 if n % 2 else -1)])
    if name.startswith("crush_bits_") or name.startswith("crush_resample_") or name.startswith("crush_rhythm_"):
        offset = 13 if "resample" in name else 6 if "rhythm" in name else 4
        return rhythm(name, offset=offset, smooth=False)
    if name.startswith("crush_accent_"):
        return accent(name, base=1.0, peak=-1.0)  # accents drop the resolution
    raise KeyError(name)
