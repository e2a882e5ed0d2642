"""The editor's line icons: one visual language (round caps and joins, 1.5 px lines on a 16 px grid, secondary parts
at reduced opacity) built from shared shapes. Every icon is white with its own alpha, so that a palette colour
replaces the white and keeps the anti-aliasing and the secondary parts' transparency."""

import math

from svg import Drawing, num, eight_colour

LINE = 1.5
DIM = 0.45


# -- shared shapes -------------------------------------------------------------------------------------------------

def chevron(d, cx, cy, size, direction, width=LINE, opacity=1):
    """An open arrow head of the given half-size pointing "up", "down", "left" or "right" around (cx, cy)."""
    half = size / 2
    if direction in ("up", "down"):
        sign = -1 if direction == "up" else 1
        d.polyline([(cx - size, cy - sign * half), (cx, cy + sign * half), (cx + size, cy - sign * half)],
                   width, opacity=opacity)
    else:
        sign = -1 if direction == "left" else 1
        d.polyline([(cx - sign * half, cy - size), (cx + sign * half, cy), (cx - sign * half, cy + size)],
                   width, opacity=opacity)


def triangle(d, cx, cy, size, direction, opacity=1):
    """A filled arrow head."""
    h = size * 0.9
    if direction == "left":
        d.polygon([(cx + h / 2, cy - size), (cx - h / 2, cy), (cx + h / 2, cy + size)], opacity=opacity)
    elif direction == "right":
        d.polygon([(cx - h / 2, cy - size), (cx + h / 2, cy), (cx - h / 2, cy + size)], opacity=opacity)
    elif direction == "up":
        d.polygon([(cx - size, cy + h / 2), (cx, cy - h / 2), (cx + size, cy + h / 2)], opacity=opacity)
    else:
        d.polygon([(cx - size, cy - h / 2), (cx, cy + h / 2), (cx + size, cy - h / 2)], opacity=opacity)


def cross(d, cx, cy, r, width=LINE, opacity=1):
    d.line(cx - r, cy - r, cx + r, cy + r, width, opacity=opacity)
    d.line(cx + r, cy - r, cx - r, cy + r, width, opacity=opacity)


def plus(d, cx, cy, r, width=LINE):
    d.line(cx - r, cy, cx + r, cy, width)
    d.line(cx, cy - r, cx, cy + r, width)


def arc(cx, cy, r, start, end):
    """Path text of a circular arc from angle start to end (degrees, clockwise from 12 o'clock)."""
    def at(angle):
        a = math.radians(angle)
        return cx + r * math.sin(a), cy - r * math.cos(a)
    (x1, y1), (x2, y2) = at(start), at(end)
    large = 1 if (end - start) % 360 > 180 else 0
    return "M%s %sA%s %s 0 %d 1 %s %s" % (num(x1), num(y1), num(r), num(r), large, num(x2), num(y2))


def power(d, cx, cy, r, width=LINE):
    """The power symbol: a ring open at the top with a bar through the gap."""
    d.path(arc(cx, cy, r, 40, 320), width)
    d.line(cx, cy - r - width * 0.35, cx, cy - r * 0.15, width)


def heart_path(cx, cy, s):
    """A heart of about 2s wide, centred on (cx, cy)."""
    def p(x, y):
        return "%s %s" % (num(cx + x * s), num(cy + y * s))
    return ("M" + p(0, 0.86) + " C" + p(-0.62, 0.42) + " " + p(-0.95, 0.1) + " " + p(-0.95, -0.28)
            + " C" + p(-0.95, -0.62) + " " + p(-0.7, -0.84) + " " + p(-0.42, -0.84)
            + " C" + p(-0.2, -0.84) + " " + p(-0.06, -0.72) + " " + p(0, -0.56)
            + " C" + p(0.06, -0.72) + " " + p(0.2, -0.84) + " " + p(0.42, -0.84)
            + " C" + p(0.7, -0.84) + " " + p(0.95, -0.62) + " " + p(0.95, -0.28)
            + " C" + p(0.95, 0.1) + " " + p(0.62, 0.42) + " " + p(0, 0.86) + "Z")


def sine_path(x0, x1, cy, amplitude, cycles, phase=0.0, steps_per_cycle=24):
    """A sampled sine as a polyline path text."""
    n = max(2, int(steps_per_cycle * cycles))
    points = []
    for i in range(n + 1):
        t = i / n
        x = x0 + (x1 - x0) * t
        y = cy - amplitude * math.sin(2 * math.pi * (cycles * t + phase))
        points.append("%s %s" % (num(x), num(y)))
    return "M" + " L".join(points)


def headphones(d, cx, cy, s, width=LINE):
    """Solo: a pair of headphones of half-width s."""
    d.path("M%s %sV%sA%s %s 0 0 1 %s %sV%s" % (
        num(cx - s), num(cy + s * 0.55), num(cy - s * 0.05), num(s), num(s), num(cx + s), num(cy - s * 0.05),
        num(cy + s * 0.55)), width)
    for side in (-1, 1):
        d.rect(cx + side * s - s * 0.28, cy + s * 0.1, s * 0.56, s * 0.9, r=s * 0.2, filled=True)


def envelope_curve(d, x0, y0, x1, y1, width=LINE, opacity=1):
    """An attack-release envelope: quick rise, exponential fall, from the base line y0 to the peak y1."""
    peak = x0 + (x1 - x0) * 0.28
    d.path("M%s %sC%s %s %s %s %s %sC%s %s %s %s %s %s" % (
        num(x0), num(y0), num(x0 + (peak - x0) * 0.5), num(y0), num(peak - (peak - x0) * 0.25), num(y1),
        num(peak), num(y1), num(peak + (x1 - peak) * 0.25), num(y1), num(peak + (x1 - peak) * 0.4), num(y0),
        num(x1), num(y0)), width, opacity=opacity)


def arrow(d, x0, y0, x1, y1, head=2.6, width=LINE, opacity=1):
    """A line with an open arrow head at its end."""
    d.line(x0, y0, x1, y1, width, opacity=opacity)
    angle = math.atan2(y1 - y0, x1 - x0)
    for turn in (2.45, -2.45):
        d.line(x1, y1, x1 + head * math.cos(angle + turn), y1 + head * math.sin(angle + turn), width,
               opacity=opacity)


def circular_arrows(d, cx, cy, r, width=LINE):
    """Two arcs chasing each other around a circle (sync)."""
    for start in (30, 210):
        end = start + 125
        d.path(arc(cx, cy, r, start, end), width)
        a = math.radians(end)
        x, y = cx + r * math.sin(a), cy - r * math.cos(a)
        # The head follows the clockwise tangent.
        tx, ty = math.cos(a), math.sin(a)
        nx, ny = math.sin(a), -math.cos(a)
        h = 2.1
        d.polyline([(x - tx * h + nx * h * 0.9, y - ty * h + ny * h * 0.9), (x, y),
                    (x - tx * h - nx * h * 0.9, y - ty * h - ny * h * 0.9)], width)


def dots(d, points, r=1.15):
    for x, y in points:
        d.circle(x, y, r, filled=True)


def new(name, w, h, title, **keywords):
    d = Drawing(w, h, title, **keywords)
    d.name = name
    return d


# -- the icons -----------------------------------------------------------------------------------------------------

def single_colour_icons():
    """Every "1a" icon except the module icons: (file name, drawing)."""
    out = []

    def add(d):
        out.append(d)
        return d

    # Main screen and module screen.
    d = add(new("icon_main_power_shape.1a.svg", 24, 24, "Main power ring"))
    d.circle(12, 12, 11, opacity=0.14, filled=True)
    d.circle(12, 12, 10.75, width=1.5)
    d = add(new("icon_main_power.1a.svg", 24, 24, "Main power"))
    power(d, 12, 12.6, 5.2, width=1.75)
    d = add(new("icon_info.1a.svg", 16, 16, "Info"))
    d.circle(8, 8, 6.75)
    d.line(8, 7.2, 8, 11.4)
    d.circle(8, 4.9, 1, filled=True)
    d = add(new("flexer_button_add.1a.svg", 20, 20, "Add module"))
    d.circle(10, 10, 9.25, opacity=DIM)
    plus(d, 10, 10, 4.25, width=1.75)
    d = add(new("icon_flexer_move.1a.svg", 8, 14, "Move module"))
    dots(d, [(x, y) for y in (3, 7, 11) for x in (2.5, 5.5)], r=1.1)
    d = add(new("icon_flexer_power.1a.svg", 12, 12, "Module on/off"))
    power(d, 6, 6.5, 4.2)
    d = add(new("icon_flexer_close.1a.svg", 10, 10, "Remove module"))
    cross(d, 5, 5, 3.2)
    d = add(new("icon_plus.1a.svg", 12, 12, "Plus"))
    plus(d, 6, 6, 4.5)
    d = add(new("icon_minus.1a.svg", 12, 12, "Minus"))
    d.line(1.5, 6, 10.5, 6)
    d = add(new("icon_close_preset_browser.1a.svg", 16, 16, "Close"))
    cross(d, 8, 8, 4.75)
    d = add(new("load_file.1a.svg", 16, 16, "Load file"))
    d.path("M1.75 12.5V3.75A1 1 0 0 1 2.75 2.75H6L7.5 4.5H13.25A1 1 0 0 1 14.25 5.5V12.5A1 1 0 0 1 13.25 13.5H2.75"
           "A1 1 0 0 1 1.75 12.5Z")
    arrow(d, 8, 11.5, 8, 7, head=2.2)

    # Module editors.
    d = add(new("icon_expand.1a.svg", 16, 16, "Expand"))
    d.polyline([(9.5, 2), (14, 2), (14, 6.5)])
    d.line(14, 2, 9.5, 6.5)
    d.polyline([(6.5, 14), (2, 14), (2, 9.5)])
    d.line(2, 14, 6.5, 9.5)
    d = add(new("icon_shrink.1a.svg", 16, 16, "Shrink"))
    d.polyline([(9.5, 2.5), (9.5, 6.5), (13.5, 6.5)])
    d.line(9.5, 6.5, 14, 2)
    d.polyline([(6.5, 13.5), (6.5, 9.5), (2.5, 9.5)])
    d.line(6.5, 9.5, 2, 14)
    d = add(new("icon_magnify_glass.1a.svg", 16, 16, "Zoom"))
    d.circle(6.75, 6.75, 4.75)
    d.line(10.2, 10.2, 14, 14, width=2)
    d.path(arc(6.75, 6.75, 2.6, 280, 350), width=1.1, opacity=DIM)
    d = add(new("button_clear_tails.1a.svg", 20, 16, "Clear tails"))
    for i, height in enumerate((10, 7, 4.8, 3.2, 2.2)):
        d.line(2.5 + i * 2.6, 13.5, 2.5 + i * 2.6, 13.5 - height, opacity=1 if i == 0 else 0.9 - i * 0.13)
    cross(d, 16, 5, 2.6)
    filter_icons(add)
    d = add(new("icon_lfo_beat_before.1a.svg", 12, 12, "Step back"))
    d.line(2.25, 2.5, 2.25, 9.5)
    triangle(d, 6.8, 6, 3.6, "left")
    d = add(new("icon_lfo_beat_next.1a.svg", 12, 12, "Step forward"))
    d.line(9.75, 2.5, 9.75, 9.5)
    triangle(d, 5.2, 6, 3.6, "right")
    d = add(new("icon_lfo_link.1a.svg", 16, 16, "Link"))
    d.raw('<g transform="rotate(-45 8 8)">')
    d.rect(0.9, 5.6, 7.6, 4.8, r=2.4)
    d.rect(7.5, 5.6, 7.6, 4.8, r=2.4)
    d.raw("</g>")
    for name, direction in (("down", "down"), ("up", "up")):
        d = add(new("icon_lfo_settings_drop_arrow_%s.1a.svg" % name, 10, 10, "Settings " + name))
        chevron(d, 5, 5, 3.25, direction)
        d = add(new("icon_crossover_drop_arrow_%s.1a.svg" % name, 10, 10, "Crossover " + name))
        chevron(d, 5, 5, 3.25, direction)
    d = add(new("icon_lfo_trigger_settings.1a.svg", 16, 16, "Trigger settings"))
    d.polyline([(1.5, 12.5), (5.5, 12.5), (5.5, 4), (10.5, 4), (10.5, 12.5), (14.5, 12.5)], opacity=DIM)
    arrow(d, 5.5, 12.5, 5.5, 3.2, head=2.4)
    d.circle(5.5, 12.5, 1.4, filled=True)
    d = add(new("icon_lfo_oneshot.1a.svg", 16, 16, "One shot"))
    d.path("M1.5 11.5C3.5 11.5 4 3.5 6.5 3.5S9.5 11.5 11 11.5H13")
    d.line(14.25, 4, 14.25, 13)
    d = add(new("icon_lfo_audio_sidechain.1a.svg", 16, 16, "Audio sidechain"))
    arrow(d, 1.25, 8, 5.5, 8, head=2.2)
    for x, height in ((8, 5), (10, 10), (12, 7), (14, 3.5)):
        d.line(x, 8 - height / 2, x, 8 + height / 2)
    d = add(new("icon_sidechain_envelope.1a.svg", 16, 16, "Follow sidechain"))
    arrow(d, 1.25, 12.5, 4.75, 12.5, head=2)
    envelope_curve(d, 6, 12.5, 15, 3.5)
    d = add(new("icon_slider_handle.1a.svg", 14, 14, "Slider handle"))
    d.circle(7, 7, 6.25, opacity=0.3, filled=True)
    d.circle(7, 7, 5.75, width=1.5)
    d.circle(7, 7, 1.75, filled=True)
    d = add(new("icon_ball_7px.1a.svg", 7, 7, "Position"))
    d.circle(3.5, 3.5, 3.5, filled=True)
    d = add(new("icon_menu_value_prev.1a.svg", 8, 8, "Previous value"))
    triangle(d, 4, 4, 3, "left")
    d = add(new("icon_menu_value_next.1a.svg", 8, 8, "Next value"))
    triangle(d, 4, 4, 3, "right")
    d = add(new("dot.1a.svg", 6, 6, "Linked to a host parameter"))
    d.circle(3, 3, 2.5, filled=True)
    d = add(new("icon_auto.1a.svg", 8, 8, "Automated"))
    d.fill("M0 0H6A2 2 0 0 1 8 2V8Z")
    d = add(new("modulated.1a.svg", 12, 6, "Modulated"))
    d.path(sine_path(1, 11, 3, 1.9, 1.5), width=1.25)

    # Trigger panel, envelope follower, crossover.
    d = add(new("close_screen.1a.svg", 20, 20, "Close panel"))
    d.circle(10, 10, 9.25, opacity=0.22, filled=True)
    cross(d, 10, 10, 3.75)
    d = add(new("icon_envelope_solo.1a.svg", 16, 16, "Solo envelope"))
    headphones(d, 8, 8.2, 5.5)
    d = add(new("icon_bands_solo.1a.svg", 14, 14, "Solo band"))
    headphones(d, 7, 7.2, 4.75)
    # 14 high: the follower's expand switch is 14 pixels high at the panel's top edge; the drawing keeps clear of
    # both edges.
    d = add(new("icon_envelope_open.1a.svg", 16, 14, "Open envelope follower"))
    envelope_curve(d, 1.5, 6.5, 14.5, 1.75, opacity=DIM)
    chevron(d, 8, 10.5, 3, "down")
    d = add(new("icon_envelope_close.1a.svg", 16, 14, "Close envelope follower"))
    envelope_curve(d, 1.5, 6.5, 14.5, 1.75, opacity=DIM)
    chevron(d, 8, 10.5, 3, "up")
    d = add(new("icon_envelope_power.1a.svg", 12, 12, "Envelope follower on/off"))
    power(d, 6, 6.5, 4.2)
    d = add(new("icon_envelope_power_compressor.1a.svg", 14, 14, "Compressor envelope on/off"))
    power(d, 7, 7.5, 5)

    # Wave editor.
    d = add(new("icon_trash.1a.svg", 16, 16, "Clear"))
    d.line(2, 4, 14, 4)
    d.path("M6 4V2.5H10V4")
    d.path("M3.5 4L4.4 13.6A1 1 0 0 0 5.4 14.5H10.6A1 1 0 0 0 11.6 13.6L12.5 4")
    d.line(6.6, 7, 6.8, 11.5, opacity=DIM)
    d.line(9.4, 7, 9.2, 11.5, opacity=DIM)
    d = add(new("icon_random.1a.svg", 16, 16, "Randomise"))
    d.rect(1.75, 1.75, 12.5, 12.5, r=2.5)
    dots(d, [(5, 5), (11, 5), (8, 8), (5, 11), (11, 11)], r=1.2)
    d = add(new("icon_random_vertical.1a.svg", 16, 16, "Randomise values"))
    for x, y in ((2.5, 9), (6.2, 4.5), (9.8, 11.5), (13.5, 6.5)):
        d.line(x, 14.5, x, y, opacity=DIM)
        d.circle(x, y, 1.5, filled=True)
    d = add(new("icon_double_pattern.1a.svg", 16, 16, "Double the pattern"))
    d.path(sine_path(1.5, 14.5, 8, 4.5, 2))
    d = add(new("icon_triple_pattern.1a.svg", 16, 16, "Triple the pattern"))
    d.path(sine_path(1.5, 14.5, 8, 4.5, 3))
    d = add(new("icon_move_left.1a.svg", 16, 16, "Move left"))
    chevron(d, 5.25, 8, 4.5, "left")
    chevron(d, 10.75, 8, 4.5, "left")
    d = add(new("icon_move_left_slow.1a.svg", 16, 16, "Move left finely"))
    chevron(d, 8, 8, 4.5, "left")
    d = add(new("icon_move_right.1a.svg", 16, 16, "Move right"))
    chevron(d, 5.25, 8, 4.5, "right")
    chevron(d, 10.75, 8, 4.5, "right")
    d = add(new("icon_move_right_slow.1a.svg", 16, 16, "Move right finely"))
    chevron(d, 8, 8, 4.5, "right")
    for name, mirror in (("undo", False), ("redo", True)):
        d = add(new("icon_%s.1a.svg" % name, 16, 16, name.capitalize()))
        if mirror:
            d.raw('<g transform="matrix(-1 0 0 1 16 0)">')
        d.path("M3 6.5H10A4 4 0 0 1 10 14.5H6")
        d.polyline([(5.75, 3.5), (2.75, 6.5), (5.75, 9.5)])
        if mirror:
            d.raw("</g>")
    d = add(new("icon_more.1a.svg", 16, 16, "More"))
    dots(d, [(3, 8), (8, 8), (13, 8)], r=1.4)
    d = add(new("icon_points_line.1a.svg", 16, 16, "Straight segments"))
    d.polyline([(2, 13), (6, 4), (10, 10), (14, 3)])
    dots(d, [(2, 13), (6, 4), (10, 10), (14, 3)], r=1.6)
    d = add(new("icon_points_bow.1a.svg", 16, 16, "Curved segments"))
    d.path("M2 13Q2.6 5.2 6 4Q9.6 4.6 10 10Q10.8 3.8 14 3")
    dots(d, [(2, 13), (6, 4), (10, 10), (14, 3)], r=1.6)
    d = add(new("icon_points_ducking.1a.svg", 16, 16, "Ducking segments"))
    d.path("M2 3.5H4.5V13C8 13 10 3.5 14 3.5")
    dots(d, [(2, 3.5), (4.5, 13), (14, 3.5)], r=1.6)
    d = add(new("icon_points.1a.svg", 16, 16, "Point type"))
    d.line(2, 12, 14, 4, opacity=DIM)
    d.rect(1, 11, 2, 2, filled=True, opacity=DIM)
    d.rect(13, 3, 2, 2, filled=True, opacity=DIM)
    d.circle(8, 8, 2.6, filled=True)
    d = add(new("icon_snap.1a.svg", 16, 16, "Snap"))
    d.path("M3 2.5V8.5A5 5 0 0 0 13 8.5V2.5")
    d.path("M7 2.5V8.5A1 1 0 0 0 9 8.5V2.5", width=1.2, opacity=DIM)
    d.line(1.75, 5.5, 4.25, 5.5, width=1.2)
    d.line(11.75, 5.5, 14.25, 5.5, width=1.2)
    d = add(new("user_wave_save.1a.svg", 12, 12, "Save wave"))
    d.path("M1.5 2.5A1 1 0 0 1 2.5 1.5H8.5L10.5 3.5V9.5A1 1 0 0 1 9.5 10.5H2.5A1 1 0 0 1 1.5 9.5Z", width=1.25)
    d.path("M4 1.5V4H8V1.5", width=1.1)
    d.rect(3.5, 6.5, 5, 4, filled=True, opacity=DIM)
    d = add(new("user_wave_delete.1a.svg", 12, 12, "Delete wave"))
    d.circle(6, 6, 5.25, width=1.25)
    cross(d, 6, 6, 2, width=1.25)
    d = add(new("icon_midi.1a.svg", 16, 16, "MIDI"))
    d.circle(8, 8, 6.75)
    dots(d, [(8 + 4 * math.sin(math.radians(a)), 8 - 4 * math.cos(math.radians(a)) + 0.6)
             for a in (-90, -45, 0, 45, 90)], r=0.95)
    d.line(6.8, 14.5, 9.2, 14.5, width=1.5)

    # Preset library.
    d = add(new("preset_sync.1a.svg", 16, 16, "Sync presets"))
    circular_arrows(d, 8, 8, 5.75)
    d = add(new("icon_sync.1a.svg", 16, 16, "Sync library"))
    d.path("M6 12.5H4.5A2.5 2.5 0 0 1 4.3 7.55A4 4 0 0 1 12 6.5A3 3 0 0 1 11.5 12.5H10")
    arrow(d, 8, 14.5, 8, 8.5, head=2.2)
    d = add(new("icon_favorite.1a.svg", 16, 16, "Like"))
    d.fill(heart_path(8, 8.3, 6.6))
    d = add(new("icon_favorite_preset.1a.svg", 12, 12, "Liked preset"))
    d.fill(heart_path(6, 6.3, 5))
    d = add(new("preset_chooser_back.1a.svg", 12, 12, "Previous preset"))
    chevron(d, 6, 6, 4, "left")
    d = add(new("preset_chooser_next.1a.svg", 12, 12, "Next preset"))
    chevron(d, 6, 6, 4, "right")
    d = add(new("button_three_dots.1a.svg", 16, 16, "Preset menu"))
    dots(d, [(8, 3.5), (8, 8), (8, 12.5)], r=1.35)
    d = add(new("button_reset.1a.svg", 12, 12, "Reset"))
    d.circle(6, 6, 6, opacity=0.3, filled=True)
    cross(d, 6, 6, 2.1, width=1.4)
    d = add(new("lib_arrow.1a.svg", 10, 10, "Selected"))
    chevron(d, 5, 5, 3, "right")
    return out


def filter_icons(add):
    """The filter-type menu icons: one response curve each over a faint 0 dB line."""
    curves = {
        "lp": ("Low-pass", "M1.5 5H9C11.5 5 12.5 4 13.5 4.5S15.5 7 18.5 11"),
        "hp": ("High-pass", "M18.5 5H11C8.5 5 7.5 4 6.5 4.5S4.5 7 1.5 11"),
        "bp": ("Band-pass", "M1.5 11C5.5 11 7.5 2.5 10 2.5S14.5 11 18.5 11"),
        "notch": ("Notch", "M1.5 4H6.5C8.5 4 9 10.5 10 10.5S11.5 4 13.5 4H18.5"),
        "peak": ("Peak", "M1.5 8H6C8 8 8.5 2.5 10 2.5S12 8 14 8H18.5"),
    }
    for key in ("lp", "hp", "bp", "notch", "peak"):
        title, d_text = curves[key]
        d = add(new("menu_icon_%s.1a.svg" % key, 20, 12, title))
        base = 8 if key == "peak" else (4 if key == "notch" else 5)
        if key in ("peak", "notch"):
            d.line(1, base, 19, base, width=1, opacity=0.25)
        d.path(d_text)


def eight_colour_icons():
    """The "8a" drawings. Handles: index 0 the shade, 1 the body in the state's colour, 2 the grip mark; markers and
    filters: index 0 the ground, 1 the mark."""
    out = []
    shade, body, grip = eight_colour(0, 0, 0, 0), eight_colour(1, 0xd0, 0xd0, 0xd0), eight_colour(2, 0x20, 0x20, 0x20)

    def handle(name, w, h, title, pointer=False):
        d = new(name, w, h, title)
        cx = w / 2
        # A soft shade one pixel around and below the body.
        d.rect(0.5, 1, w - 1, h - 1, r=(w - 1) / 2 if not pointer else 2, colour=shade, opacity=0.45, filled=True)
        if pointer:
            d.fill("M1.5 3A1.5 1.5 0 0 1 3 1.5H%s L%s %s L%s %sH3A1.5 1.5 0 0 1 1.5 %sZ" % (
                num(w - 5), num(w - 1), num(h / 2 - 0.25), num(w - 5), num(h - 2.5), num(h - 4)), colour=body)
            d.line(4.5, h / 2 - 0.25, w - 7.5, h / 2 - 0.25, width=1, colour=grip, opacity=0.7)
        else:
            d.rect(1, 0.5, w - 2, h - 2, r=(w - 2) / 2, colour=body, filled=True)
            d.line(cx, 4.5, cx, h - 6, width=2, colour=grip, opacity=0.8, cap="butt")
        out.append(d)

    handle("slider_handle_7.8a.svg", 8, 16, "Band range handle")
    handle("slider_handle_8.8a.svg", 10, 18, "Band handle")
    handle("slider_handle_9.8a.svg", 12, 20, "Wide band handle")
    handle("slider_handle_7_trigger.8a.svg", 18, 12, "Threshold handle", pointer=True)

    d = new("icon_control_active_marker.8a.svg", 8, 8, "Active")
    d.circle(4, 4, 4, colour=eight_colour(0, 0x10, 0x10, 0x12), filled=True)
    d.circle(4, 4, 2.4, colour=eight_colour(1, 0xec, 0x78, 0x11), filled=True)
    out.append(d)

    d = new("icon_favorite_preset_search.8a.svg", 16, 16, "Liked presets only")
    d.fill(heart_path(8, 8.3, 6.6), colour=eight_colour(0, 0xff, 0x40, 0x40))
    d.path("M4 6.2C4 5 4.8 4.1 6 4.1", width=1.3, colour=eight_colour(1, 0xff, 0xff, 0xff))
    out.append(d)

    d = new("icon_selection.8a.svg", 16, 16, "Select")
    d.rect(2.5, 2.5, 11, 11, colour=eight_colour(1, 0xff, 0xff, 0xff), opacity=0.3, filled=True)
    d.rect(1.75, 1.75, 12.5, 12.5, r=0.5, width=1.5, colour=eight_colour(0, 0xff, 0xff, 0xff), dash=(2.5, 2))
    out.append(d)
    return out
