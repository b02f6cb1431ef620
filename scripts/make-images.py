#!/usr/bin/env python3
"""Draws the program's icons and writes them to resources/images/.

Only the standard library: shapes are rasterised with 4x4 supersampling and
written as PNG (zlib + struct); "soft32.ico" is an icon container holding a
16x16 and a 32x32 PNG image. Every drawing is laid out on a 16x16 grid and
scaled, so the 32-pixel images are the same pictures drawn finer.

    python3 scripts/make-images.py [output-folder]
"""

import os
import struct
import sys
import zlib

SUB = 4  # samples per pixel along each axis


# --- shapes: predicates over points of the 16x16 grid ----------------------


def polygon(*points):
    """Filled polygon, non-zero winding."""

    def inside(x, y):
        winding = 0
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if y0 <= y < y1 or y1 <= y < y0:
                cross = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                if cross > x:
                    winding += 1 if y1 > y0 else -1
        return winding != 0

    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def segment(x0, y0, x1, y1, width):
    """A line with round caps."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    half = width / 2.0

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half * half

    return inside


def polyline(points, width, closed=False):
    pairs = list(zip(points, points[1:]))
    if closed:
        pairs.append((points[-1], points[0]))
    return union(*[segment(a[0], a[1], b[0], b[1], width) for a, b in pairs])


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# --- canvas ----------------------------------------------------------------


class Canvas:
    def __init__(self, size, background=(0, 0, 0, 0)):
        self.size = size
        self.scale = size / 16.0
        self.pixels = [list(background) for _ in range(size * size)]

    def fill(self, shape, color):
        r, g, b = color[:3]
        a = color[3] if len(color) > 3 else 255
        step = 1.0 / SUB
        for py in range(self.size):
            for px in range(self.size):
                hits = 0
                for sy in range(SUB):
                    y = (py + (sy + 0.5) * step) / self.scale
                    for sx in range(SUB):
                        if shape((px + (sx + 0.5) * step) / self.scale, y):
                            hits += 1
                if hits:
                    self._blend(px, py, (r, g, b), a * hits / (SUB * SUB) / 255.0)

    def _blend(self, px, py, rgb, alpha):
        dst = self.pixels[py * self.size + px]
        da = dst[3] / 255.0
        out_a = alpha + da * (1.0 - alpha)
        for i in range(3):
            dst[i] = round((rgb[i] * alpha + dst[i] * da * (1.0 - alpha)) / out_a) if out_a else 0
        dst[3] = round(out_a * 255)

    def png(self, alpha=True):
        channels = 4 if alpha else 3
        rows = bytearray()
        for py in range(self.size):
            rows.append(0)  # filter: none
            for px in range(self.size):
                rows.extend(self.pixels[py * self.size + px][:channels])
        colour_type = 6 if alpha else 2
        header = struct.pack(">IIBBBBB", self.size, self.size, 8, colour_type, 0, 0, 0)
        return (
            b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b"")
        )


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ico(pngs):
    """An icon container whose images are stored as PNG data."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = b""
    for size, data in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in pngs)


# --- the pictures ----------------------------------------------------------

INK = (38, 50, 72)
WHITE = (255, 255, 255)
PAPER = (250, 250, 246)
GREY = (150, 156, 166)
BLUE = (33, 105, 200)
LIGHT_BLUE = (120, 175, 235)
GREEN = (46, 160, 67)
DARK_GREEN = (24, 105, 40)
RED = (205, 52, 45)
BROWN = (150, 95, 45)
BEIGE = (240, 222, 180)


def outline(canvas, points, color, width=1.0):
    canvas.fill(polyline(points, width, closed=True), color)


def soft(c):
    """The program: a page with a folded corner and a conversion arrow."""
    page = [(2.5, 0.8), (10, 0.8), (13.5, 4.3), (13.5, 15.2), (2.5, 15.2)]
    c.fill(polygon(*page), PAPER)
    for y in (4.5, 6.5):
        c.fill(segment(4.5, y, 8.5, y, 0.9), GREY)
    outline(c, page, INK, 1.0)
    c.fill(polygon((10, 0.8), (10, 4.3), (13.5, 4.3)), (210, 214, 222))
    c.fill(polyline([(10, 0.8), (10, 4.3), (13.5, 4.3)], 0.8), INK)
    arrow = [(6.6, 7), (9.4, 7), (9.4, 10), (12, 10), (8, 14.2), (4, 10), (6.6, 10)]
    c.fill(polygon(*arrow), BLUE)
    outline(c, arrow, (20, 60, 130), 0.6)


def about(c):
    """Information: a white "i" on a blue disc."""
    c.fill(circle(8, 8, 7.4), (20, 70, 150))
    c.fill(circle(8, 8, 6.6), BLUE)
    c.fill(circle(8, 4.4, 1.3), WHITE)
    c.fill(rect(6.9, 6.6, 9.1, 12.6), WHITE)
    c.fill(rect(5.9, 11.4, 10.1, 12.6), WHITE)
    c.fill(rect(5.9, 6.6, 9.1, 7.6), WHITE)


def exit_(c):
    """Leaving: a door and an arrow pointing out of it."""
    door = [(1.5, 1), (8.5, 1), (8.5, 15), (1.5, 15)]
    c.fill(polygon(*door), BROWN)
    outline(c, door, (90, 55, 20), 1.0)
    c.fill(circle(6.8, 8.5, 0.8), (250, 210, 90))
    arrow = [(7, 6.5), (11, 6.5), (11, 3.5), (15.2, 8), (11, 12.5), (11, 9.5), (7, 9.5)]
    c.fill(polygon(*arrow), RED)
    outline(c, arrow, (130, 25, 20), 0.6)


def go_down(c):
    """Down: a green arrow."""
    arrow = [(5.8, 1.2), (10.2, 1.2), (10.2, 7.5), (14.3, 7.5), (8, 14.8), (1.7, 7.5), (5.8, 7.5)]
    c.fill(polygon(*arrow), GREEN)
    outline(c, arrow, DARK_GREEN, 0.9)


def news(c):
    """A newspaper: headline, picture and columns of text."""
    sheet = [(1, 2), (15, 2), (15, 14), (1, 14)]
    c.fill(polygon(*sheet), PAPER)
    outline(c, sheet, INK, 1.0)
    c.fill(rect(3, 3.9, 13, 5.6), INK)
    c.fill(rect(3, 7.2, 7, 11.9), LIGHT_BLUE)
    for y in (7.7, 9.7, 11.7):
        c.fill(segment(8.6, y, 13, y, 0.9), GREY)


def apply_(c):
    """Apply: a green tick."""
    tick = [(2.3, 8.6), (6.3, 12.6), (13.8, 3.4)]
    c.fill(polyline(tick, 3.4), DARK_GREEN)
    c.fill(polyline(tick, 2.2), GREEN)


def show_app(c):
    """Show the window: a window with a title bar and an up arrow."""
    frame = [(1, 2), (15, 2), (15, 14), (1, 14)]
    c.fill(polygon(*frame), WHITE)
    c.fill(rect(1, 2, 15, 5), BLUE)
    outline(c, frame, INK, 1.0)
    c.fill(polygon((8, 6.5), (11.5, 10), (9.2, 10), (9.2, 12.5), (6.8, 12.5), (6.8, 10), (4.5, 10)), GREEN)


def home(c):
    """Home: a house with a red roof."""
    body = [(3, 7.5), (13, 7.5), (13, 15), (3, 15)]
    c.fill(polygon(*body), BEIGE)
    outline(c, body, INK, 1.0)
    c.fill(rect(7, 10, 9.6, 15), BROWN)
    roof = [(0.8, 8.6), (8, 1.2), (15.2, 8.6), (13.6, 8.6), (8, 3), (2.4, 8.6)]
    c.fill(polygon(*roof), RED)
    outline(c, roof, (130, 25, 20), 0.6)
    c.fill(rect(11, 2.5, 12.6, 5.5), (130, 25, 20))


def globe(c):
    """The web: a globe with meridians, on an opaque ground."""
    c.fill(circle(8, 8, 7.2), (25, 80, 160))
    c.fill(circle(8, 8, 6.4), (70, 140, 220))
    lines = union(
        minus(ellipse(8, 8, 3.4, 6.6), ellipse(8, 8, 2.6, 5.8)),
        segment(1.5, 8, 14.5, 8, 0.8),
        segment(2.6, 4.8, 13.4, 4.8, 0.7),
        segment(2.6, 11.2, 13.4, 11.2, 0.7),
        segment(8, 1.4, 8, 14.6, 0.8),
    )
    c.fill(minus(lines, minus(circle(8, 8, 8), circle(8, 8, 6.4))), (220, 235, 255))


def font(c):
    """Fonts: a capital A."""
    glyph = union(
        segment(3, 14, 8, 2, 2.4),
        segment(8, 2, 13, 14, 2.4),
        segment(5.2, 10, 10.8, 10, 1.7),
        segment(1.8, 14.2, 5, 14.2, 1.2),
        segment(11, 14.2, 14.2, 14.2, 1.2),
    )
    c.fill(glyph, INK)


def draw(picture, size, background=(0, 0, 0, 0)):
    canvas = Canvas(size, background)
    picture(canvas)
    return canvas


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "images")
    os.makedirs(out, exist_ok=True)

    files = {
        "soft32.ico": ico([(16, draw(soft, 16).png()), (32, draw(soft, 32).png())]),
        "soft16.png": draw(soft, 16).png(),
        "soft32.png": draw(soft, 32).png(),
        "about16.png": draw(about, 16).png(),
        "exit16.png": draw(exit_, 16).png(),
        "goDown16.png": draw(go_down, 16).png(),
        "news16.png": draw(news, 16).png(),
        "apply16.png": draw(apply_, 16).png(),
        "showApp16.png": draw(show_app, 16).png(),
        "home16.png": draw(home, 16).png(),
        # Opaque: drawn on the light grey of a push button.
        "ie16.png": draw(globe, 16, (240, 240, 240, 255)).png(alpha=False),
        "fontXGeneric16.png": draw(font, 16).png(),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
