#!/usr/bin/env python3
"""Draws the single-colour provider marks of the application (our own simple shapes) as 64x64 PNGs.

The shapes are templates: only their alpha counts; the application colours them when it draws them.
Run: scripts/make-provider-logos.py VeltoConnect/app/bundle/Resources
"""
import math
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4  # per axis, for smooth edges


def png(path, inside):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (x + (sx + 0.5) / SAMPLES) / SIZE * 2 - 1
                    py = (y + (sy + 0.5) / SAMPLES) / SIZE * 2 - 1
                    hits += 1 if inside(px, py) else 0
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes([0, 0, 0, alpha])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def burst(x, y):
    # Eight rounded rays from the centre.
    r = math.hypot(x, y)
    if r < 0.2:
        return True
    if r > 0.92:
        return False
    a = math.atan2(y, x)
    nearest = round(a / (math.pi / 4)) * (math.pi / 4)
    return abs(r * math.sin(a - nearest)) < 0.11 * (1.1 - r * 0.6)


def ring(x, y):
    # A hexagon ring with a gap: two brackets facing each other.
    d = max(abs(x) * math.cos(math.pi / 6) + abs(y) * 0.5, abs(y))
    return 0.55 < d < 0.85 and not (abs(y) < 0.14 and x > 0)


def winged(x, y):
    # An H whose bar runs on as two wings.
    post = 0.3 < abs(x) < 0.48 and abs(y) < 0.75
    bar = abs(y + 0.05) < 0.12 and abs(x) < 0.9 and (abs(x) < 0.48 or y < -0.05 + 0.12 - (abs(x) - 0.48) * 0.6)
    return post or bar


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    png(f"{out}/provider-claude.png", burst)
    png(f"{out}/provider-codex.png", ring)
    png(f"{out}/provider-hermes.png", winged)
