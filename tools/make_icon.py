#!/usr/bin/env python3
"""Draws Quiver's icon (assets/icons/quiver.png): a bow drawn with an arrow on
the string, on a rounded square of sky over a green hill. Pure Python (zlib
PNG), so it runs anywhere: tools/make_icon.py [OUT.png] [SIZE]."""
import math
import struct
import sys
import zlib


def png(path, size, pixels):
    raw = b"".join(b"\0" + bytes(row) for row in pixels)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw(size):
    s = size
    # Shapes in a 0..1 square, y down.
    bow_c, bow_r = (0.40, 0.50), 0.34          # the bow's arc: centre and radius
    bow_a0, bow_a1 = math.radians(-62), math.radians(62)
    top = (bow_c[0] + bow_r * math.cos(bow_a0), bow_c[1] + bow_r * math.sin(bow_a0))
    bottom = (bow_c[0] + bow_r * math.cos(bow_a1), bow_c[1] + bow_r * math.sin(bow_a1))
    nock = (0.30, 0.50)                          # the string pulled back
    tip = (0.90, 0.50)
    rows = []
    for y in range(s):
        row = []
        for x in range(s):
            # 4x4 samples a pixel, for smooth edges.
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    u = (x + (sx + 0.5) / 4) / s
                    v = (y + (sy + 0.5) / 4) / s
                    c = sample(u, v, bow_c, bow_r, bow_a0, bow_a1, top, bottom, nock, tip)
                    for i in range(4):
                        acc[i] += c[i] / 16
            a = acc[3]
            if a > 0:
                row += [int(acc[0] / a + 0.5), int(acc[1] / a + 0.5), int(acc[2] / a + 0.5), int(a * 255 + 0.5)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def sample(u, v, bow_c, bow_r, a0, a1, top, bottom, nock, tip):
    # The rounded square.
    r = 0.18
    qx, qy = max(abs(u - 0.5) - (0.5 - r), 0), max(abs(v - 0.5) - (0.5 - r), 0)
    if math.hypot(qx, qy) > r:
        return (0, 0, 0, 0)
    colour = (134, 203, 234) if v < 0.72 else (92, 170, 88)
    if 0.72 <= v < 0.75:
        colour = (110, 190, 100)
    # The string: nock to both tips.
    if min(seg_dist(u, v, *top, *nock), seg_dist(u, v, *bottom, *nock)) < 0.012:
        colour = (250, 250, 240)
    # The bow: a thick arc.
    d = math.hypot(u - bow_c[0], v - bow_c[1])
    ang = math.atan2(v - bow_c[1], u - bow_c[0])
    if a0 <= ang <= a1 and abs(d - bow_r) < 0.035:
        colour = (122, 72, 34)
    # The arrow: shaft, head and fletching.
    if seg_dist(u, v, nock[0] - 0.02, nock[1], tip[0] - 0.06, tip[1]) < 0.014:
        colour = (60, 44, 30)
    hx = tip[0] - u
    if 0 <= hx < 0.09 and abs(v - tip[1]) < hx * 0.55:
        colour = (200, 205, 215)
    fx = u - (nock[0] - 0.02)
    if 0 <= fx < 0.09 and 0.014 < abs(v - nock[1]) < 0.014 + (0.09 - fx) * 0.45:
        colour = (214, 58, 58)
    return (*colour, 1.0)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/icons/quiver.png"
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    png(out, size, draw(size))
