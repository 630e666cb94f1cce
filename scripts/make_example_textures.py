#!/usr/bin/env python3
"""Writes examples/flame_sheet.png (a 4 x 2 flame flipbook) and examples/glow.png (a soft white
disc) with nothing but the standard library, so the example textures can be made again."""
import math
import struct
import zlib
from pathlib import Path

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"


def write_png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


FRAME = 32


def flame(x, y):
    """A teardrop that sways and flickers from frame to frame, hot at its core."""
    frame = (y // FRAME) * 4 + x // FRAME
    u = (x % FRAME + 0.5) / FRAME * 2 - 1
    v = 1 - (y % FRAME + 0.5) / FRAME
    sway = 0.12 * math.sin(frame * 0.8 + v * 5)
    width = 0.75 * (1 - v) ** 0.6 * (0.85 + 0.15 * math.sin(frame * 1.7)) + 0.02
    d = abs(u - sway * v) / width
    body = max(0.0, 1 - d) * max(0.0, min(1.0, (1 - v) * 3)) * max(0.0, 1 - v ** 1.5)
    alpha = max(0.0, min(1.0, body * 1.6))
    heat = max(0.0, min(1.0, body * 1.8))
    return bytes((255, min(255, int(90 + 165 * heat)), min(255, int(30 + 120 * heat * heat)),
                  int(255 * alpha)))


GLOW = 64


def glow(x, y):
    u = (x + 0.5) / GLOW * 2 - 1
    v = (y + 0.5) / GLOW * 2 - 1
    alpha = max(0.0, 1 - math.sqrt(u * u + v * v)) ** 2
    return bytes((255, 255, 255, int(255 * alpha)))


if __name__ == "__main__":
    write_png(EXAMPLES / "flame_sheet.png", FRAME * 4, FRAME * 2, flame)
    write_png(EXAMPLES / "glow.png", GLOW, GLOW, glow)
