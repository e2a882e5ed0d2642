"""The preset library's category pictures: one scene per entry in a 360 x 180 space, written as SVG sources and
rendered to PNG at twice the display size. The small picture (120 x 60) shows the whole scene; the large one is the
browser's header (432 x 110), so it shows the scene's middle band at the header's width. Glowing line art over a deep
tint of the entry's hue; the bottom stays calm for the caption and its shade."""

import math
import random

from svg import num

W, H = 360, 180


class Scene:
    def __init__(self, hue, deep, line_scale):
        self.hue, self.deep, self.k = hue, deep, line_scale
        self.items = []

    def stroke(self, d, width, colour=None, opacity=1.0, glow=True):
        colour = colour or self.hue
        width *= self.k
        if glow:
            self.items.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s" '
                              'stroke-linecap="round" stroke-linejoin="round" filter="url(#glow)"/>'
                              % (d, colour, num(width * 3), num(0.55 * opacity)))
        self.items.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s" '
                          'stroke-linecap="round" stroke-linejoin="round"/>' % (d, colour, num(width), num(opacity)))

    def dot(self, x, y, r, colour=None, opacity=1.0, glow=True):
        colour = colour or self.hue
        if glow:
            self.items.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s" filter="url(#glow)"/>'
                              % (num(x), num(y), num(r * 2), colour, num(0.5 * opacity)))
        self.items.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>'
                          % (num(x), num(y), num(r), colour, num(opacity)))

    def bar(self, x, y, w, h, colour=None, opacity=1.0):
        colour = colour or self.hue
        self.items.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" fill-opacity="%s" '
                          'filter="url(#glow)"/>' % (num(x), num(y), num(w), num(h), num(w / 2), colour,
                                                     num(0.45 * opacity)))
        self.items.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" fill-opacity="%s"/>'
                          % (num(x), num(y), num(w), num(h), num(w / 2), colour, num(opacity)))

    def svg(self, pixel_w, pixel_h, title):
        # A picture wider than the scene's 2:1 shows the scene's full width and the middle rows that fit.
        shown_h = min(H, W * pixel_h / pixel_w)
        view = "0 %s %d %s" % (num((H - shown_h) / 2), W, num(shown_h))
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s">\n'
                '<title>%s</title>\n<defs>'
                '<linearGradient id="ground" x1="0" y1="0" x2="1" y2="1">'
                '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="#0c0c0f"/></linearGradient>'
                '<radialGradient id="light" cx="0.3" cy="0.2" r="0.9">'
                '<stop offset="0" stop-color="%s" stop-opacity="0.28"/>'
                '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>'
                '<filter id="glow" x="-20%%" y="-40%%" width="140%%" height="180%%">'
                '<feGaussianBlur stdDeviation="%s"/></filter>'
                '</defs>\n<rect width="%d" height="%d" fill="url(#ground)"/>\n'
                '<rect width="%d" height="%d" fill="url(#light)"/>\n%s\n</svg>\n'
                % (pixel_w, pixel_h, view, title, self.deep, self.hue, self.hue, num(3.2 * self.k), W, H, W, H,
                   "\n".join(self.items)))


def wave(x0, x1, cy, amplitude, cycles, phase=0.0, shape=math.sin, steps=180):
    points = []
    for i in range(steps + 1):
        t = i / steps
        points.append("%s %s" % (num(x0 + (x1 - x0) * t), num(cy - amplitude * shape(2 * math.pi * (cycles * t + phase)))))
    return "M" + " L".join(points)


def rhythmic(s):
    pattern = [1, 0, 0.45, 0, 0.8, 0, 0.45, 0.3, 1, 0, 0.45, 0, 0.8, 0.3, 0.6, 0.3]
    for i, level in enumerate(pattern):
        x = 38 + i * 18
        height = 14 + 92 * level
        s.bar(x - 4, 128 - height, 8, height, opacity=0.35 + 0.65 * level)
    s.stroke("M24 136H336", 1.2, opacity=0.35, glow=False)


def motion(s):
    for i, (amplitude, cycles, phase, opacity) in enumerate(
            ((44, 1.5, 0.0, 1.0), (34, 1.5, 0.12, 0.7), (24, 1.5, 0.24, 0.5), (14, 1.5, 0.36, 0.3))):
        s.stroke(wave(10, 350, 80, amplitude, cycles, phase), 3 - i * 0.5, opacity=opacity)


def sidechain(s):
    d = "M20 34"
    for beat in range(4):
        x = 20 + beat * 82
        d += " L%d 34 L%d 122 C%d 122 %d 40 %d 34" % (x, x + 2, x + 30, x + 48, x + 82)
        s.dot(x + 1, 140, 3.2, opacity=0.9)
    s.stroke(d, 3)
    s.stroke("M14 140H346", 1, opacity=0.25, glow=False)


def color(s):
    for i in range(1, 15):
        x = 30 + (i - 1) * 22
        height = 104 / i ** 0.75
        s.bar(x - 5, 124 - height, 10, height, colour="#ff7a3c" if i % 2 else "#ff4f8b", opacity=0.95 - i * 0.04)
    s.stroke(wave(14, 346, 70, 38, 2, shape=lambda a: math.tanh(2.6 * math.sin(a)) / math.tanh(2.6)), 2.6,
             colour="#ffd0a0", opacity=0.9)


def pitch_n_time(s):
    steps = [120, 120, 96, 96, 72, 72, 96, 96, 48, 48, 72, 72, 34]
    d = "M20 %d" % steps[0]
    for i in range(1, len(steps)):
        x = 20 + i * 24
        d += " H%d V%d" % (x, steps[i])
    d += " H340"
    s.stroke(d, 3)
    for i, r in enumerate((26, 44, 62)):
        s.stroke("M%s %sA%s %s 0 0 1 %s %s" % (num(292 - r), num(60), num(r), num(r), num(292), num(60 - r)), 1.6,
                 colour="#9fc4ff", opacity=0.8 - i * 0.2)
    s.dot(292, 60, 3.5, colour="#9fc4ff")


def mixing(s):
    for i, level in enumerate((0.7, 0.45, 0.85, 0.55, 0.3, 0.65)):
        x = 40 + i * 26
        s.stroke("M%d 30V136" % x, 1.4, opacity=0.35, glow=False)
        y = 136 - 106 * level
        s.bar(x - 7, y - 4, 14, 8, opacity=0.95)
    s.stroke("M204 104C226 104 232 62 252 62S272 96 290 98 316 84 344 84", 3)
    s.stroke("M204 104H344", 1, opacity=0.3, glow=False)


def sound_design(s):
    rng = random.Random(7)
    for _ in range(70):
        x, y = rng.uniform(14, 346), rng.uniform(16, 150)
        s.dot(x, y, rng.uniform(0.8, 3.2), colour=rng.choice(("#b28cff", "#6fd6ff", "#ff7ad9")),
              opacity=rng.uniform(0.35, 1), glow=rng.random() < 0.4)
    points = []
    for i in range(260):
        a = i / 260 * 5.2 * math.pi
        r = 6 + i * 0.26
        points.append("%s %s" % (num(180 + r * math.cos(a) * 1.5), num(82 + r * math.sin(a) * 0.9)))
    s.stroke("M" + " L".join(points), 2.2, colour="#c9a8ff")


def rhythm(s):
    # A step sequencer: three lanes of sixteen steps, the played steps lit, the playhead on the sixth.
    lanes = ((40, [1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0]),
             (76, [0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0]),
             (112, [1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1]))
    for y, steps in lanes:
        for i, on in enumerate(steps):
            x = 44 + i * 18.5
            if on:
                s.bar(x - 5, y - 9, 10, 18, opacity=0.95 if i == 5 else 0.75)
            else:
                s.dot(x, y, 2.2, opacity=0.3, glow=False)
    s.stroke("M136.5 24V128", 1.6, colour="#fff2c8", opacity=0.8)
    s.stroke("M30 140H330", 1, opacity=0.25, glow=False)


def time_echoes(s):
    # A delay: one strong tap and its echoes, each fainter and softer, under a clock sweep.
    for i in range(7):
        x = 40 + i * 44
        height = 96 * 0.72 ** i
        width = 2.8 - i * 0.25
        s.stroke("M%s 132V%s" % (num(x), num(132 - height)), width, opacity=1.0 - i * 0.12)
        s.dot(x, 132 - height, 3.2 - i * 0.3, opacity=1.0 - i * 0.12)
    s.stroke("M40 132H336", 1.2, opacity=0.3, glow=False)
    s.stroke("M296 30m-20 0a20 20 0 1 0 40 0a20 20 0 1 0 -40 0", 1.8, colour="#bfe6ff", opacity=0.85)
    s.stroke("M296 30V16M296 30L306 36", 1.8, colour="#bfe6ff", opacity=0.85)


def lofi(s):
    # A sine crushed into steps, with the dust of an old record around it.
    rng = random.Random(11)
    for _ in range(46):
        s.dot(rng.uniform(14, 346), rng.uniform(14, 150), rng.uniform(0.6, 1.8), colour="#f4e3c4",
              opacity=rng.uniform(0.2, 0.6), glow=False)
    s.stroke(wave(14, 346, 78, 44, 1.5), 1.2, colour="#f4e3c4", opacity=0.35, glow=False)
    levels = 6
    d = ""
    for i in range(25):
        x0 = 14 + i * (332 / 25)
        value = math.sin(2 * math.pi * 1.5 * ((i + 0.5) / 25))
        y = 78 - 44 * round(value * levels / 2) / (levels / 2)
        d += ("M%s %s H%s" % (num(x0), num(y), num(x0 + 332 / 25))) if i == 0 else (" V%s H%s" % (num(y), num(x0 + 332 / 25)))
    s.stroke(d, 3)


def space(s):
    # A reverb: a sound dropped into a wide room, its reflections spreading in rings that thin out into the dark.
    rng = random.Random(5)
    for _ in range(40):
        x, y = rng.uniform(12, 348), rng.uniform(10, 60)
        s.dot(x, y, rng.uniform(0.5, 1.5), colour="#d9defc", opacity=rng.uniform(0.2, 0.7), glow=rng.random() < 0.25)
    for i, rx in enumerate((16, 40, 70, 106, 148, 196)):
        ry = rx * 0.32
        s.stroke("M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0" % (num(180 - rx), num(104), num(rx), num(ry), num(2 * rx),
                                                               num(rx), num(ry), num(-2 * rx)),
                 2.6 - i * 0.32, opacity=0.95 - i * 0.14)
    s.dot(180, 104, 4, colour="#e8ebff")


def showcase(s):
    for i in range(18):
        a = math.radians(-80 + i * 160 / 17)
        length = 150 if i % 2 else 110
        s.stroke("M180 150L%s %s" % (num(180 + length * math.sin(a)), num(150 - length * math.cos(a))), 1.4,
                 opacity=0.25 + 0.25 * (i % 2), glow=False)
    star = []
    for i in range(10):
        r = 34 if i % 2 == 0 else 14
        a = math.radians(i * 36)
        star.append("%s %s" % (num(180 + r * math.sin(a)), num(76 - r * math.cos(a))))
    s.stroke("M" + " L".join(star) + "Z", 3)


def all_presets(s):
    hues = ("#ff8a1f", "#21d4c4", "#ff4f8b", "#ff5a3c", "#4d8dff", "#5ad16a", "#9b5cff")
    for i, hue in enumerate(hues):
        s.stroke(wave(10, 350, 82, 46 - i * 4, 1 + i * 0.25, i * 0.09), 2.2, colour=hue, opacity=0.85)


def user(s):
    s.stroke("M52 138C52 108 70 94 92 94S132 108 132 138", 3.2)
    s.stroke("M92 54m-20 0a20 20 0 1 0 40 0a20 20 0 1 0 -40 0", 3.2)
    s.stroke(wave(162, 340, 84, 30, 2, shape=lambda a: 1 - 2 * abs(((a / (2 * math.pi)) % 1) * 2 - 1)), 2.6,
             colour="#d6e4f2")


def empty(s):
    for i in range(-8, 26):
        x = i * 18
        s.stroke("M%d 180L%d 0" % (x, x + 90), 1, colour="#ffffff", opacity=0.035, glow=False)


PICTURES = [
    ("lib_category_rhythmic", "Rhythmic", "#ff8a1f", "#3a1f08", rhythmic),
    ("lib_category_motion", "Motion", "#21d4c4", "#08302e", motion),
    ("lib_category_sidechain", "Sidechain", "#ff4f8b", "#3a0c1e", sidechain),
    ("lib_category_color", "Color", "#ff5a3c", "#3a120c", color),
    ("lib_category_pitch_n_time", "Pitch and time", "#4d8dff", "#0c1c3c", pitch_n_time),
    ("lib_category_mixing", "Mixing", "#5ad16a", "#0e2e14", mixing),
    ("lib_category_sound_design", "Sound design", "#9b5cff", "#1e1038", sound_design),
    ("lib_category_rhythm", "Rhythm", "#ffb020", "#3a2806", rhythm),
    ("lib_category_time", "Time", "#3fb8ff", "#082838", time_echoes),
    ("lib_category_lofi", "Lo-Fi", "#e0a464", "#33220f", lofi),
    ("lib_category_space", "Space", "#7a8cff", "#10163a", space),
    ("lib_showcase", "Showcase", "#ffc24a", "#382a0a", showcase),
    ("lib_all", "All presets", "#cfd6e0", "#1c2028", all_presets),
    ("lib_user", "My presets", "#9fb4c8", "#18222c", user),
]


def sources():
    """(PNG file stem, SVG source text) of every picture: each entry at both sizes, and the neutral picture."""
    out = []
    for stem, title, hue, deep, draw in PICTURES:
        for suffix, pixel_w, pixel_h, line_scale in (("", 240, 120, 1.6), ("_large", 864, 220, 1.0)):
            scene = Scene(hue, deep, line_scale)
            draw(scene)
            out.append((stem + suffix, scene.svg(pixel_w, pixel_h, title)))
    scene = Scene("#8a8a92", "#1e1e23", 1.0)
    empty(scene)
    out.append(("empty", scene.svg(720, 360, "No picture")))
    return out
