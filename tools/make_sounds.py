#!/usr/bin/env python3
"""Writes the program's interface sounds into Resources/ as 16-bit mono AIFF files.

pullrefresh.aif: the feed's pull-to-refresh, a short rising two-note chirp with a soft attack and decay.
Run from the repository root: python3 tools/make_sounds.py
"""
import math
import struct
import sys

RATE = 22050


def extended(value):
    """An IEEE 754 80-bit extended float, as AIFF stores its sample rate."""
    exponent = 16383 + int(math.floor(math.log2(value)))
    mantissa = int(value * (1 << 63) / (1 << (exponent - 16383)))
    return struct.pack(">HQ", exponent, mantissa)


def chirp():
    samples = []
    notes = [(880.0, 0.06), (1320.0, 0.09)]
    for frequency, seconds in notes:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            attack = min(1.0, i / (RATE * 0.005))
            decay = math.exp(-5.0 * i / count)
            samples.append(0.45 * attack * decay * math.sin(2 * math.pi * frequency * t))
    return samples


def aiff(samples):
    frames = b"".join(struct.pack(">h", max(-32768, min(32767, int(s * 32767)))) for s in samples)
    comm = struct.pack(">hIh", 1, len(samples), 16) + extended(RATE)
    ssnd = struct.pack(">II", 0, 0) + frames
    chunks = b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", 4 + len(chunks)) + b"AIFF" + chunks


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Resources"
    with open(folder + "/pullrefresh.aif", "wb") as out:
        out.write(aiff(chirp()))


if __name__ == "__main__":
    main()
