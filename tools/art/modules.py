"""The module icons. Each module is drawn once in a 24-unit square and shown at two sizes: the small icon of a module
button (20 px, bolder lines) and the big icon of the module picker (48 px, finer lines and a few faint details)."""

import math

from icons import arc, sine_path, DIM
from svg import Drawing, num

SMALL, BIG = 20, 48


def time(d, big, w):
    d.circle(12, 12, 9.25, width=w)
    if big:
        for hour in range(12):
            a = math.radians(hour * 30)
            inner = 6.9 if hour % 3 else 6.3
            d.line(12 + inner * math.sin(a), 12 - inner * math.cos(a), 12 + 7.6 * math.sin(a),
                   12 - 7.6 * math.cos(a), width=0.9 if hour % 3 else 1.1, opacity=DIM)
    d.polyline([(12, 6.4), (12, 12), (15.6, 14.2)], width=w)
    d.circle(12, 12, 1.1 if big else 1.3, filled=True)


def crush(d, big, w):
    if big:
        d.path(sine_path(3, 21, 12, 8, 0.5, phase=-0.25, steps_per_cycle=48), width=0.9, opacity=DIM)
    # The staircase of a coarsely quantised ramp.
    steps = [(3, 20.5), (3, 16.5), (7.5, 16.5), (7.5, 12.5), (12, 12.5), (12, 8.5), (16.5, 8.5), (16.5, 4.5),
             (21, 4.5)]
    d.polyline(steps, width=w)
    if big:
        for x, y in steps[1::2]:
            d.rect(x - 0.9, y - 0.9, 1.8, 1.8, filled=True, opacity=0.8)


def filter_(d, big, w):
    if big:
        d.line(2.5, 20.5, 21.5, 20.5, width=0.9, opacity=DIM)
        d.line(13.5, 3, 13.5, 20.5, width=0.9, opacity=DIM, dash=(1.2, 1.6))
    d.path("M2.5 10.5H8.5C11 10.5 11.8 5 13.5 5S15.7 9 17 12.5 19.5 19.5 21.5 21", width=w)


def pan(d, big, w):
    # A balance: the position between left and right on a track with an arrow head at each end.
    y = 9.5 if big else 12
    d.line(4.5, y, 19.5, y, width=w * (0.8 if big else 0.9), opacity=0.8)
    d.polyline([(5.5, y - 3), (2.5, y), (5.5, y + 3)], width=w)
    d.polyline([(18.5, y - 3), (21.5, y), (18.5, y + 3)], width=w)
    d.line(12, y - 3.2, 12, y + 3.2, width=w * 0.7, opacity=DIM)
    d.circle(15.5, y, 2.4 if big else 2.7, filled=True)
    if big:
        d.polyline([(2.5, 15), (2.5, 19), (5, 19)], width=1)
        d.path("M19 19V15H20.6A1.1 1.1 0 0 1 20.6 17.2H19M20.5 17.2L21.8 19", width=1)


def reverb(d, big, w):
    # A room in perspective (back wall, floor and ceiling edges) with the sound of a source spreading in it.
    d.rect(7.5, 7, 9, 8, width=w)
    for (x0, y0), (x1, y1) in (((7.5, 7), (3, 3)), ((16.5, 7), (21, 3)), ((7.5, 15), (3, 21)),
                               ((16.5, 15), (21, 21))):
        d.line(x0, y0, x1, y1, width=w * 0.85, opacity=0.75)
    d.circle(12, 11, 1.25 if big else 1.5, filled=True)
    if big:
        d.rect(3, 3, 18, 18, width=0.8, opacity=0.3)
        for t in (0.35, 0.7):
            y = 15 + 6 * t
            d.line(7.5 - 4.5 * t, y, 16.5 + 4.5 * t, y, width=0.7, opacity=0.3)
        for i, r in enumerate((2.6, 4.2)):
            d.path(arc(12, 11, r, 50, 130), width=0.9, opacity=0.8 - i * 0.3)
            d.path(arc(12, 11, r, 230, 310), width=0.9, opacity=0.8 - i * 0.3)


def volume(d, big, w):
    d.path("M3 9.5H6.5L11.5 5V19L6.5 14.5H3Z", width=w)
    d.path(arc(11.5, 12, 4, 45, 135), width=w)
    d.path(arc(11.5, 12, 8, 40, 140), width=w, opacity=1 if big else 0.85)
    if big:
        d.path(arc(11.5, 12, 12, 45, 135), width=0.9, opacity=DIM)


def width(d, big, w):
    d.circle(8.75, 12, 6.25, width=w)
    d.circle(15.25, 12, 6.25, width=w)
    if big:
        d.fill("M12 7.1A6.25 6.25 0 0 1 12 16.9A6.25 6.25 0 0 1 12 7.1Z", opacity=0.35)
        for sign in (-1, 1):
            x = 12 + sign * 10.8
            d.polyline([(x - sign * 1.6, 19.6), (x, 21.2), (x - sign * 1.6, 22.8)], width=1)
            d.line(12 + sign * 4, 21.2, x, 21.2, width=1, opacity=DIM)


NOISE = [0.1, -0.5, 0.8, -0.2, 0.35, -0.95, 0.55, 0.15, -0.7, 0.95, -0.3, 0.4, -0.85, 0.25, 0.7, -0.45, 0.05, -0.6,
         0.85, -0.15]


def noise(d, big, w):
    n = len(NOISE)
    amplitude = 8 if big else 7.5
    points = [(2.5 + 19 * i / (n - 1), 12 - amplitude * v) for i, v in enumerate(NOISE)]
    if not big:
        points = points[::2]
        points = [(2.5 + 19 * i / (len(points) - 1), y) for i, (x, y) in enumerate(points)]
    d.polyline(points, width=w * (0.85 if big else 1))


def drive(d, big, w):
    if big:
        d.path(sine_path(2.5, 21.5, 12, 10, 1, steps_per_cycle=48), width=0.9, opacity=DIM, dash=(1.4, 1.6))
        d.line(2, 5, 22, 5, width=0.8, opacity=0.3)
        d.line(2, 19, 22, 19, width=0.8, opacity=0.3)
    d.path("M2.5 12C3 7.5 3.8 5 5.8 5H9.6C10.8 5 11.3 7.8 12 12S13.2 19 14.4 19H18.2C20.2 19 21 16.5 21.5 12", width=w)


def comp(d, big, w):
    if big:
        d.polyline([(3, 3), (3, 21), (21, 21)], width=0.9, opacity=DIM)
        d.line(3, 21, 21, 3, width=0.9, opacity=0.3, dash=(1.4, 1.6))
        d.circle(11.5, 12.5, 1.3, filled=True)
    d.path("M3 21L10 14C11.5 12.5 12.5 12 14.5 11.3L21 9", width=w)
    if not big:
        d.polyline([(3, 3), (3, 21), (21, 21)], width=w * 0.7, opacity=DIM)


def liquid(d, big, w):
    d.path("M12 2.8C12 2.8 5 10.8 5 15A7 7 0 0 0 19 15C19 10.8 12 2.8 12 2.8Z", width=w)
    d.path("M8.2 15.5C9.4 14.3 10.6 14.3 12 15.5S14.6 16.7 15.8 15.5", width=w * (0.8 if big else 0.85))
    if big:
        d.path("M9 11.5C9.6 10.4 10.2 9.6 10.8 8.8", width=1, opacity=DIM)


def scope(d, big, w):
    d.rect(2.5, 4.5, 19, 15, r=2.2, width=w)
    if big:
        for x in (7.25, 12, 16.75):
            d.line(x, 5.5, x, 18.5, width=0.7, opacity=0.3)
        for y in (8.25, 12, 15.75):
            d.line(3.5, y, 20.5, y, width=0.7, opacity=0.3)
    d.path(sine_path(4.5, 19.5, 12, 4.2, 1.5), width=w * (0.85 if big else 0.9))


def shift(d, big, w):
    d.path("M2.5 20.5C5 20.5 5.6 11 7.5 11S10 20.5 12.5 20.5", width=w * 0.8, opacity=DIM)
    d.path("M9.5 20.5C12 20.5 12.6 9 14.5 9S17 20.5 21.5 20.5", width=w)
    d.line(6, 5, 16.5, 5, width=w)
    d.polyline([(14, 2.5), (16.8, 5), (14, 7.5)], width=w)
    if big:
        d.line(1.5, 20.5, 22.5, 20.5, width=0.8, opacity=0.3)


def pitch(d, big, w):
    d.raw('<ellipse cx="7.2" cy="17.2" rx="3.6" ry="2.7" transform="rotate(-22 7.2 17.2)" fill="#ffffff"/>')
    d.line(10.4, 16.2, 10.4, 3.5, width=w)
    d.path("M10.4 3.5C11.5 6 14 6.5 14.5 9", width=w)
    d.polyline([(16.5, 8), (19, 5.5), (21.5, 8)], width=w)
    d.polyline([(16.5, 16), (19, 18.5), (21.5, 16)], width=w)
    if big:
        d.line(19, 9.8, 19, 14.2, width=0.9, opacity=DIM)


MODULES = [
    ("time", "Time", time), ("crush", "Crush", crush), ("filter", "Filter", filter_), ("pan", "Pan", pan),
    ("reverb", "Reverb", reverb), ("volume", "Volume", volume), ("width", "Width", width),
    ("noise", "Noise", noise), ("drive", "Drive", drive), ("comp", "Dynamics", comp), ("liquid", "Liquid", liquid),
    ("scope", "Oscilloscope", scope), ("shift", "Shift", shift), ("pitch", "Pitch", pitch),
]


# The big icon fills its tile on the module screen from the tile's top-left corner, so its drawing carries the
# place of the glyph: beside the name (top-left, 31 px) in a 199 x 143 module tile, under the name (centred-top,
# 21 px) in a 143 x 143 tool tile, clear of the quick-preset buttons along the bottom (y 110 and below) and of
# the name's own area.
TOOLS = ("comp", "scope")
MODULE_TILE_GLYPH = (133, 16)
TOOL_TILE_GLYPH = (47, 52)


def module_icons():
    out = []
    for key, title, draw in MODULES:
        for big in (False, True):
            size = BIG if big else SMALL
            name = "flexer_icon_%s%s.1a.svg" % ("big_" if big else "", key)
            if big:
                x, y = TOOL_TILE_GLYPH if key in TOOLS else MODULE_TILE_GLYPH
                d = Drawing(x + size, y + size, title, view=(24, 24), frame=(x, y, size, size))
            else:
                d = Drawing(size, size, title, view=(24, 24))
            d.name = name
            draw(d, big, 1.2 if big else 1.8)
            out.append(d)
    return out
