"""A small SVG writer for the editor's art: shapes with fixed number formatting, so the output is reproducible."""

WHITE = "#ffffff"


def num(value):
    """A coordinate with at most three decimals and no trailing zeros."""
    text = "%.3f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def pts(*points):
    return " ".join("%s,%s" % (num(x), num(y)) for x, y in points)


def eight_colour(index, red=0xf0, green=0xf0, blue=0xf0):
    """A colour near (red, green, blue) whose low bits mark the palette index of an eight-colour drawing:
    bit 0 of blue, bit 1 of green and bit 2 of red."""
    red = (red & ~4) | (4 if index & 4 else 0)
    green = (green & ~2) | (2 if index & 2 else 0)
    blue = (blue & ~1) | (1 if index & 1 else 0)
    return "#%02x%02x%02x" % (red, green, blue)


class Drawing:
    """One SVG document: a size (the drawing's bounds), a title and its shapes in painting order."""

    def __init__(self, width, height, title, opaque=False, view=None, frame=None):
        """width and height are the drawing's size in pixels; view, the (width, height) of the user space that the
        shapes are drawn in, when it differs from the size (a family drawn once and shown at several sizes); frame,
        (x, y, width, height) of the area of the drawing that the view fills, when it is not the whole drawing (art
        that sits at a fixed place of the element it fills)."""
        self.width, self.height, self.title, self.opaque = width, height, title, opaque
        self.view = view or (width, height)
        self.frame = frame
        self.defs = []
        self.items = []
        self.gradients = 0

    # -- painting --------------------------------------------------------------------------------------------------

    @staticmethod
    def _paint(fill, stroke, width, opacity, cap, join, dash, rule):
        attributes = []
        if fill is None:
            attributes.append('fill="none"')
        else:
            attributes.append('fill="%s"' % fill)
            if opacity != 1 and stroke is None:
                attributes.append('fill-opacity="%s"' % num(opacity))
            if rule:
                attributes.append('fill-rule="%s"' % rule)
        if stroke is not None:
            attributes.append('stroke="%s" stroke-width="%s"' % (stroke, num(width)))
            if opacity != 1:
                attributes.append('stroke-opacity="%s"' % num(opacity))
            attributes.append('stroke-linecap="%s" stroke-linejoin="%s"' % (cap, join))
            if dash:
                attributes.append('stroke-dasharray="%s"' % " ".join(num(d) for d in dash))
        return " ".join(attributes)

    def path(self, d, width=1.5, colour=WHITE, opacity=1, cap="round", join="round", dash=None):
        """A stroked outline."""
        self.items.append('<path d="%s" %s/>' % (d, self._paint(None, colour, width, opacity, cap, join, dash, None)))

    def fill(self, d, colour=WHITE, opacity=1, rule=None):
        """A filled outline."""
        self.items.append('<path d="%s" %s/>' % (d, self._paint(colour, None, 0, opacity, "", "", None, rule)))

    def line(self, x1, y1, x2, y2, width=1.5, colour=WHITE, opacity=1, cap="round", dash=None):
        self.path("M%s %sL%s %s" % (num(x1), num(y1), num(x2), num(y2)), width, colour, opacity, cap, "round", dash)

    def polyline(self, points, width=1.5, colour=WHITE, opacity=1, cap="round", join="round", closed=False):
        d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points) + ("Z" if closed else "")
        self.path(d, width, colour, opacity, cap, join)

    def polygon(self, points, colour=WHITE, opacity=1):
        self.fill("M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points) + "Z", colour, opacity)

    def circle(self, cx, cy, r, width=1.5, colour=WHITE, opacity=1, filled=False, dash=None):
        if filled:
            self.items.append('<circle cx="%s" cy="%s" r="%s" %s/>' % (
                num(cx), num(cy), num(r), self._paint(colour, None, 0, opacity, "", "", None, None)))
        else:
            self.items.append('<circle cx="%s" cy="%s" r="%s" %s/>' % (
                num(cx), num(cy), num(r), self._paint(None, colour, width, opacity, "round", "round", dash, None)))

    def rect(self, x, y, w, h, r=0, width=1.5, colour=WHITE, opacity=1, filled=False, dash=None):
        corner = ' rx="%s" ry="%s"' % (num(r), num(r)) if r else ""
        paint = (self._paint(colour, None, 0, opacity, "", "", None, None) if filled
                 else self._paint(None, colour, width, opacity, "round", "round", dash, None))
        self.items.append('<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (
            num(x), num(y), num(w), num(h), corner, paint))

    def gradient_rect(self, x, y, w, h, stops, vertical=True, r=0, radial=None):
        """A rectangle filled with a linear gradient (top to bottom, or left to right) or, given radial=(cx, cy,
        radius) in user units, a radial one. Stops are (offset 0..1, colour, opacity)."""
        name = "g%d" % self.gradients
        self.gradients += 1
        stop_text = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
            num(offset), colour, ' stop-opacity="%s"' % num(opacity) if opacity != 1 else "")
            for offset, colour, opacity in stops)
        if radial is None:
            x2, y2 = (x, y + h) if vertical else (x + w, y)
            self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s'
                             '</linearGradient>' % (name, num(x), num(y), num(x2), num(y2), stop_text))
        else:
            cx, cy, radius = radial
            self.defs.append('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">%s'
                             '</radialGradient>' % (name, num(cx), num(cy), num(radius), stop_text))
        corner = ' rx="%s" ry="%s"' % (num(r), num(r)) if r else ""
        self.items.append('<rect x="%s" y="%s" width="%s" height="%s"%s fill="url(#%s)"/>' % (
            num(x), num(y), num(w), num(h), corner, name))

    def raw(self, text):
        self.items.append(text)

    # -- output ----------------------------------------------------------------------------------------------------

    def text(self):
        opaque = ' bxMarkAsOpaque="yes"' if self.opaque else ""
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s"%s>'
                % (num(self.width), num(self.height), num(self.width), num(self.height), opaque))
        body = ["<title>%s</title>" % self.title]
        if self.defs:
            body.append("<defs>" + "".join(self.defs) + "</defs>")
        items = self.items
        x, y, w, h = self.frame or (0, 0, self.width, self.height)
        if self.view != (w, h) or (x, y) != (0, 0):
            # The view box stays the drawing's size (its bounds, as the editor reads them); the shapes are scaled
            # (and moved into their frame).
            move = "translate(%s %s) " % (num(x), num(y)) if (x, y) != (0, 0) else ""
            items = ['<g transform="%sscale(%s %s)">' % (move, num(w / self.view[0]), num(h / self.view[1]))]
            items += self.items + ["</g>"]
        return head + "\n" + "\n".join(body + items) + "\n</svg>\n"
