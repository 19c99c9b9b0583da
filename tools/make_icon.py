#!/usr/bin/env python3
"""Writes the program icon: a 32x32 ICO of a white aircraft on a blue disc."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    dx, dy = x - cx, y - cy
    inside = dx * dx + dy * dy <= 15.5 * 15.5
    if not inside:
        return (0, 0, 0, 0)
    # fuselage, wings and tail of a top-down aircraft, nose up
    fuselage = abs(dx) <= 1.5 and -12 <= dy <= 11
    wings = -2 <= dy <= 1 and abs(dx) <= 12 - (dy + 2) * 0.5
    tail = 8 <= dy <= 10 and abs(dx) <= 5
    if fuselage or wings or tail:
        return (255, 255, 255, 255)
    return (40, 90, 200, 255)


def main(path):
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up, as BMP rows are
        row = b""
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    and_mask = b"\x00" * (SIZE * 4)  # 32 bits per row, alpha decides
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1])
