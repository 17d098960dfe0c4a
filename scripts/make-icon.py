#!/usr/bin/env python3
"""Draws the tool's icon (a report page under a magnifier) and writes app/res/KelvoInfoCollectTool.ico.

Standard library only. Shapes are described in a unit square and filled by supersampling, which
gives the anti-aliased edges; each size snaps its strokes to whole pixels so 16 px stays crisp.
The 256 px image is stored as PNG inside the ICO, the small ones as 32-bit DIBs with alpha.

    python3 scripts/make-icon.py [--preview FOLDER]   # --preview also writes icon-<size>.png
"""
import argparse
import math
import os
import struct
import zlib

SIZES = (16, 32, 48, 256)

NAVY = (13, 51, 120, 255)
PAGE = (255, 255, 255, 255)
FOLD = (200, 214, 235, 255)
TEXT = (66, 120, 200, 255)
RING = (240, 120, 0, 255)
LENS = (190, 225, 255, 150)
HANDLE = (175, 70, 0, 255)


# --- shapes: each is (bounding box in pixels, inside test in pixels, colour) ---------------------

def rect(x0, y0, x1, y1, colour):
    return ((x0, y0, x1, y1), lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)


def polygon(points, colour):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        # Even-odd crossing test.
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return ((min(xs), min(ys), max(xs), max(ys)), inside, colour)


def ring(cx, cy, inner, outer, colour):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return inner * inner <= d < outer * outer

    return ((cx - outer, cy - outer, cx + outer, cy + outer), inside, colour)


def disc(cx, cy, r, colour):
    return ring(cx, cy, 0.0, r, colour)


def thick_line(x0, y0, x1, y1, width, colour):
    # A stroke with round ends: points within width/2 of the segment.
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    half = width / 2.0

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py < half * half

    box = (min(x0, x1) - half, min(y0, y1) - half, max(x0, x1) + half, max(y0, y1) + half)
    return (box, inside, colour)


def design(size):
    """The icon for one size, in pixel coordinates (origin top left)."""
    s = float(size)

    def px(unit):
        return round(unit * s)

    border = max(1, px(0.045))
    # Page with a folded top-right corner.
    left, top, right, bottom = px(0.10), px(0.04), px(0.72), px(0.94)
    fold = max(3, px(0.20))
    if size == 16:
        left, top, right, bottom, fold = 1, 0, 11, 14, 3
    outline = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    inner = [(left + border, top + border), (right - fold - border * 0.4, top + border),
             (right - border, top + fold + border * 0.4), (right - border, bottom - border),
             (left + border, bottom - border)]
    shapes = [polygon(outline, NAVY), polygon(inner, PAGE),
              polygon([(right - fold, top), (right - fold, top + fold), (right, top + fold)], NAVY)]
    if size > 16:  # the fold's light face is lost in a blur below that
        shapes.append(polygon([(right - fold + border, top + border * 2.4),
                               (right - fold + border, top + fold - border),
                               (right - border * 2.4, top + fold - border)], FOLD))

    # Lines of text: fewer and thicker as the icon gets smaller.
    line_height = max(1, px(0.045))
    gap = max(2, px(0.11))
    first = top + fold + max(1, px(0.06))
    text_left = left + border + max(1, px(0.07))
    count = 2 if size <= 16 else 4 if size <= 48 else 5
    for i in range(count):
        y = first + i * gap
        end = right - border - max(1, px(0.07))
        if i == 0:
            end = right - fold - max(1, px(0.05))
            y = top + border + max(2, px(0.08))
        shapes.append(rect(text_left, y, end, y + line_height, TEXT))

    # Magnifier over the lower right of the page.
    cx, cy = s * 0.60, s * 0.60
    outer = s * 0.25
    thickness = max(2.0, s * 0.075)
    handle_width = max(2.5, s * 0.13)
    if size == 16:
        # Whole-pixel radii around a pixel corner keep the ring's straight parts sharp.
        cx, cy, outer, thickness, handle_width = 9.0, 9.0, 5.0, 2.0, 2.8
    tip = s * 0.93 if size > 16 else 15.0
    along = (outer - thickness * 0.5) / math.sqrt(2.0)
    shapes.append(thick_line(cx + along, cy + along, tip, tip, handle_width, HANDLE))
    # At 16 px the page edge seen through the lens reads as a stray stripe: the lens hides it there.
    shapes.append(disc(cx, cy, outer - thickness, LENS if size > 16 else LENS[:3] + (255,)))
    shapes.append(ring(cx, cy, outer - thickness, outer, RING))
    return shapes


# --- rendering -------------------------------------------------------------------------------------

def over(dst, src):
    """Source-over compositing of straight-alpha colours in 0..1."""
    sa = src[3]
    da = dst[3] * (1.0 - sa)
    a = sa + da
    if a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * sa + dst[i] * da) / a for i in range(3)) + (a,)


def render(size, samples):
    shapes = [(box, inside, tuple(c / 255.0 for c in colour)) for box, inside, colour in design(size)]
    offsets = [(i + 0.5) / samples for i in range(samples)]
    pixels = []
    for y in range(size):
        for x in range(size):
            relevant = [(inside, colour) for (x0, y0, x1, y1), inside, colour in shapes
                        if x0 <= x + 1 and x1 >= x and y0 <= y + 1 and y1 >= y]
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sum
            for oy in offsets:
                for ox in offsets:
                    colour = (0.0, 0.0, 0.0, 0.0)
                    for inside, shape_colour in relevant:
                        if inside(x + ox, y + oy):
                            colour = over(colour, shape_colour)
                    acc[0] += colour[0] * colour[3]
                    acc[1] += colour[1] * colour[3]
                    acc[2] += colour[2] * colour[3]
                    acc[3] += colour[3]
            n = samples * samples
            alpha = acc[3] / n
            if alpha <= 0.0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(tuple(round(acc[i] / acc[3] * 255) for i in range(3)) + (round(alpha * 255),))
    return pixels


# --- file formats ----------------------------------------------------------------------------------

def png_bytes(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter type None
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def dib_bytes(size, pixels):
    # BITMAPINFOHEADER with the height doubled (colour rows then the AND mask), rows bottom-up.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for y in reversed(range(size)):
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(mask_stride)
        for x in range(size):
            if pixels[y * size + x][3] == 0:  # transparent for programs that ignore alpha
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, blob in images:
        dimension = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(blob), offset)
        data += blob
        offset += len(blob)
    return directory + entries + data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", help="also write icon-<size>.png into this folder")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__), "..", "app", "res",
                                                         "KelvoInfoCollectTool.ico"))
    args = parser.parse_args()

    images = []
    for size in SIZES:
        pixels = render(size, 4 if size >= 256 else 8)
        png = png_bytes(size, pixels)
        images.append((size, png if size >= 256 else dib_bytes(size, pixels)))
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            with open(os.path.join(args.preview, "icon-%d.png" % size), "wb") as out:
                out.write(png)

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "wb") as out:
        out.write(ico_bytes(images))


if __name__ == "__main__":
    main()
