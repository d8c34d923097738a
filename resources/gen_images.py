#!/usr/bin/env python3
"""Draws the program's bitmaps and its icon from the pixel maps in images/.

Each map file holds named images, one character a pixel; palette.txt gives
the colour of each character, "." being the transparent colour magenta
(255, 0, 255). The strips are composed here:

  printers_small.bmp  eight 18x18 cells: the printer with the overlays of the
  printers_large.bmp  eight 32x32 cells  cell index's bits (1 default, 2 connection, 4 alias)
  remove_states.bmp   three 16x16 cells: pending, done, current
  prunex.ico          32x32 and 16x16: the printer with the removal badge

Bitmaps are 24-bit with magenta where nothing is drawn, which the image lists
mask out; the icon is 32-bit with alpha and an AND mask.
"""

import argparse
import os
import struct
import sys

MAGENTA = (255, 0, 255)


class MapError(Exception):
    pass


def read_palette(path):
    palette = {".": None}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            char, colour = line.split()
            if len(char) != 1 or len(colour) != 6:
                raise MapError(f"{path}:{number}: expected a character and RRGGBB")
            palette[char] = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return palette


def read_maps(path, palette):
    """Images of a map file: 'image NAME WxH' followed by H rows of W characters."""
    images = {}
    with open(path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f]
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if len(words) != 3 or words[0] != "image":
            raise MapError(f"{path}:{i}: expected 'image NAME WxH'")
        width, height = (int(v) for v in words[2].split("x"))
        rows = []
        for _ in range(height):
            if i >= len(lines):
                raise MapError(f"{path}: image {words[1]} ends early")
            row = lines[i].strip()
            i += 1
            if len(row) != width:
                raise MapError(f"{path}:{i}: row of {len(row)} pixels, expected {width}")
            for c in row:
                if c not in palette:
                    raise MapError(f"{path}:{i}: '{c}' is not in the palette")
            rows.append([palette[c] for c in row])
        images[words[1]] = rows
    return images


def blank(width, height):
    return [[None] * width for _ in range(height)]


def paint(target, layer, dx=0, dy=0):
    """Draws the layer's opaque pixels over the target."""
    for y, row in enumerate(layer):
        for x, pixel in enumerate(row):
            if pixel is not None and 0 <= y + dy < len(target) and 0 <= x + dx < len(target[0]):
                target[y + dy][x + dx] = pixel


def crop(image, x, y, width, height):
    return [row[x:x + width] for row in image[y:y + height]]


def printer_cell(maps, size, bits):
    cell = blank(size, size)
    if bits & 2:
        paint(cell, maps["connection"])
    paint(cell, maps["printer"])
    if bits & 1:
        paint(cell, maps["default"])
    if bits & 4:
        paint(cell, maps["alias"])
    return cell


def strip(cells):
    height = len(cells[0])
    return [sum((cell[y] for cell in cells), []) for y in range(height)]


def bmp24(image):
    height, width = len(image), len(image[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(image):
        line = bytearray()
        for pixel in row:
            r, g, b = pixel if pixel is not None else MAGENTA
            line += bytes((b, g, r))
        pixels += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def icon_image(image):
    """One icon image: 32-bit colour with alpha, then the AND mask (1 = transparent)."""
    height, width = len(image), len(image[0])
    colour = bytearray()
    for row in reversed(image):
        for pixel in row:
            colour += bytes((0, 0, 0, 0)) if pixel is None else bytes((pixel[2], pixel[1], pixel[0], 255))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(image):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + colour + mask


def ico(images):
    data = [icon_image(image) for image in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for image, blob in zip(images, data):
        size = len(image)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(data)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--maps", required=True, help="the folder of the pixel maps")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        palette = read_palette(os.path.join(args.maps, "palette.txt"))
        small = read_maps(os.path.join(args.maps, "printer18.txt"), palette)
        large = read_maps(os.path.join(args.maps, "printer32.txt"), palette)
        states = read_maps(os.path.join(args.maps, "states16.txt"), palette)
        badges = read_maps(os.path.join(args.maps, "icon.txt"), palette)
    except (MapError, OSError, ValueError) as e:
        print(f"gen_images: {e}", file=sys.stderr)
        return 1

    outputs = {
        "printers_small.bmp": bmp24(strip([printer_cell(small, 18, bits) for bits in range(8)])),
        "printers_large.bmp": bmp24(strip([printer_cell(large, 32, bits) for bits in range(8)])),
        "remove_states.bmp": bmp24(strip([states["pending"], states["done"], states["current"]])),
    }
    icon32 = blank(32, 32)
    paint(icon32, large["printer"])
    paint(icon32, badges["remove32"])
    # The small printer is drawn with a one-pixel margin at the left that the
    # 16-pixel icon does without.
    icon16 = crop(printer_cell(small, 18, 0), 1, 0, 16, 16)
    paint(icon16, badges["remove16"])
    outputs["prunex.ico"] = ico([icon32, icon16])

    os.makedirs(args.out, exist_ok=True)
    for name, data in outputs.items():
        write_if_changed(os.path.join(args.out, name), data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
