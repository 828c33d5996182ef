#!/usr/bin/env python3
"""The picture the run command opens: a lake below mountains on a summer
afternoon, drawn from gradients, noise and a few shapes, written as a 24-bit
RGB PNG (no alpha).

    draw_sample.py OUT.png [--width W --height H]

The same picture comes out every time: the noise has a fixed seed.
"""
import argparse
import math
import os
import random
import struct
import sys
import zlib

SEED = 1957


# ---------------------------------------------------------------- noise

def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def fbm_grid(width, height, cell, octaves, rng, persistence=0.5):
    """Fractal value noise on a width x height grid, about 0..1: each octave is a
    lattice of random values every `cell` grid points, eased between them;
    cells halve and weights fall by `persistence` from one octave to the next."""
    grid = [[0.0] * width for _ in range(height)]
    weight, total = 1.0, 0.0
    for _ in range(octaves):
        lw, lh = width // cell + 2, height // cell + 2
        lattice = [[rng.random() for _ in range(lw)] for _ in range(lh)]
        fx = [smooth((x % cell) / cell) for x in range(width)]
        ix = [x // cell for x in range(width)]
        for y in range(height):
            j, t = y // cell, smooth((y % cell) / cell)
            a, b = lattice[j], lattice[j + 1]
            row = [a[i] + (b[i] - a[i]) * t for i in range(lw)]
            out = grid[y]
            for x in range(width):
                i = ix[x]
                out[x] += weight * (row[i] + (row[i + 1] - row[i]) * fx[x])
        total += weight
        weight *= persistence
        cell = max(1, cell // 2)
    scale = 1.0 / total
    return [[v * scale for v in row] for row in grid]


def fbm_line(length, cell, octaves, rng, persistence=0.5):
    return fbm_grid(length, 1, cell, octaves, rng, persistence)[0]


class Field:
    """A noise grid read at picture resolution: one grid point every `step` pixels,
    linear between them."""

    def __init__(self, width, height, step, cell, octaves, rng, persistence=0.5):
        self.step = step
        gw, gh = width // step + 2, height // step + 2
        self.grid = fbm_grid(gw, gh, cell, octaves, rng, persistence)
        self.ix = [x // step for x in range(width)]
        self.fx = [(x % step) / step for x in range(width)]

    def row(self, y):
        j, t = int(y) // self.step, (y % self.step) / self.step
        a, b = self.grid[j], self.grid[j + 1]
        r = [p + (q - p) * t for p, q in zip(a, b)]
        return [r[i] + (r[i + 1] - r[i]) * f for i, f in zip(self.ix, self.fx)]


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def smoothstep(e0, e1, v):
    return smooth(clamp01((v - e0) / (e1 - e0)))


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


# ---------------------------------------------------------------- the scene

class Scene:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.rng = random.Random(SEED)
        self.r = [[0.0] * width for _ in range(height)]
        self.g = [[0.0] * width for _ in range(height)]
        self.b = [[0.0] * width for _ in range(height)]
        s = height / 768.0
        self.s = s
        self.water = int(478 * s)            # the far shore line
        self.sun = (width * 0.75, height * 0.22)
        w = width
        rng = self.rng
        far = fbm_line(w, max(2, int(220 * s)), 6, rng, 0.42)
        broad = fbm_line(w, max(2, int(400 * s)), 2, rng, 0.5)
        near = fbm_line(w, max(2, int(128 * s)), 5, rng, 0.5)
        # Far range: peaks around the middle, lower at the sides.
        # Sharp peaks: folded noise, on a broad swell.
        self.ridge_far = [s * (410 - 150 * (1.0 - abs(2.0 * far[x] - 1.0)) ** 2 - 110 * (broad[x] - 0.3)
                               + 60 * (abs(x / w - 0.45) * 2) ** 2)
                          for x in range(w)]
        # Near, wooded hill: high on the left, down to the water in the middle,
        # a low hump on the right.
        self.ridge_near = []
        for x in range(w):
            u = x / w
            shape = 0.0
            shape += 120 * math.exp(-((u - 0.08) / 0.22) ** 2)
            shape += 45 * math.exp(-((u - 0.93) / 0.12) ** 2)
            self.ridge_near.append(self.water - s * (shape + 22 * (near[x] - 0.5) * (shape / 120 + 0.2)))
        shore = fbm_line(w, max(2, int(200 * s)), 4, rng)
        self.shore = [int(s * (610 - 40 * math.sin(x / w * 2.6 + 0.4) + 50 * (shore[x] - 0.5))) for x in range(w)]

    def put(self, y, r, g, b):
        self.r[y], self.g[y], self.b[y] = r, g, b

    def sky(self):
        w, s = self.w, self.s
        sx, sy = self.sun
        clouds = Field(w, self.water + 8, 4, max(2, int(40 * s)), 6, self.rng, 0.55)
        wisps = Field(w, self.water + 8, 4, max(2, int(16 * s)), 3, self.rng, 0.6)
        zenith, horizon, warm = (34, 84, 158), (186, 208, 226), (252, 222, 180)
        sun_dx2 = [((x - sx) / (w * 0.5)) ** 2 for x in range(w)]
        for y in range(self.water):
            t = (y / self.water) ** 0.8
            base = mix(zenith, horizon, t)
            dy2 = ((y - sy) / (w * 0.5)) ** 2
            c0, c1 = clouds.row(y), clouds.row(y + 6)
            wi = wisps.row(y)
            band = 1.0 - smoothstep(0.35, 0.95, y / self.water)     # clouds thin out near the horizon
            rr, gg, bb = [0.0] * w, [0.0] * w, [0.0] * w
            for x in range(w):
                d2 = sun_dx2[x] + dy2
                glow = math.exp(-d2 * 9.0) * 0.55 + math.exp(-d2 * 120.0) * 0.5
                warmth = math.exp(-d2 * 2.5) * 0.35 * t
                r = base[0] + (warm[0] - base[0]) * warmth
                g = base[1] + (warm[1] - base[1]) * warmth
                b = base[2] + (warm[2] - base[2]) * warmth
                r += (255 - r) * glow
                g += (250 - g) * glow
                b += (235 - b) * glow
                c = c0[x] + (wi[x] - 0.5) * 0.25
                dens = smoothstep(0.50, 0.72, c) * band * (1.0 - 0.7 * glow)
                if dens > 0.0:
                    lit = clamp01(0.55 + (c - c1[x]) * 6.0 + glow * 0.6)
                    cr = 150 + 105 * lit
                    cg = 152 + 100 * lit
                    cb = 165 + 85 * lit
                    r += (cr - r) * dens
                    g += (cg - g) * dens
                    b += (cb - b) * dens
                rr[x], gg[x], bb[x] = r, g, b
            self.put(y, rr, gg, bb)
        # The sun's disc.
        radius = 22 * s
        for y in range(max(0, int(sy - radius - 2)), int(sy + radius + 3)):
            for x in range(int(sx - radius - 2), int(sx + radius + 3)):
                d = math.hypot(x - sx, y - sy)
                a = clamp01(radius + 0.5 - d)
                if a > 0:
                    self.r[y][x] += (255 - self.r[y][x]) * a
                    self.g[y][x] += (253 - self.g[y][x]) * a
                    self.b[y][x] += (244 - self.b[y][x]) * a

    def mountains(self):
        w, s = self.w, self.s
        rock = Field(w, self.water + 8, 2, max(2, int(24 * s)), 5, self.rng, 0.6)
        streaks = Field(w, self.water + 8, 2, max(2, int(12 * s)), 3, self.rng, 0.5)
        ridge = self.ridge_far
        # Sunlit faces look to the right, where the sun is.
        slope = [(ridge[max(0, x - 4)] - ridge[min(w - 1, x + 4)]) / 8.0 for x in range(w)]
        haze = (168, 186, 206)
        top = int(min(ridge))
        for y in range(top, self.water):
            rk, st = rock.row(y), streaks.row(y)
            rr, gg, bb = self.r[y], self.g[y], self.b[y]
            for x in range(w):
                depth = y - ridge[x]
                if depth < -1.0:
                    continue
                cover = clamp01(depth + 1.0)          # soft ridge line
                n = rk[x]
                # The ridge's slope lights the faces near the top; lower down the rock's own relief does.
                face = slope[x] * math.exp(-depth / (50 * s))
                relief = (rk[min(w - 1, x + 2)] - rk[max(0, x - 2)]) * 7.0
                light = clamp01(0.42 - face * 0.8 + relief + (n - 0.5) * 0.8 + (st[x] - 0.5) * 0.4)
                r = 58 + 110 * light
                g = 66 + 108 * light
                b = 86 + 100 * light
                # Snow on the high parts, broken by the rock.
                snow = smoothstep(0.0, 0.1, (330 * s - y) / (60 * s) + (n - 0.5) * 1.2) * \
                    smoothstep(0.5, 0.25, depth / (90 * s) + (0.5 - n) * 0.4)
                if snow > 0:
                    lit = 0.75 + 0.25 * light
                    r += (236 * lit - r) * snow
                    g += (242 * lit - g) * snow
                    b += (252 * lit - b) * snow
                # Air in front of the far range.
                a = 0.2 + 0.45 * clamp01((y - ridge[x]) / (self.water - ridge[x] + 1.0))
                r += (haze[0] - r) * a
                g += (haze[1] - g) * a
                b += (haze[2] - b) * a
                rr[x] += (r - rr[x]) * cover
                gg[x] += (g - gg[x]) * cover
                bb[x] += (b - bb[x]) * cover

    def hills(self):
        w, s = self.w, self.s
        crowns = Field(w, self.water + 8, 2, max(2, int(10 * s)), 3, self.rng, 0.55)
        patches = Field(w, self.water + 8, 4, max(2, int(30 * s)), 3, self.rng, 0.5)
        ridge = self.ridge_near
        top = int(min(ridge))
        for y in range(top, self.water):
            cr, pa = crowns.row(y), patches.row(y)
            # Crowns lit from the upper right: brighter where the noise rises to the right.
            rr, gg, bb = self.r[y], self.g[y], self.b[y]
            for x in range(w):
                depth = y - ridge[x] + (cr[x] - 0.5) * 10 * s
                if depth < -1.0:
                    continue
                cover = clamp01(depth + 1.0)
                lit = clamp01(0.5 + (cr[min(w - 1, x + 2)] - cr[x]) * 9.0 + (pa[x] - 0.5) * 0.8)
                shade = 0.55 + 0.45 * lit
                r = (34 + 30 * pa[x]) * shade + 10
                g = (62 + 40 * cr[x]) * shade + 14
                b = 38 * shade + 18
                a = 0.18 * (1.0 - clamp01(depth / (60 * s)))   # a little haze at the tops
                r += (150 - r) * a
                g += (170 - g) * a
                b += (190 - b) * a
                rr[x] += (r - rr[x]) * cover
                gg[x] += (g - gg[x]) * cover
                bb[x] += (b - bb[x]) * cover

    def tree(self, cx, base, height, width):
        """A fir: stacked tiers, the sun's side lighter, soft edges."""
        rng = self.rng
        tiers = 7
        x0, x1 = int(cx - width - 2), int(cx + width + 3)
        y0 = int(base - height - 2)
        jitter = [rng.uniform(-0.08, 0.08) for _ in range(tiers + 1)]
        for y in range(max(0, y0), int(base) + 1):
            v = (y - (base - height)) / height            # 0 at the tip, 1 at the foot
            if v < 0:
                continue
            k = v * tiers
            tier = int(k)
            within = k - tier
            half = width * (0.25 + 0.75 * v) * (0.55 + 0.45 * within) * (1.0 + jitter[min(tier, tiers)])
            rr, gg, bb = self.r[y], self.g[y], self.b[y]
            for x in range(max(0, x0), min(self.w, x1)):
                d = abs(x - cx)
                a = clamp01(half - d + 0.5)
                if a <= 0:
                    continue
                side = (x - cx) / (half + 1e-6)
                lit = clamp01(0.35 + 0.45 * side + 0.3 * within + rng.uniform(-0.15, 0.15))
                r = 14 + 38 * lit
                g = 36 + 52 * lit
                b = 26 + 30 * lit
                rr[x] += (r - rr[x]) * a
                gg[x] += (g - gg[x]) * a
                bb[x] += (b - bb[x]) * a

    def trees(self):
        s, w = self.s, self.w
        for cx, h in ((0.62, 96), (0.655, 128), (0.69, 84), (0.725, 110), (0.76, 70), (0.86, 92), (0.885, 64)):
            self.tree(cx * w, self.water + 1, h * s, h * s * 0.22)

    def lake(self):
        w, s = self.w, self.s
        sx = self.sun[0]
        water = self.water
        ripples = Field(w, self.h, 2, max(2, int(12 * s)), 3, self.rng, 0.5)
        deep = (26, 58, 78)
        bottom = max(self.shore) + 2
        for y in range(water, bottom):
            dist = (y - water) / (bottom - water)
            rp = ripples.row(y)
            # Waves look flatter far away: the mirror row moves less there.
            src = water - int((y - water) * 1.0) - 1
            src = max(0, src)
            amp = 2.0 + 14.0 * dist
            rs, gs, bs = self.r[src], self.g[src], self.b[src]
            fresnel = 0.78 - 0.35 * dist
            rr, gg, bb = [0.0] * w, [0.0] * w, [0.0] * w
            wave_row = math.sin(y * 0.9) * 0.5
            for x in range(w):
                wave = (rp[x] - 0.5) * 2.0 + wave_row * 0.3
                xs = int(x + wave * amp)
                xs = 0 if xs < 0 else (w - 1 if xs >= w else xs)
                r = deep[0] + (rs[xs] - deep[0]) * fresnel
                g = deep[1] + (gs[xs] - deep[1]) * fresnel
                b = deep[2] + (bs[xs] - deep[2]) * fresnel
                # Glitter under the sun.
                dx = (x - sx) / (w * (0.03 + 0.08 * dist))
                glitter = math.exp(-dx * dx) * smoothstep(0.58, 0.8, rp[x] + wave_row * 0.2)
                r += (255 - r) * glitter * 0.8
                g += (246 - g) * glitter * 0.8
                b += (220 - b) * glitter * 0.8
                rr[x], gg[x], bb[x] = r, g, b
            # Only below the far shore and above the meadow.
            orr, ogg, obb = self.r[y], self.g[y], self.b[y]
            for x in range(w):
                if y < self.shore[x]:
                    orr[x], ogg[x], obb[x] = rr[x], gg[x], bb[x]

    def meadow(self):
        w, h, s = self.w, self.h, self.s
        rng = self.rng
        light = Field(w, h, 8, max(2, int(120 * s)), 4, rng, 0.5)
        tufts = Field(w, h, 2, max(2, int(8 * s)), 2, rng, 0.5)
        blades = [rng.random() for _ in range(w * 4)]
        shore = self.shore
        top = min(shore)
        for y in range(top, h):
            li, tu = light.row(y), tufts.row(y)
            v = (y - top) / (h - top)
            # Blades are taller near the viewer: rows of one blade grow longer.
            band = int(y / (1.5 + 7.0 * v))
            off = (band * 7919) % (w * 3)
            rr, gg, bb = self.r[y], self.g[y], self.b[y]
            for x in range(w):
                depth = y - shore[x]
                if depth < 0:
                    continue
                bl = blades[off + x]
                sun = clamp01((li[x] - 0.35) * 2.2)
                tex = (bl - 0.5) * 0.35 + (tu[x] - 0.5) * 0.6
                shade = clamp01(0.55 + 0.35 * sun + tex - 0.25 * v)
                r = 44 + 120 * shade * (0.7 + 0.3 * sun)
                g = 70 + 120 * shade
                b = 24 + 40 * shade
                if depth < 3 * s:    # a wet, darker edge at the water
                    k = 1.0 - depth / (3 * s) * 0.5
                    r, g, b = r * (1 - 0.35 * k), g * (1 - 0.3 * k), b * (1 - 0.2 * k)
                rr[x], gg[x], bb[x] = r, g, b

    def stones(self):
        s = self.s
        rng = self.rng
        for cx, cy, rx, ry in ((0.18, 0.86, 70, 34), (0.27, 0.90, 38, 20), (0.80, 0.93, 90, 40), (0.70, 0.83, 26, 13)):
            cx, cy, rx, ry = cx * self.w, cy * self.h, rx * s, ry * s
            grain = [[rng.random() for _ in range(int(2 * rx) + 6)] for _ in range(int(2 * ry) + 6)]
            for y in range(int(cy - ry - 2), min(self.h, int(cy + ry * 0.7 + 3))):
                for x in range(int(cx - rx - 2), min(self.w, int(cx + rx + 3))):
                    nx, ny = (x - cx) / rx, (y - cy) / ry
                    d = math.sqrt(nx * nx + ny * ny)
                    a = clamp01((1.0 - d) * rx * 0.5)
                    if ny > 0.7:        # sunk into the grass
                        a *= clamp01((0.7 + 0.25 - ny) / 0.25)
                    if a <= 0:
                        continue
                    nz = math.sqrt(max(0.0, 1.0 - min(1.0, d * d)))
                    lit = clamp01(0.25 + 0.55 * (0.5 * nx - 0.6 * ny + 0.6 * nz))
                    gr = grain[int(y - cy + ry + 2)][int(x - cx + rx + 2)]
                    base = 78 + 120 * lit + (gr - 0.5) * 26
                    r, g, b = base * 1.02, base * 0.99, base * 0.93
                    self.r[y][x] += (r - self.r[y][x]) * a
                    self.g[y][x] += (g - self.g[y][x]) * a
                    self.b[y][x] += (b - self.b[y][x]) * a
                # A shadow on the grass beside the stone, away from the sun.
            sh_cx, sh_cy = cx - rx * 0.25, cy + ry * 0.55
            for y in range(int(sh_cy - ry * 0.4), min(self.h, int(sh_cy + ry * 0.5))):
                for x in range(int(sh_cx - rx * 1.1), int(sh_cx + rx * 0.8)):
                    nx, ny = (x - sh_cx) / (rx * 1.05), (y - sh_cy) / (ry * 0.45)
                    d2 = nx * nx + ny * ny
                    if d2 >= 1.0 or (((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 < 0.95 and y < cy + ry * 0.7):
                        continue
                    k = 1.0 - 0.4 * (1.0 - d2)
                    self.r[y][x] *= k
                    self.g[y][x] *= k
                    self.b[y][x] *= k

    def flowers(self):
        rng = self.rng
        s = self.s
        colours = ((250, 236, 120), (252, 252, 246), (236, 120, 150), (250, 210, 90))
        top = max(self.shore) + int(10 * s)
        for _ in range(int(260 * s * s)):
            y = rng.uniform(top, self.h - 2)
            x = rng.uniform(0, self.w - 2)
            v = (y - top) / (self.h - top)
            radius = (0.7 + 2.2 * v) * s
            col = colours[rng.randrange(len(colours))]
            for py in range(int(y - radius - 1), int(y + radius + 2)):
                for px in range(int(x - radius - 1), int(x + radius + 2)):
                    if not (0 <= px < self.w and 0 <= py < self.h):
                        continue
                    d = math.hypot(px - x, py - y)
                    a = clamp01(radius + 0.5 - d)
                    if a <= 0:
                        continue
                    k = 0.8 + 0.2 * clamp01((px - x) / (radius + 1e-6) + 0.5)
                    self.r[py][px] += (col[0] * k - self.r[py][px]) * a
                    self.g[py][px] += (col[1] * k - self.g[py][px]) * a
                    self.b[py][px] += (col[2] * k - self.b[py][px]) * a

    def finish(self):
        """Vignette and film grain; the RGB bytes of the picture, row by row."""
        w, h = self.w, self.h
        rng = self.rng
        grain = rng.randbytes(w * 2 + 7919)
        vx = [((x - w / 2) / (w / 2)) ** 2 for x in range(w)]
        rows = []
        for y in range(h):
            vy = ((y - h / 2) / (h / 2)) ** 2
            off = (y * 2971) % 7919
            rr, gg, bb = self.r[y], self.g[y], self.b[y]
            out = bytearray(w * 3)
            for x in range(w):
                k = 1.0 - 0.28 * (vx[x] + vy) * 0.5
                n = (grain[off + x] - 128) * 0.045
                r = rr[x] * k + n
                g = gg[x] * k + n
                b = bb[x] * k + n
                out[3 * x] = 0 if r < 0 else (255 if r > 255 else int(r + 0.5))
                out[3 * x + 1] = 0 if g < 0 else (255 if g > 255 else int(g + 0.5))
                out[3 * x + 2] = 0 if b < 0 else (255 if b > 255 else int(b + 0.5))
            rows.append(bytes(out))
        return rows


def write_png(path, width, height, rows):
    """8-bit RGB, no alpha, every row filtered with Sub."""
    raw = bytearray()
    for row in rows:
        raw.append(1)
        prev = row[:3]
        raw += prev
        # Sub: each byte less the one three to its left.
        raw += bytes((a - b) & 255 for a, b in zip(row[3:], row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="PNG file to write")
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    args = parser.parse_args()
    if args.width < 64 or args.height < 48:
        sys.exit("draw_sample: the picture must be at least 64x48")
    scene = Scene(args.width, args.height)
    scene.sky()
    scene.mountains()
    scene.hills()
    scene.trees()
    scene.lake()
    scene.meadow()
    scene.flowers()
    scene.stones()
    folder = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(folder, exist_ok=True)
    write_png(args.out, args.width, args.height, scene.finish())


if __name__ == "__main__":
    main()
