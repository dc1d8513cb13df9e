#!/usr/bin/env python3
"""Draws every picture Halvorn ships with and writes it next to this script.

    python3 resources/draw_art.py

The artwork is generated rather than checked in by hand so that it can be
tweaked in one place and rebuilt byte for byte: only the standard library is
used, and nothing here depends on time, hashing order or the platform.

Shapes are described in "design units" and rendered onto a supersampled grid
(every output pixel is split into ss x ss samples), then box-filtered down;
that is all the anti-aliasing there is, and it is plenty for images this small.
"""

import math
import os
import struct
import zlib

OUT_DIR = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------
# Shapes. Each one answers "which x ranges are inside at height y?" so that the
# canvas can fill it one horizontal run at a time.
# ---------------------------------------------------------------------------

def merge_spans(spans):
    spans = sorted(spans)
    out = []
    for a, b in spans:
        if out and a <= out[-1][1]:
            if b > out[-1][1]:
                out[-1] = (out[-1][0], b)
        else:
            out.append((a, b))
    return out


def cut_spans(spans, holes):
    out = []
    for a, b in spans:
        pieces = [(a, b)]
        for h0, h1 in holes:
            nxt = []
            for p0, p1 in pieces:
                if h1 <= p0 or h0 >= p1:
                    nxt.append((p0, p1))
                    continue
                if h0 > p0:
                    nxt.append((p0, h0))
                if h1 < p1:
                    nxt.append((h1, p1))
            pieces = nxt
        out.extend(pieces)
    return out


class Polygon:
    def __init__(self, points):
        self.edges = []
        n = len(points)
        for k in range(n):
            (x1, y1), (x2, y2) = points[k], points[(k + 1) % n]
            if y1 != y2:
                self.edges.append((x1, y1, x2, y2))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def bbox(self):
        return self.box

    def spans(self, y):
        xs = []
        for x1, y1, x2, y2 in self.edges:
            if (y1 <= y < y2) or (y2 <= y < y1):
                xs.append(x1 + (y - y1) * (x2 - x1) / (y2 - y1))
        xs.sort()
        return [(xs[k], xs[k + 1]) for k in range(0, len(xs) - 1, 2)]


class Ellipse:
    def __init__(self, cx, cy, rx, ry=None):
        self.cx, self.cy, self.rx = cx, cy, rx
        self.ry = rx if ry is None else ry

    def bbox(self):
        return (self.cx - self.rx, self.cy - self.ry,
                self.cx + self.rx, self.cy + self.ry)

    def spans(self, y):
        d = (y - self.cy) / self.ry
        if d <= -1 or d >= 1:
            return []
        half = self.rx * math.sqrt(1 - d * d)
        return [(self.cx - half, self.cx + half)]


class RoundRect:
    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)

    def bbox(self):
        return (self.x0, self.y0, self.x1, self.y1)

    def spans(self, y):
        if y < self.y0 or y >= self.y1:
            return []
        r = self.r
        inset = 0.0
        if r > 0:
            d = max(self.y0 + r - y, y - (self.y1 - r), 0.0)
            if d > 0:
                inset = r - math.sqrt(max(r * r - d * d, 0.0))
        return [(self.x0 + inset, self.x1 - inset)]


def Rect(x0, y0, x1, y1):
    return RoundRect(x0, y0, x1, y1, 0.0)


class Union:
    def __init__(self, *shapes):
        self.shapes = shapes

    def bbox(self):
        boxes = [s.bbox() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))

    def spans(self, y):
        found = []
        for s in self.shapes:
            found.extend(s.spans(y))
        return merge_spans(found)


class Minus:
    def __init__(self, shape, hole):
        self.shape, self.hole = shape, hole

    def bbox(self):
        return self.shape.bbox()

    def spans(self, y):
        return cut_spans(merge_spans(self.shape.spans(y)),
                         merge_spans(self.hole.spans(y)))


def segment(p, q, width):
    """A straight stroke with square-cut ends."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return Polygon([(p[0] + nx, p[1] + ny), (q[0] + nx, q[1] + ny),
                    (q[0] - nx, q[1] - ny), (p[0] - nx, p[1] - ny)])


def stroke(points, width, round_ends=True):
    """A polyline with round joins, optionally round-capped."""
    parts = [segment(points[k], points[k + 1], width)
             for k in range(len(points) - 1)]
    joints = points if round_ends else points[1:-1]
    parts += [Ellipse(x, y, width / 2) for x, y in joints]
    return Union(*parts)


def bezier(p0, p1, p2, p3, steps=24):
    pts = []
    for k in range(steps + 1):
        t = k / steps
        u = 1 - t
        pts.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return pts


# ---------------------------------------------------------------------------
# Canvas: premultiplied float RGBA samples, "over" compositing.
# ---------------------------------------------------------------------------

CLEAR = (0.0, 0.0, 0.0, 0.0)


def premultiply(c):
    a = (c[3] if len(c) > 3 else 255) / 255.0
    return (c[0] / 255.0 * a, c[1] / 255.0 * a, c[2] / 255.0 * a, a)


def over(src, dst):
    k = 1.0 - src[3]
    return (src[0] + dst[0] * k, src[1] + dst[1] * k,
            src[2] + dst[2] * k, src[3] + dst[3] * k)


def mix(c1, c2, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(c1, c2))


def shade(c, f):
    """f < 1 darkens towards black, f > 1 lightens towards white."""
    if f <= 1:
        return tuple(round(v * f) for v in c[:3])
    return tuple(round(v + (255 - v) * (f - 1)) for v in c[:3])


class Canvas:
    def __init__(self, width, height, unit=1.0, ss=4):
        self.w, self.h, self.ss = width, height, ss
        self.scale = unit * ss          # samples per design unit
        self.W, self.H = width * ss, height * ss
        self.rows = [[CLEAR] * self.W for _ in range(self.H)]
        self.clip = None                # (x0, y0, x1, y1) in design units

    def fill(self, shape, paint):
        s = self.scale
        x0, y0, x1, y1 = shape.bbox()
        if self.clip:
            y0, y1 = max(y0, self.clip[1]), min(y1, self.clip[3])
        j0 = max(0, int(math.floor(y0 * s)))
        j1 = min(self.H, int(math.ceil(y1 * s)) + 1)
        solid = None if callable(paint) else premultiply(paint)
        for j in range(j0, j1):
            y = (j + 0.5) / s
            if self.clip and not (self.clip[1] <= y < self.clip[3]):
                continue
            runs = shape.spans(y)
            if self.clip:
                runs = [(max(a, self.clip[0]), min(b, self.clip[2])) for a, b in runs]
            row = self.rows[j]
            for a, b in runs:
                i0 = max(0, int(math.ceil(a * s - 0.5)))
                i1 = min(self.W, int(math.floor(b * s - 0.5)) + 1)
                if i0 >= i1:
                    continue
                if solid is not None and solid[3] >= 1.0:
                    row[i0:i1] = [solid] * (i1 - i0)
                elif solid is not None:
                    for i in range(i0, i1):
                        row[i] = over(solid, row[i])
                else:
                    for i in range(i0, i1):
                        row[i] = over(premultiply(paint((i + 0.5) / s, y)), row[i])

    def pixels(self):
        """Box-filter the samples down to straight-alpha 8-bit RGBA rows."""
        ss, n = self.ss, float(self.ss * self.ss)
        out = []
        for y in range(self.h):
            band = self.rows[y * ss:(y + 1) * ss]
            line = []
            for x in range(self.w):
                r = g = b = a = 0.0
                for row in band:
                    for p in row[x * ss:(x + 1) * ss]:
                        r += p[0]
                        g += p[1]
                        b += p[2]
                        a += p[3]
                if a <= 0.0:
                    line.append((0, 0, 0, 0))
                    continue
                line.append((min(255, round(r / a * 255)), min(255, round(g / a * 255)),
                             min(255, round(b / a * 255)), min(255, round(a / n * 255))))
            out.append(line)
        return out


def render(size, draw, design=48.0, ss=8):
    """Renders a drawing made for a design-unit square at any pixel size."""
    c = Canvas(size, size, unit=size / design, ss=ss)
    draw(c, design / size)   # second argument: how many design units one pixel is
    return c.pixels()


# ---------------------------------------------------------------------------
# File writers.
# ---------------------------------------------------------------------------

def png_bytes(pixels):
    h, w = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(p)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def median_cut(counts, limit):
    """Reduces a {rgb: count} histogram to at most `limit` colours."""
    boxes = [sorted(counts.items())]
    while len(boxes) < limit:
        best, best_range, best_ch = None, 0, 0
        for k, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [c[ch] for c, _ in box]
                if max(vals) - min(vals) > best_range:
                    best, best_range, best_ch = k, max(vals) - min(vals), ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda e: (e[0][best_ch], e[0]))
        total, run, cut = sum(n for _, n in box), 0, 1
        for k, (_, n) in enumerate(box):
            run += n
            if run * 2 >= total:
                cut = min(max(k + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(round(sum(c[ch] * n for c, n in box) / total) for ch in range(3)))
    return palette


def ico_bmp_entry(pixels):
    """One 8-bit palettized icon image with its 1-bit transparency mask."""
    h, w = len(pixels), len(pixels[0])
    counts = {}
    for row in pixels:
        for r, g, b, a in row:
            if a >= 128:
                counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    # Index 0 stays black: masked pixels must XOR to nothing.
    palette = [(0, 0, 0)] + median_cut(counts, 255)
    lookup = {}

    def index_of(c):
        if c not in lookup:
            lookup[c] = min(range(1, len(palette)), key=lambda k: (
                (palette[k][0] - c[0]) ** 2 + (palette[k][1] - c[1]) ** 2 +
                (palette[k][2] - c[2]) ** 2, k))
        return lookup[c]

    xor_stride = (w + 3) & ~3
    and_stride = ((w + 7) // 8 + 3) & ~3
    xor, mask = bytearray(), bytearray()
    for row in reversed(pixels):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            if a >= 128:
                line[x] = index_of((r, g, b))
            else:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 256, 0)
    pal = bytearray()
    for k in range(256):
        r, g, b = palette[k] if k < len(palette) else (0, 0, 0)
        pal += bytes((b, g, r, 0))
    return header + bytes(pal) + bytes(xor) + bytes(mask)


def ico_bytes(images):
    entries = [ico_bmp_entry(px) for px in images]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for px, data in zip(images, entries):
        w, h = len(px[0]), len(px)
        out += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    return out + b''.join(entries)


# Baseline JPEG: standard quantisation and Huffman tables, 4:4:4 so that the
# coloured edges stay clean, one scan.

LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
          14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
          18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
            24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa])
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa])

# ZIGZAG[k] is the row-major position of the k-th coefficient in scan order.
ZIGZAG = sorted(range(64), key=lambda p: (p // 8 + p % 8,
                                          p // 8 if (p // 8 + p % 8) % 2 else p % 8))
DCT_COS = [[(math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16)
            for x in range(8)] for u in range(8)]


def scaled_table(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in base]


def huffman_codes(table):
    bits, vals = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[vals[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def fdct(block):
    if min(block) == max(block):     # flat blocks are most of the picture
        return [8.0 * block[0]] + [0.0] * 63
    c = DCT_COS
    tmp = [sum(c[u][x] * block[y * 8 + x] for x in range(8)) for y in range(8) for u in range(8)]
    return [sum(c[v][y] * tmp[y * 8 + u] for y in range(8)) for v in range(8) for u in range(8)]


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def jpeg_bytes(pixels, quality=90):
    h, w = len(pixels), len(pixels[0])
    planes = ([], [], [])
    for row in pixels:
        ys, cbs, crs = [], [], []
        for r, g, b in row:
            ys.append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            cbs.append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            crs.append(0.5 * r - 0.418688 * g - 0.081312 * b)
        planes[0].append(ys)
        planes[1].append(cbs)
        planes[2].append(crs)
    qt = [scaled_table(LUMA_Q, quality), scaled_table(CHROMA_Q, quality)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]

    def category(v):
        n = abs(v).bit_length()
        return n, (v if v >= 0 else v + (1 << n) - 1)

    bw = BitWriter()
    last_dc = [0, 0, 0]
    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            for comp in range(3):
                plane = planes[comp]
                # Edge blocks repeat the last row/column instead of adding a seam.
                block = [plane[min(by + y, h - 1)][min(bx + x, w - 1)]
                         for y in range(8) for x in range(8)]
                coef = fdct(block)
                t = 0 if comp == 0 else 1
                q = qt[t]
                zz = [int(round(coef[ZIGZAG[k]] / q[ZIGZAG[k]])) for k in range(64)]
                n, bits = category(zz[0] - last_dc[comp])
                last_dc[comp] = zz[0]
                code, length = dc[t][n]
                bw.put(code, length)
                if n:
                    bw.put(bits, n)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bw.put(*ac[t][0xF0])
                        run -= 16
                    n, bits = category(zz[k])
                    bw.put(*ac[t][(run << 4) | n])
                    bw.put(bits, n)
                    run = 0
                if run:
                    bw.put(*ac[t][0x00])
    bw.flush()

    def marker_segment(marker, payload):
        return struct.pack('>HH', marker, len(payload) + 2) + payload

    out = b'\xff\xd8'
    out += marker_segment(0xFFE0, b'JFIF\x00' + struct.pack('>BBBHHBB', 1, 1, 0, 1, 1, 0, 0))
    for k in range(2):
        out += marker_segment(0xFFDB, bytes([k]) + bytes(qt[k][ZIGZAG[i]] for i in range(64)))
    out += marker_segment(0xFFC0, struct.pack('>BHHB', 8, h, w, 3) +
                    bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += marker_segment(0xFFC4, bytes([cls_id] + table[0] + table[1]))
    out += marker_segment(0xFFDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(bw.out) + b'\xff\xd9'


# ---------------------------------------------------------------------------
# Leaves, shared by the program icon and the leaves button.
# ---------------------------------------------------------------------------

def leaf_outline(base, angle, length, width, bend=0.0, steps=20):
    """Two edges of a pointed leaf plus its midrib, all as point lists.

    angle is in degrees, counter-clockwise from pointing right (screen y goes
    down). bend pushes the midrib sideways so the leaf is not stiffly straight.
    """
    a = math.radians(angle)
    dx, dy = math.cos(a), -math.sin(a)
    nx, ny = -dy, dx
    left, right, mid = [], [], []
    for k in range(steps + 1):
        t = k / steps
        off = bend * length * math.sin(math.pi * t)
        px = base[0] + dx * length * t + nx * off
        py = base[1] + dy * length * t + ny * off
        # Full towards the stalk end, drawn out to a point at the tip.
        half = width * math.sin(math.pi * t ** 0.75) ** 0.9
        mid.append((px, py))
        left.append((px + nx * half, py + ny * half))
        right.append((px - nx * half, py - ny * half))
    return left, right, mid


def draw_leaf(c, base, angle, length, width, bend, greens, px):
    edge, light, dark, vein = greens
    left, right, mid = leaf_outline(base, angle, length, width, bend)
    c.fill(Polygon(left + right[::-1]), edge)
    # The two halves catch the light differently; an inset lets the edge show.
    inset = max(0.7, 0.5 * px)
    left, right, mid = leaf_outline(base, angle, length - inset, width - inset, bend)
    c.fill(Polygon(left + mid[::-1]), light)
    c.fill(Polygon(right + mid[::-1]), dark)
    if px < 1.5:   # a midrib only shows up at the larger sizes
        c.fill(stroke(mid[1:int(len(mid) * 0.8)], 0.9, True), vein)


LEAF_GREENS = ((46, 112, 42), (128, 198, 78), (82, 158, 58), (176, 222, 128))
LEAF_GREENS_YOUNG = ((52, 124, 44), (150, 212, 92), (98, 176, 64), (196, 234, 150))


def draw_sprig(c, px):
    """Four leaves on a thin curved stem, in a 48-unit square."""
    stem = bezier((16.5, 43.5), (19.5, 33.0), (25.5, 21.0), (33.5, 13.0), 24)
    # At icon sizes a hairline stem breaks up and slim leaves turn to mush,
    # so both fatten as the pixels get coarser.
    c.fill(stroke(stem, max(1.7, 1.5 * px)), (92, 128, 52))
    fat = 1.0 if px < 2 else 1.15

    def at(t):
        return stem[int(round(t * (len(stem) - 1)))]

    # Larger leaves low down, a fresher one at the tip.
    draw_leaf(c, at(0.30), 162, 16.0, 5.0 * fat, -0.10, LEAF_GREENS, px)
    draw_leaf(c, at(0.52), 10, 16.0, 5.0 * fat, 0.10, LEAF_GREENS, px)
    draw_leaf(c, at(0.80), 124, 13.5, 4.4 * fat, -0.08, LEAF_GREENS, px)
    draw_leaf(c, at(1.00), 42, 13.5, 4.6 * fat, 0.08, LEAF_GREENS_YOUNG, px)


# ---------------------------------------------------------------------------
# Button icons.
# ---------------------------------------------------------------------------

def draw_tick_badge(c, px):
    def disc_paint(x, y):
        return mix((112, 204, 92), (34, 146, 64), (y - 4) / 40) + (255,)

    c.fill(Ellipse(24, 24, 21.5), (28, 118, 48))
    c.fill(Ellipse(24, 24, 21.5 - max(1.0, 0.8 * px)), disc_paint)

    def gloss(x, y):
        d = math.hypot((x - 24) / 15, (y - 15) / 9)
        return (255, 255, 255, round(70 * max(0.0, 1 - d) ** 0.7))

    c.fill(Ellipse(24, 15, 15, 9), gloss)
    c.fill(stroke([(13.5, 24.5), (20.5, 31.5), (34.5, 16.5)], 5.2), (255, 255, 255))


def draw_peach(c, px):
    body = Union(Ellipse(20.0, 29.0, 15.0, 15.5), Ellipse(28.0, 29.0, 15.0, 15.5))

    def skin(x, y):
        # Warm yellow-orange low on the left, blushing pink towards the top right.
        t = ((x - 8) * 0.55 + (40 - y) * 0.8) / 40
        return mix((255, 190, 118), (238, 102, 112), t) + (255,)

    c.fill(Union(Ellipse(20.0, 29.0, 15.8, 16.3), Ellipse(28.0, 29.0, 15.8, 16.3)), (196, 82, 84))
    c.fill(body, skin)
    # The cleft runs from the dip at the top down one side of the fruit.
    crease = bezier((24.0, 14.5), (21.0, 20.0), (20.5, 28.0), (22.5, 36.0), 16)
    c.fill(stroke(crease, 1.3), (206, 86, 92, 150))

    def highlight(x, y):
        d = math.hypot((x - 15.5) / 5.5, (y - 26.0) / 8.0)
        return (255, 255, 255, round(170 * max(0.0, 1 - d) ** 1.4))

    c.fill(Ellipse(15.5, 26.0, 5.5, 8.0), highlight)
    c.fill(stroke([(24.0, 15.0), (23.0, 8.5)], 2.0), (120, 84, 48))
    draw_leaf(c, (24.0, 11.5), 28, 16.0, 5.0, 0.08, LEAF_GREENS_YOUNG, px)


# ---------------------------------------------------------------------------
# Caption buttons (30 x 30).
# ---------------------------------------------------------------------------

CAPTION = 30
CLOSE_RED = (212, 64, 39)
CLOSE_RED_DOWN = (166, 42, 21)


def close_glyph(o):
    a, b = 10 + o, 19 + o
    return Union(segment((a, a), (b, b), math.sqrt(2)),
                 segment((b, a), (a, b), math.sqrt(2))), (a, a, b, b)


def minimize_glyph(o):
    return Rect(10 + o, 17 + o, 20 + o, 19 + o), None


def maximize_glyph(o):
    return Minus(Rect(10 + o, 11 + o, 20 + o, 19 + o),
                 Rect(12 + o, 13 + o, 18 + o, 17 + o)), None


def restore_glyph(o):
    front = Rect(9 + o, 13 + o, 19 + o, 21 + o)
    back = Minus(Rect(12 + o, 10 + o, 22 + o, 18 + o), Rect(14 + o, 12 + o, 20 + o, 16 + o))
    return Union(Minus(front, Rect(11 + o, 15 + o, 17 + o, 19 + o)), Minus(back, front)), None


def with_halo(glyph):
    """Puts a faint dark rim under a white glyph so it still reads on light
    title bars; the glyph alone vanishes on white."""
    size = len(glyph)
    out = []
    for y in range(size):
        line = []
        for x in range(size):
            halo = 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    if 0 <= x + dx < size and 0 <= y + dy < size:
                        w = 1.0 if dx == 0 or dy == 0 else 0.6
                        halo = max(halo, glyph[y + dy][x + dx][3] / 255.0 * w)
            under = premultiply((0, 0, 0, round(90 * halo)))
            top = premultiply(glyph[y][x])
            r, g, b, a = over(top, under)
            line.append((0, 0, 0, 0) if a <= 0 else
                        (round(r / a * 255), round(g / a * 255), round(b / a * 255), round(a * 255)))
        out.append(line)
    return out


def caption_button(glyph_fn, ground, pressed, halo=False, corner=False):
    c = Canvas(CAPTION, CAPTION, unit=1.0, ss=8)
    if ground:
        c.fill(Rect(0, 0, CAPTION, CAPTION), ground)
    shape, clip = glyph_fn(1 if pressed else 0)
    c.clip = clip
    c.fill(shape, (255, 255, 255))
    c.clip = None
    px = c.pixels()
    if halo:
        px = with_halo(px)
    if corner:
        # The window's top-right corner is rounded off; keep the button from
        # poking out past it.
        px[0][CAPTION - 1] = px[0][CAPTION - 1][:3] + (40,)
    return px


# ---------------------------------------------------------------------------
# Donation picture.
# ---------------------------------------------------------------------------

# Just the letters the picture needs; rows top to bottom, '#' is ink.
FONT_5X7 = {
    'A': '.###. #...# #...# ##### #...# #...# #...#',
    'C': '.###. #...# #.... #.... #.... #...# .###.',
    'D': '####. #...# #...# #...# #...# #...# ####.',
    'E': '##### #.... #.... ####. #.... #.... #####',
    'L': '#.... #.... #.... #.... #.... #.... #####',
    'M': '#...# ##.## #.#.# #.#.# #...# #...# #...#',
    'N': '#...# #...# ##..# #.#.# #..## #...# #...#',
    'O': '.###. #...# #...# #...# #...# #...# .###.',
    'S': '.###. #...# #.... .###. ....# #...# .###.',
    'T': '##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..',
    'W': '#...# #...# #...# #.#.# #.#.# #.#.# .#.#.',
    ' ': '..... ..... ..... ..... ..... ..... .....',
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(c, text, x, y, scale, colour):
    cells = []
    for k, ch in enumerate(text):
        for n, bit in enumerate(FONT_5X7[ch].replace(' ', '')):
            if bit == '#':
                gx = x + (k * 6 + n % 5) * scale
                gy = y + (n // 5) * scale
                cells.append(Rect(gx, gy, gx + scale, gy + scale))
    c.fill(Union(*cells), colour)


def xorshift(seed):
    state = seed & 0xFFFFFFFF
    while True:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        yield state


def code_modules(seed, n=29):
    """A made-up square code: finder squares and timing rows, random elsewhere.
    It looks convincing but encodes nothing."""
    rnd = xorshift(seed)
    grid = [[next(rnd) % 100 < 47 for _ in range(n)] for _ in range(n)]
    for fy, fx in ((0, 0), (0, n - 7), (n - 7, 0)):
        for y in range(-1, 8):
            for x in range(-1, 8):
                if 0 <= fy + y < n and 0 <= fx + x < n:
                    ring = max(abs(y - 3), abs(x - 3))
                    grid[fy + y][fx + x] = ring in (0, 1, 3)
    for k in range(8, n - 8):
        grid[6][k] = grid[k][6] = k % 2 == 0
    # Leave the middle free for the badge.
    for y in range(n // 2 - 3, n // 2 + 4):
        for x in range(n // 2 - 3, n // 2 + 4):
            grid[y][x] = False
    return grid


def draw_code(c, x0, y0, module, seed, badge):
    grid = code_modules(seed)
    n = len(grid)
    cells = [Rect(x0 + x * module, y0 + y * module, x0 + (x + 1) * module, y0 + (y + 1) * module)
             for y in range(n) for x in range(n) if grid[y][x]]
    c.fill(Union(*cells), (24, 24, 24))
    mid = x0 + n * module / 2, y0 + n * module / 2
    badge(c, mid[0], mid[1], 15)


def bubble_badge(colour):
    def draw(c, cx, cy, r):
        c.fill(RoundRect(cx - r, cy - r, cx + r, cy + r, r * 0.35), colour)
        draw_bubble(c, cx, cy + r * 0.05, r * 0.62, (255, 255, 255), colour)
    return draw


def ring_badge(colour):
    def draw(c, cx, cy, r):
        c.fill(RoundRect(cx - r, cy - r, cx + r, cy + r, r * 0.35), colour)
        draw_ring(c, cx, cy, r * 0.5, (255, 255, 255))
    return draw


def draw_bubble(c, cx, cy, r, colour, dots):
    """A rounded speech bubble with three dots."""
    c.fill(Union(Ellipse(cx, cy, r, r * 0.8),
                 Polygon([(cx - r * 0.55, cy + r * 0.45), (cx - r * 0.15, cy + r * 0.72),
                          (cx - r * 0.75, cy + r * 1.0)])), colour)
    for k in (-1, 0, 1):
        c.fill(Ellipse(cx + k * r * 0.42, cy, r * 0.13), dots)


def draw_ring(c, cx, cy, r, colour):
    c.fill(Minus(Ellipse(cx, cy, r), Ellipse(cx, cy, r * 0.55)), colour)
    c.fill(Ellipse(cx + r * 0.9, cy - r * 0.9, r * 0.28), colour)


def draw_phone_step(c, cx, cy, colour):
    c.fill(Minus(RoundRect(cx - 6, cy - 10, cx + 6, cy + 10, 2.5),
                 RoundRect(cx - 4, cy - 7.5, cx + 4, cy + 6, 0.8)), colour)
    c.fill(Ellipse(cx, cy + 8.0, 1.0), (255, 255, 255))


def draw_frame_step(c, cx, cy, colour):
    s, arm, t = 9.0, 5.0, 2.2
    parts = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = cx + sx * s, cy + sy * s
            parts.append(Rect(min(x, x - sx * arm), min(y, y - sy * t),
                              max(x, x - sx * arm), max(y, y - sy * t)))
            parts.append(Rect(min(x, x - sx * t), min(y, y - sy * arm),
                              max(x, x - sx * t), max(y, y - sy * arm)))
    parts.append(Rect(cx - 6, cy - 1, cx + 6, cy + 1))
    c.fill(Union(*parts), colour)


def draw_tick_step(c, cx, cy, colour):
    c.fill(stroke([(cx - 7, cy + 0.5), (cx - 2, cy + 5.5), (cx + 7.5, cy - 5)], 3.0), colour)


def draw_arrow(c, x0, x1, y, colour):
    c.fill(Union(Rect(x0, y - 1.2, x1 - 5, y + 1.2),
                 Polygon([(x1 - 7, y - 5), (x1, y), (x1 - 7, y + 5)])), colour)


def draw_panel(c, x0, y0, x1, y1, colour, logo, badge, seed):
    cx = (x0 + x1) / 2
    c.fill(RoundRect(x0, y0, x1, y1, 10), colour)

    # Banner: a pale band across the top with a mark and a name-like line.
    # Pure white would melt into the margin and lose the panel's top edge.
    c.clip = (x0, y0, x1, y0 + 52)
    c.fill(RoundRect(x0, y0, x1, y1, 10), shade(colour, 1.9))
    c.clip = None
    logo(c, x0 + 32, y0 + 26)
    c.fill(RoundRect(x0 + 60, y0 + 16, x0 + 168, y0 + 26, 5), (64, 64, 64))
    c.fill(RoundRect(x0 + 60, y0 + 32, x0 + 128, y0 + 38, 3), (190, 190, 190))

    # Welcome strip.
    c.fill(Rect(x0, y0 + 52, x1, y0 + 80), shade(colour, 0.86))
    draw_text(c, "WELCOME", cx - text_width("WELCOME", 2) / 2, y0 + 59, 2, (255, 255, 255))

    # The card with the code, lifted off the panel by a soft shadow.
    size, module = 198, 6
    top = y0 + 94
    for grow, f in ((4, 0.93), (3, 0.88), (2, 0.82), (1, 0.76)):
        c.fill(RoundRect(cx - size / 2 - grow + 1, top - grow + 3,
                         cx + size / 2 + grow - 1, top + size + grow + 2, 10 + grow), shade(colour, f))
    c.fill(RoundRect(cx - size / 2, top, cx + size / 2, top + size, 10), (255, 255, 255))
    pad = (size - 29 * module) / 2
    draw_code(c, cx - size / 2 + pad, top + pad, module, seed, badge)

    caption = "SCAN TO DONATE"
    draw_text(c, caption, cx - text_width(caption, 2) / 2, top + size + 14, 2, (255, 255, 255))

    # Three steps: phone, frame the code, done.
    sy = y1 - 42
    for k, step in enumerate((draw_phone_step, draw_frame_step, draw_tick_step)):
        sx = cx + (k - 1) * 80
        c.fill(Ellipse(sx, sy, 19), (255, 255, 255))
        step(c, sx, sy, colour)
    for k in (-1, 0):
        ax = cx + k * 80
        draw_arrow(c, ax + 28, ax + 52, sy, shade(colour, 1.55))


def draw_donation():
    w, h = 614, 414
    c = Canvas(w, h, unit=1.0, ss=3)
    c.fill(Rect(0, 0, w, h), (255, 255, 255))
    green, blue = (26, 173, 25), (22, 119, 255)

    def green_logo(c, cx, cy):
        draw_bubble(c, cx, cy - 1, 17, green, (255, 255, 255))

    def blue_logo(c, cx, cy):
        c.fill(RoundRect(cx - 17, cy - 17, cx + 17, cy + 17, 8), blue)
        draw_ring(c, cx - 1, cy + 1, 9, (255, 255, 255))

    draw_panel(c, 4, 4, 302, 410, green, green_logo, bubble_badge(green), 0x5EED1234)
    draw_panel(c, 312, 4, 610, 410, blue, blue_logo, ring_badge(blue), 0x0BADC0DE)
    return [[p[:3] for p in row] for row in c.pixels()]


# ---------------------------------------------------------------------------

def write(name, data):
    with open(os.path.join(OUT_DIR, name), 'wb') as f:
        f.write(data)


def main():
    write('app.ico', ico_bytes([render(s, draw_sprig) for s in (16, 32, 48)]))

    for state, pressed in (('normal', False), ('hover', False), ('pressed', True)):
        red = {'normal': None, 'hover': CLOSE_RED, 'pressed': CLOSE_RED_DOWN}[state]
        white = {'normal': None, 'hover': (255, 255, 255, 38), 'pressed': (255, 255, 255, 77)}[state]
        halo = state == 'normal'
        write('sys_close_%s.png' % state,
              png_bytes(caption_button(close_glyph, red, pressed, halo, corner=red is not None)))
        for name, fn in (('min', minimize_glyph), ('max', maximize_glyph), ('restore', restore_glyph)):
            write('sys_%s_%s.png' % (name, state), png_bytes(caption_button(fn, white, pressed, halo)))

    for name, fn in (('leaves', draw_sprig), ('tick', draw_tick_badge), ('peach', draw_peach)):
        write('icon_%s.png' % name, png_bytes(render(48, fn)))
        # Drawn again at the sizes the program shows them, rather than letting
        # the nearest-neighbour scaler chew up the 48 px image.
        write('icon_%s_20.png' % name, png_bytes(render(20, fn, ss=12)))
        write('icon_%s_40.png' % name, png_bytes(render(40, fn)))

    write('donation.jpg', jpeg_bytes(draw_donation(), quality=90))


if __name__ == '__main__':
    main()
