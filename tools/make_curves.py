#!/usr/bin/env python3
"""Writes the photo filters' tone curves as curve files (.acv) into Resources/.

A curve file is big-endian 16-bit numbers: a version, the number of curves, then for each curve its point count
and its points as (output, input) pairs. The first curve is the composite one, then red, green and blue. The
curves are our own.
"""
import os
import struct
import sys

IDENTITY = [(0, 0), (255, 255)]

# name: (composite, red, green, blue), points as (input, output)
CURVES = {
    "1977": ([(0, 20), (128, 140), (255, 240)], [(0, 30), (128, 150), (255, 255)], IDENTITY, [(0, 10), (255, 220)]),
    "amaro": ([(0, 0), (64, 80), (192, 215), (255, 255)], IDENTITY, IDENTITY, [(0, 20), (255, 235)]),
    "Hudson": (IDENTITY, [(0, 0), (255, 230)], IDENTITY, [(0, 30), (128, 150), (255, 255)]),
    "mayfair": ([(0, 15), (128, 138), (255, 250)], [(0, 10), (255, 255)], [(0, 0), (128, 125), (255, 245)], IDENTITY),
    "Nashville": ([(0, 40), (128, 135), (255, 230)], [(0, 20), (255, 255)], IDENTITY, [(0, 60), (255, 200)]),
    "Valencia": ([(0, 25), (128, 140), (255, 245)], [(0, 10), (128, 145), (255, 255)], IDENTITY, [(0, 20), (255, 230)]),
    "Vignette": ([(0, 0), (64, 50), (192, 210), (255, 255)], IDENTITY, IDENTITY, IDENTITY),
}


def encode(curves):
    data = struct.pack(">HH", 4, len(curves))
    for points in curves:
        data += struct.pack(">H", len(points))
        for x, y in points:
            data += struct.pack(">HH", y, x)
    return data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Resources")
    for name, curves in CURVES.items():
        with open(os.path.join(out, name + ".acv"), "wb") as f:
            f.write(encode(curves))


if __name__ == "__main__":
    main()
