#!/usr/bin/env python3
"""Draws the program's icon and writes icons/32x32.png, icons/128x128.png and icons/icon.ico.

The 16 x 16 image is the default window icon exactly as the program carries it
(src/app/default_window_icon.inc). The larger images are drawn from the picture's geometry
at 256 pixels, scaled to each size, with supersampled coverage for anti-aliasing.

Every PNG is 8-bit RGBA (colour type 6), not interlaced, with one IDAT and no chunk besides
IHDR, IDAT and IEND. Every entry of the icon file is such a PNG.

Usage: tools/make_icons.py [source directory]   (default: the directory above this script)
"""

import math
import pathlib
import re
import struct
import sys
import zlib

# The picture at 256 x 256, in pixel-edge coordinates (pixel i covers [i, i + 1)).
BASE = 256
CORNER_RADIUS = 51.5
TRIANGLE_LEFT = 76.0          # vertical left side from y 64 to y 192
TRIANGLE_TOP, TRIANGLE_BOTTOM = 64.0, 192.0
TRIANGLE_TIP = (199.0, 128.0)
BAR_X = (51.0, 205.0)         # pixels 51 to 204
BAR_Y = (215.0, 231.0)        # rows 215 to 230

TEAL = (0x0D, 0x94, 0x88, 255)
WHITE = (255, 255, 255, 255)
BAR = (255, 255, 255, 200)

SUBSAMPLES = 16               # per axis and pixel


def square_span(y):
    """The rounded square's x interval on the horizontal line y, or None."""
    if y < 0 or y > BASE:
        return None
    r = CORNER_RADIUS
    dy = max(r - y, y - (BASE - r), 0.0)
    if dy > r:
        return None
    inset = r - math.sqrt(r * r - dy * dy)
    return (inset, BASE - inset)


def triangle_span(y):
    if y < TRIANGLE_TOP or y > TRIANGLE_BOTTOM:
        return None
    tip_x, tip_y = TRIANGLE_TIP
    half = (TRIANGLE_BOTTOM - TRIANGLE_TOP) / 2
    reach = (tip_x - TRIANGLE_LEFT) * (half - abs(y - tip_y)) / half
    return (TRIANGLE_LEFT, TRIANGLE_LEFT + reach)


def bar_span(y):
    if y < BAR_Y[0] or y >= BAR_Y[1]:
        return None
    return BAR_X


def count_samples(span, px, scale):
    """How many of pixel px's sample columns fall inside span (in 256-pixel coordinates)."""
    if span is None:
        return 0
    n = SUBSAMPLES
    # Sample a of pixel px sits at x = (px + (a + 0.5) / n) / scale.
    lo = math.ceil(span[0] * scale * n - px * n - 0.5)
    hi = math.ceil(span[1] * scale * n - px * n - 0.5) - 1
    lo, hi = max(lo, 0), min(hi, n - 1)
    return max(hi - lo + 1, 0)


def draw(size):
    """The picture at size x size pixels as straight-alpha RGBA bytes."""
    scale = size / BASE
    n = SUBSAMPLES
    out = bytearray()
    for py in range(size):
        sums = [[0.0, 0.0, 0.0, 0.0] for _ in range(size)]
        for b in range(n):
            y = (py + (b + 0.5) / n) / scale
            spans = (square_span(y), triangle_span(y), bar_span(y))
            for px in range(size):
                inside = count_samples(spans[0], px, scale)
                if not inside:
                    continue
                tri = count_samples(spans[1], px, scale)
                bar = count_samples(spans[2], px, scale)
                teal = inside - tri - bar
                acc = sums[px]
                for colour, weight in ((TEAL, teal), (WHITE, tri), (BAR, bar)):
                    if weight:
                        alpha = colour[3] * weight
                        acc[0] += colour[0] * alpha
                        acc[1] += colour[1] * alpha
                        acc[2] += colour[2] * alpha
                        acc[3] += alpha
        for acc in sums:
            alpha_sum = acc[3]
            if alpha_sum == 0:
                out += b"\0\0\0\0"
                continue
            out += bytes(min(255, int(acc[i] / alpha_sum + 0.5)) for i in range(3))
            out.append(min(255, int(alpha_sum / (n * n) + 0.5)))
    return bytes(out)


def png(width, height, rgba):
    assert len(rgba) == width * height * 4

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    stride = width * 4
    raw = b"".join(b"\0" + rgba[row * stride:(row + 1) * stride] for row in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An icon file whose entries are the given (size, png bytes) pairs, in order."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    directory = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return head + directory + b"".join(data for _, data in images)


def read_default_icon(path):
    text = "\n".join(line for line in path.read_text().splitlines()
                     if not line.lstrip().startswith("//"))
    pixels = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})\b", text))
    if len(pixels) != 16 * 16 * 4:
        raise SystemExit(f"{path}: expected 1024 bytes, found {len(pixels)}")
    return pixels


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    icons = root / "icons"
    icons.mkdir(exist_ok=True)
    small = png(16, 16, read_default_icon(root / "src/app/default_window_icon.inc"))
    drawn = {size: png(size, size, draw(size)) for size in (32, 48, 128, 256)}
    (icons / "32x32.png").write_bytes(drawn[32])
    (icons / "128x128.png").write_bytes(drawn[128])
    (icons / "icon.ico").write_bytes(
        ico([(16, small), (32, drawn[32]), (48, drawn[48]), (256, drawn[256])]))


if __name__ == "__main__":
    main()
