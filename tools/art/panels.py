"""Drawings kept in their own colours (backgrounds, logos, markers, shadows) and the drawings that callers recolour
by hand (help and main menu button, menu tick and arrow, pack picture, module opt-out mark)."""

from svg import Drawing, num, eight_colour

ACCENT = "#ec7811"


def new(name, w, h, title, **keywords):
    d = Drawing(w, h, title, **keywords)
    d.name = name
    return d


def screen_background(d, w, h, top, bottom, glow):
    """A dark screen: a vertical gradient, a faint light from above and darker corners."""
    d.gradient_rect(0, 0, w, h, [(0, top, 1), (1, bottom, 1)])
    d.gradient_rect(0, 0, w, h, [(0, glow, 0.07), (1, glow, 0)], radial=(w * 0.5, -h * 0.15, h * 0.95))
    d.gradient_rect(0, 0, w, h, [(0, "#000000", 0), (0.7, "#000000", 0), (1, "#000000", 0.35)],
                    radial=(w * 0.5, h * 0.5, w * 0.62))
    d.rect(0, 0, w, 1, colour="#ffffff", opacity=0.05, filled=True)


def backgrounds():
    out = []
    d = new("background.svg", 1040, 635, "Main screen", opaque=True)
    screen_background(d, 1040, 635, "#1c1c21", "#121215", "#ffffff")
    out.append(d)
    d = new("background_preset_browser.svg", 1040, 635, "Preset library", opaque=True)
    screen_background(d, 1040, 635, "#1a1b20", "#101114", "#b8c8ff")
    out.append(d)
    d = new("background_small.svg", 560, 360, "Module picker", opaque=True)
    d.gradient_rect(0, 0, 560, 360, [(0, "#24242a", 1), (1, "#18181c", 1)])
    d.gradient_rect(0, 0, 560, 360, [(0, "#ffffff", 0.05), (1, "#ffffff", 0)], radial=(280, -40, 300))
    d.rect(0.5, 0.5, 559, 359, width=1, colour="#ffffff", opacity=0.08)
    d.rect(0, 0, 560, 1, colour="#ffffff", opacity=0.06, filled=True)
    out.append(d)
    return out


# -- logos ---------------------------------------------------------------------------------------------------------
# Geometric capitals drawn as strokes in a box 10 units high: (advance width, path text).
LETTERS = {
    "B": (6.2, "M0 0V10H3.8A2.6 2.6 0 0 0 3.8 4.8H0M0 4.8H3.3A2.4 2.4 0 0 0 3.3 0H0"),
    "E": (5.4, "M5.4 0H0V10H5.4M0 4.9H4.4"),
    "I": (0, "M0 0V10"),
    "K": (6.3, "M0 0V10M6.1 0L0.6 5.6M2.5 3.9L6.3 10"),
    "L": (5.2, "M0 0V10H5.2"),
    "N": (6.6, "M0 10V0L6.6 10V0"),
    "O": (8.6, "M4.3 0A4.3 5 0 0 1 4.3 10A4.3 5 0 0 1 4.3 0Z"),
    "R": (6.3, "M0 10V0H3.5A2.65 2.65 0 0 1 3.5 5.3H0M3.3 5.3L6.3 10"),
    "S": (5.9, "M5.7 1.5C5.1 0.5 4.1 0 3 0 1.4 0 0.3 1 0.3 2.5 0.3 6.2 5.9 3.9 5.9 7.5 5.9 9.1 4.7 10 3 10 1.7 10 "
               "0.6 9.4 0 8.4"),
    "T": (6.4, "M0 0H6.4M3.2 0V10"),
    "X": (6.4, "M0 0L6.4 10M6.4 0L0 10"),
}


def wordmark(d, text, x, y, cap, stroke, spacing):
    """Writes text in the logo capitals with its top left at (x, y), cap height cap; returns the end x."""
    scale = cap / 10
    for letter in text:
        advance, path = LETTERS[letter]
        d.raw('<path transform="matrix(%s 0 0 %s %s %s)" d="%s" fill="none" stroke="#ffffff" stroke-width="%s" '
              'stroke-linecap="round" stroke-linejoin="round"/>' % (
                  num(scale), num(scale), num(x), num(y), path, num(stroke / scale)))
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
    # The maker: a folded ribbon mark and a lighter name.
    d = new("logo_brellinox.1.svg", 112, 16, "Brellinox")
    d.fill("M1 3L8 0.5 15 3 8 5.5Z")
    d.fill("M1 6.2L8 8.7 15 6.2V9.6L8 12.1 1 9.6Z", opacity=1)
    d.fill("M1 12.8L8 15.3 15 12.8", opacity=1)
    wordmark(d, "BRELLINOX", 22, 3, 10, 1.5, 3.4)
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
    for name, w, h in (("lib_category_shadow.svg", 120, 60), ("lib_category_shadow_large.svg", 360, 180)):
        d = new(name, w, h, "Picture shade")
        d.gradient_rect(0, 0, w, h, [(0, "#000000", 0), (0.35, "#000000", 0), (1, "#000000", 0.72)])
        d.rect(0.5, 0.5, w - 1, h - 1, width=1, colour="#ffffff", opacity=0.07)
        out.append(d)
    return out
