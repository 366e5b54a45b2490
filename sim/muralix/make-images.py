#!/usr/bin/env python3
"""Writes small PNG images (colour gradients with a stripe) for the Muralix demo, tests and bench.

    make-images.py FOLDER NAME [NAME...]    one image per name, in FOLDER (created when missing)

Each name's image has its own colours, derived from the name, so thumbnails can be told apart.
"""
import hashlib
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 96, 72


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(name: str) -> bytes:
    seed = hashlib.sha256(name.encode()).digest()
    a, b = seed[0:3], seed[3:6]
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            t = x / (WIDTH - 1)
            stripe = 40 if (x + y) // 8 % 4 == 0 else 0
            rows.extend(min(255, int(a[i] * (1 - t) + b[i] * t) + stripe) for i in range(3))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[2:]:
        (folder / name).write_bytes(png(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
