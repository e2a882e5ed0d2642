"""Drawings kept in their own colours (backgrounds, logos, markers, shadows) and the drawings that callers recolour
by hand (help and main menu button, menu tick and arrow, pack picture, module opt-out mark)."""

import math

from svg import Drawing, num, eight_colour

ACCENT = "#ec7811"


def new(name, w, h, title, **keywords):
    d = Drawing(w, h, title, **keywords)
    d.name = name
    return d


def screen_background(d, w, h, top, bottom, glow):
    """A dark screen: a vertical gradient and a faint light from above (no vignette: so faint a ramp over a
    screen shows its steps as bands)."""
    d.gradient_rect(0, 0, w, h, [(0, top, 1), (1, bottom, 1)])
    d.gradient_rect(0, 0, w, h, [(0, glow, 0.07), (1, glow, 0)], radial=(w * 0.5, -h * 0.15, h * 0.95))
    d.rect(0, 0, w, 1, colour="#ffffff", opacity=0.05, filled=True)


def backgrounds():
    out = []
    d = new("background.svg", 1040, 635, "Main screen", opaque=True)
    screen_background(d, 1040, 635, "#1c1c21", "#121215", "#ffffff")
    out.append(d)
    d = new("background_preset_browser.svg", 1040, 635, "Preset library", opaque=True)
    screen_background(d, 1040, 635, "#1a1b20", "#101114", "#b8c8ff")
    out.append(d)
    # The module screen: the whole area under the module line (the screen takes its size from this drawing).
    w, h = 1040, 517
    d = new("background_small.svg", w, h, "Module picker", opaque=True)
    d.gradient_rect(0, 0, w, h, [(0, "#24242a", 1), (1, "#18181c", 1)])
    d.gradient_rect(0, 0, w, h, [(0, "#ffffff", 0.05), (1, "#ffffff", 0)], radial=(w / 2, -60, 430))
    d.rect(0, 0, w, 1, colour="#ffffff", opacity=0.06, filled=True)
    out.append(d)
    return out


# -- logos ---------------------------------------------------------------------------------------------------------
# The logos are "1" drawings: one opaque colour replaces every colour of the drawing, the transparent fill of an
# outline included, so they are made of filled shapes only. Their capitals are geometric strokes (round caps and
# joins) in a box 10 units high, turned into filled outlines here: each run of points is offset to both sides,
# and a disc closes every run's ends.


def arc_points(cx, cy, rx, ry, start, end, step=10):
    """Points of an elliptic arc from angle start to end (degrees, 0 = right, clockwise on screen)."""
    count = max(2, int(abs(end - start) / step) + 1)
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / (count - 1))),
             cy + ry * math.sin(math.radians(start + (end - start) * i / (count - 1)))) for i in range(count)]


def cubic_points(p0, p1, p2, p3, count=10):
    out = []
    for i in range(count + 1):
        t = i / count
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def join(*parts):
    points = []
    for part in parts:
        for point in part:
            if not points or math.hypot(point[0] - points[-1][0], point[1] - points[-1][1]) > 1e-6:
                points.append(point)
    return points


S_CURVE = join(cubic_points((5.7, 1.5), (5.1, 0.5), (4.1, 0), (3, 0)),
               cubic_points((3, 0), (1.4, 0), (0.3, 1), (0.3, 2.5)),
               cubic_points((0.3, 2.5), (0.3, 6.2), (5.9, 3.9), (5.9, 7.5)),
               cubic_points((5.9, 7.5), (5.9, 9.1), (4.7, 10), (3, 10)),
               cubic_points((3, 10), (1.7, 10), (0.6, 9.4), (0, 8.4)))

# (advance width, runs); a run is a list of points drawn as one smooth stroke.
LETTERS = {
    "B": (6.2, [[(0, 0), (0, 10)], join([(0, 0)], arc_points(3.3, 2.4, 2.4, 2.4, -90, 90), [(0, 4.8)]),
                join([(0, 4.8)], arc_points(3.8, 7.4, 2.6, 2.6, -90, 90), [(0, 10)])]),
    "E": (5.4, [[(5.4, 0), (0, 0)], [(0, 0), (0, 10)], [(0, 10), (5.4, 10)], [(0, 4.9), (4.4, 4.9)]]),
    "I": (0, [[(0, 0), (0, 10)]]),
    "K": (6.3, [[(0, 0), (0, 10)], [(6.1, 0), (0.6, 5.6)], [(2.5, 3.9), (6.3, 10)]]),
    "L": (5.2, [[(0, 0), (0, 10)], [(0, 10), (5.2, 10)]]),
    "N": (6.6, [[(0, 10), (0, 0)], [(0, 0), (6.6, 10)], [(6.6, 10), (6.6, 0)]]),
    "O": (8.6, [arc_points(4.3, 5, 4.3, 5, 0, 360, step=6)]),
    "R": (6.3, [[(0, 10), (0, 0)], join([(0, 0)], arc_points(3.5, 2.65, 2.65, 2.65, -90, 90), [(0, 5.3)]),
                [(3.3, 5.3), (6.3, 10)]]),
    "S": (5.9, [S_CURVE]),
    "T": (6.4, [[(0, 0), (6.4, 0)], [(3.2, 0), (3.2, 10)]]),
    "X": (6.4, [[(0, 0), (6.4, 10)], [(6.4, 0), (0, 10)]]),
}


def offset_outline(points, half, closed):
    """The outline of a stroke of half-width `half` along the points: the left side, then the right side back
    (one loop), or for a closed run the outer and the inner loop."""
    n = len(points)
    if closed and math.hypot(points[0][0] - points[-1][0], points[0][1] - points[-1][1]) < 1e-6:
        points = points[:-1]
        n -= 1
    left, right = [], []
    for i in range(n):
        if closed:
            before, after = points[i - 1], points[(i + 1) % n]
        else:
            before, after = points[max(0, i - 1)], points[min(n - 1, i + 1)]
        dx, dy = after[0] - before[0], after[1] - before[1]
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length, dx / length
        left.append((points[i][0] + nx * half, points[i][1] + ny * half))
        right.append((points[i][0] - nx * half, points[i][1] - ny * half))
    return [left, list(reversed(right))] if closed else [left + list(reversed(right))]


def loop_text(loop):
    return "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in loop) + "Z"


def wordmark(d, text, x, y, cap, stroke, spacing):
    """Writes text in the logo capitals as filled outlines, its top left at (x, y), cap height cap; returns the
    end x."""
    scale = cap / 10
    half = stroke / 2
    for letter in text:
        advance, runs = LETTERS[letter]
        for run in runs:
            placed = [(x + px * scale, y + py * scale) for px, py in run]
            closed = len(placed) > 2 and math.hypot(placed[0][0] - placed[-1][0], placed[0][1] - placed[-1][1]) < 1e-6
            d.fill(" ".join(loop_text(loop) for loop in offset_outline(placed, half, closed)),
                   rule="evenodd" if closed else None)
            if not closed:
                for px, py in (placed[0], placed[-1]):
                    d.circle(px, py, half, filled=True)
        x += advance * scale + spacing
    return x - spacing


def logos():
    out = []
    # The product: a hovering kestrel over the name.
    d = new("logo_kestrelon.1.svg", 164, 24, "Kestrelon")
    d.fill("M13 9.5C10 5.2 5.5 3.6 0.5 5.2 5 5.8 8.4 8 10.4 11.6L13 17.5 15.6 11.6C17.6 8 21 5.8 25.5 5.2 "
           "20.5 3.6 16 5.2 13 9.5Z")
    d.circle(13, 7.3, 1.55, filled=True)
    wordmark(d, "KESTRELON", 34, 5.5, 13, 2.1, 4.3)
    out.append(d)
    # The maker: a folded ribbon mark over a small name, stacked so that it fits the 60 px between its place in
    # the top bar (x 980) and the editor's right edge.
    width = 56
    d = new("logo_brellinox.1.svg", width, 25, "Brellinox")
    mark = (width - 16) / 2
    d.fill("M%s 3L%s 0.5 %s 3 %s 5.5Z" % tuple(num(mark + v) for v in (1, 8, 15, 8)))
    d.fill("M%s 6.2L%s 8.7 %s 6.2V9.6L%s 12.1 %s 9.6Z" % tuple(num(mark + v) for v in (1, 8, 15, 8, 1)))
    d.fill("M%s 12.8L%s 15.3 %s 12.8" % tuple(num(mark + v) for v in (1, 8, 15)))
    cap, spacing = 5, 1.6
    name_width = sum(LETTERS[c][0] * cap / 10 + spacing for c in "BRELLINOX") - spacing
    wordmark(d, "BRELLINOX", (width - name_width) / 2, 18.5, cap, 1.1, spacing)
    out.append(d)
    return out


def marks():
    out = []
    d = new("help.svg", 20, 20, "Help")
    d.circle(10, 10, 8.75)
    d.path("M7.6 7.7A2.45 2.45 0 1 1 11.1 9.9C10.4 10.3 10 10.8 10 11.6V12.1", width=1.6)
    d.circle(10, 14.7, 1.05, filled=True)
    out.append(d)
    d = new("button_main_menu.svg", 20, 20, "Main menu")
    for y in (6, 10, 14):
        d.line(4, y, 16, y, width=1.6)
    out.append(d)
    d = new("main_menu_update_marker.svg", 10, 10, "Update available")
    d.circle(5, 5, 5, colour="#141418", filled=True)
    d.circle(5, 5, 3.4, colour=ACCENT, filled=True)
    d.circle(4.2, 4.1, 1.1, colour="#ffd2a6", opacity=0.8, filled=True)
    out.append(d)
    d = new("menu_tick.svg", 20, 12, "Menu tick")
    d.polyline([(7, 6.2), (9.2, 8.6), (13.4, 3.4)], width=1.6)
    out.append(d)
    d = new("sub_menu_caret.svg", 14, 10, "Sub-menu arrow")
    d.polygon([(4.5, 2), (8.5, 5), (4.5, 8)])
    out.append(d)
    d = new("pack_image.svg", 56, 42, "Pack picture")
    d.fill("M4 1H52A3 3 0 0 1 55 4V38A3 3 0 0 1 52 41H4A3 3 0 0 1 1 38V4A3 3 0 0 1 4 1ZM5 5V37H51V5Z",
           rule="evenodd")
    d.circle(40, 13, 4, filled=True)
    d.fill("M8 34L20 17 29 28 35 22 48 34Z")
    out.append(d)
    d = new("preset_flexer_filter_optout.svg", 12, 12, "Leave out this module")
    d.circle(6, 6, 6, colour=eight_colour(0, 0x14, 0x14, 0x18), opacity=0.85, filled=True)
    cross_colour = eight_colour(1, 0xff, 0xff, 0xff)
    d.line(3.9, 3.9, 8.1, 8.1, width=1.4, colour=cross_colour)
    d.line(8.1, 3.9, 3.9, 8.1, width=1.4, colour=cross_colour)
    out.append(d)
    for name, w, h in (("lib_category_shadow.svg", 120, 60), ("lib_category_shadow_large.svg", 432, 110)):
        d = new(name, w, h, "Picture shade")
        d.gradient_rect(0, 0, w, h, [(0, "#000000", 0), (0.35, "#000000", 0), (1, "#000000", 0.72)])
        d.rect(0.5, 0.5, w - 1, h - 1, width=1, colour="#ffffff", opacity=0.07)
        out.append(d)
    return out
