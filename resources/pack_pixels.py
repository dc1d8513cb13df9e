#!/usr/bin/env python3
"""Writes a PNG's pixels as the program draws them: premultiplied BGRA,
top-down, packed small enough to sit in the exe.
Usage: pack_pixels.py IN.png OUT.pix   (ImageMagick reads the PNG)

The file is its width and height (16-bit, little-endian) and then the pixels,
row after row, in the op codes of the QOI image format (https://qoiformat.org):
a run of the previous pixel, an index into the 64 pixels seen last, a small
or a larger difference to the previous pixel, or the pixel in full. Unlike
QOI it has no other header and no end marker: the size says where it ends.
The channels are the premultiplied ones, so the decoder only copies."""
import subprocess
import sys


def premultiplied(rgba):
    """(r, g, b, a) tuples with r, g and b premultiplied by alpha, rounded
    as the Windows imaging component rounds them."""
    out = []
    for i in range(0, len(rgba), 4):
        r, g, b, a = rgba[i:i + 4]
        out.append(tuple((c * a + 127) // 255 for c in (r, g, b)) + (a,))
    return out


def pack(pixels):
    index = [(0, 0, 0, 0)] * 64
    previous = (0, 0, 0, 255)
    run = 0
    out = bytearray()
    for i, px in enumerate(pixels):
        if px == previous:
            run += 1
            if run == 62 or i == len(pixels) - 1:
                out.append(0xC0 | (run - 1))
                run = 0
            continue
        if run:
            out.append(0xC0 | (run - 1))
            run = 0
        r, g, b, a = px
        slot = (r * 3 + g * 5 + b * 7 + a * 11) % 64
        if index[slot] == px:
            out.append(slot)
        else:
            index[slot] = px
            if a == previous[3]:
                dr = (r - previous[0] + 128) % 256 - 128
                dg = (g - previous[1] + 128) % 256 - 128
                db = (b - previous[2] + 128) % 256 - 128
                if -2 <= dr <= 1 and -2 <= dg <= 1 and -2 <= db <= 1:
                    out.append(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2))
                elif -32 <= dg <= 31 and -8 <= dr - dg <= 7 and -8 <= db - dg <= 7:
                    out += bytes([0x80 | (dg + 32), (dr - dg + 8) << 4 | (db - dg + 8)])
                else:
                    out += bytes([0xFE, r, g, b])
            else:
                out += bytes([0xFF, r, g, b, a])
        previous = px
    return bytes(out)


def main(source, target):
    width, height = map(int, subprocess.check_output(["identify", "-format", "%w %h", source]).split())
    rgba = subprocess.check_output(["convert", source, "-depth", "8", "RGBA:-"])
    if len(rgba) != width * height * 4 or not 0 < width < 65536 or not 0 < height < 65536:
        sys.exit(f"{source}: unexpected size")
    with open(target, "wb") as f:
        f.write(width.to_bytes(2, "little") + height.to_bytes(2, "little"))
        f.write(pack(premultiplied(rgba)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
