#!/usr/bin/env python3
"""Draws the icons of the recommended-games panel into assets/DefaultRecApps/Icons as PNG,
and the main menu's button that opens the panel (assets/Textures/BTN_MoreGames.svg).

The panel downloads PNG pictures only, and the server serves these same files, so they are
drawn here pixel by pixel (signed distances, one pixel of anti-aliasing) and written with zlib:
no image library is needed. Each app has a normal icon and a darker, pressed "selected" one;
the rating prompt has an empty and a full star.
Run from anywhere: python3 tools/assets/make-rec-icons.py
"""

import math
import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "DefaultRecApps", "Icons")
SIZE = 256


def hexc(h, a=1.0):
    return (int(h[1:3], 16) / 255, int(h[3:5], 16) / 255, int(h[5:7], 16) / 255, a)


def write_png(name, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            r, g, b, a = pixels[y * w + x]
            raw += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def cover(d):
    """Coverage of a pixel at signed distance d (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def over(dst, src, a):
    """src colour with opacity a over dst (straight alpha)."""
    sa = src[3] * a
    da = dst[3]
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0, 0, 0, 0)
    mix = [(src[i] * sa + dst[i] * da * (1 - sa)) / oa for i in range(3)]
    return (mix[0], mix[1], mix[2], oa)


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def polygon(x, y, pts):
    """Signed distance to a closed polygon (even-odd inside test)."""
    d = min(segment_distance(x, y, *pts[i], *pts[(i + 1) % len(pts)]) for i in range(len(pts)))
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return -d if inside else d


def heart(x, y, cx, cy, s):
    """A heart of about 2s across: two circles over a triangle."""
    return min(circle(x, y, cx - s * 0.5, cy - s * 0.25, s * 0.55),
               circle(x, y, cx + s * 0.5, cy - s * 0.25, s * 0.55),
               polygon(x, y, [(cx - s * 1.02, cy - s * 0.05), (cx + s * 1.02, cy - s * 0.05),
                              (cx, cy + s * 1.05)]))


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def render(w, h, layers):
    """layers: list of (distance function, colour function(x, y))."""
    pixels = []
    for py in range(h):
        for px in range(w):
            x, y = px + 0.5, py + 0.5
            c = (0, 0, 0, 0)
            for dist, colour in layers:
                a = cover(dist(x, y))
                if a > 0:
                    c = over(c, colour(x, y), a)
            pixels.append(c)
    return pixels


def vertical(top, bottom, y0, y1):
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(4))
    return colour


def flat(c):
    return lambda x, y: c


def tile(top, bottom, pressed):
    """The rounded app tile with a soft shadow; pressed tiles are darker and sit lower."""
    k = 0.78 if pressed else 1.0
    top = tuple(v * k for v in top[:3]) + (1,)
    bottom = tuple(v * k for v in bottom[:3]) + (1,)
    dy = 6 if pressed else 0
    shadow = (0, 0, 0, 0.35)
    return [
        (lambda x, y: rounded_box(x, y, 128, 136, 112, 112, 44) - 2, flat(shadow)),
        (lambda x, y: rounded_box(x, y, 128, 124 + dy, 112, 112, 44),
         vertical(top, bottom, 12 + dy, 236 + dy)),
    ], dy


def solitaire(pressed):
    layers, dy = tile(hexc("#4CC38A"), hexc("#1F7F49"), pressed)
    card = hexc("#FFFDF6")
    red = hexc("#E5484D")
    layers += [
        (lambda x, y: rounded_box(x, y, 108, 130 + dy, 50, 70, 12), flat(hexc("#C7B28C"))),
        (lambda x, y: rounded_box(x, y, 148, 118 + dy, 50, 70, 12), flat(card)),
        (lambda x, y: heart(x, y, 148, 116 + dy, 24), flat(red)),
        (lambda x, y: heart(x, y, 118, 72 + dy, 8), flat(red)),
    ]
    return layers


def sudoku(pressed):
    layers, dy = tile(hexc("#5BC8FF"), hexc("#1D7FB8"), pressed)
    paper = hexc("#FFFDF6")
    ink = hexc("#1D4F5E")
    layers.append((lambda x, y: rounded_box(x, y, 128, 124 + dy, 72, 72, 10), flat(paper)))

    def grid(x, y):
        gx = min(abs(x - (56 + 48 * i)) for i in range(4)) - (2.5 if True else 0)
        gy = min(abs(y - (52 + dy + 48 * i)) for i in range(4)) - 2.5
        inside = rounded_box(x, y, 128, 124 + dy, 72, 72, 10)
        return max(min(gx, gy), inside)

    layers.append((grid, flat(ink)))
    gold = hexc("#F4B93A")
    layers.append((lambda x, y: rounded_box(x, y, 80, 76 + dy, 18, 18, 4), flat(gold)))
    layers.append((lambda x, y: rounded_box(x, y, 176, 172 + dy, 18, 18, 4), flat(gold)))
    layers.append((lambda x, y: circle(x, y, 128, 124 + dy, 14), flat(ink)))
    return layers


def backgammon(pressed):
    layers, dy = tile(hexc("#F5962A"), hexc("#B85F10"), pressed)
    board = hexc("#F6E9CF")
    dark = hexc("#5A3A22")
    red = hexc("#E5484D")
    layers.append((lambda x, y: rounded_box(x, y, 128, 124 + dy, 80, 80, 14), flat(board)))
    for i, colour in enumerate((dark, red, dark, red)):
        x0 = 56 + 36 * i
        layers.append((lambda x, y, x0=x0: polygon(x, y, [(x0, 46 + dy), (x0 + 36, 46 + dy),
                                                          (x0 + 18, 118 + dy)]), flat(colour)))
        layers.append((lambda x, y, x0=x0: polygon(x, y, [(x0, 202 + dy), (x0 + 36, 202 + dy),
                                                          (x0 + 18, 130 + dy)]),
                       flat(red if colour == dark else dark)))
    ebony = hexc("#2E2A33")
    ivory = hexc("#FFFDF6")
    layers.append((lambda x, y: circle(x, y, 110, 166 + dy, 24), flat(ebony)))
    layers.append((lambda x, y: circle(x, y, 150, 82 + dy, 24), flat(ivory)))
    layers.append((lambda x, y: abs(circle(x, y, 150, 82 + dy, 24)) - 1.5, flat(hexc("#9E8863"))))
    return layers


def star(full):
    pts = star_points(64, 68, 58, 24)
    edge = hexc("#B97A14")
    layers = [(lambda x, y: polygon(x, y, pts) - 3, flat(edge))]
    fill = vertical(hexc("#FFE38A"), hexc("#F4B93A"), 10, 120) if full else flat(hexc("#F6E9CF"))
    layers.append((lambda x, y: polygon(x, y, pts) + 2, fill))
    return layers


# The main menu's button that opens the panel: the round cream button of the menu with four
# small app tiles, drawn as the other menu buttons are (tools/assets/make-art.py).
MORE_GAMES_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="140" height="140" viewBox="0 0 140 140">
<defs>
<linearGradient id="fc" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#FFFBF2"/><stop offset="1" stop-color="#F6E9CF"/></linearGradient>
<linearGradient id="gs" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#FFFFFF" stop-opacity="0.6"/><stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></linearGradient>
</defs>
<circle cx="70" cy="77" r="64" fill="#000000" fill-opacity="0.25"/>
<circle cx="70" cy="74" r="64" fill="#C9AB7C" />
<circle cx="70" cy="68" r="62" fill="url(#fc)" />
<ellipse cx="70" cy="36" rx="40" ry="20" fill="url(#gs)" />
<rect x="38" y="36" width="28" height="28" rx="7" ry="7" fill="#35B86E" />
<rect x="74" y="36" width="28" height="28" rx="7" ry="7" fill="#3FB4F0" />
<rect x="38" y="72" width="28" height="28" rx="7" ry="7" fill="#F5962A" />
<rect x="74" y="72" width="28" height="28" rx="7" ry="7" fill="#5A3A22" />
</svg>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(ROOT, "assets", "Textures", "BTN_MoreGames.svg"), "w") as f:
        f.write(MORE_GAMES_SVG)
    for name, draw in (("solitaire", solitaire), ("sudoku", sudoku), ("backgammon", backgammon)):
        for pressed, suffix in ((False, "normal"), (True, "selected")):
            write_png(f"rec_{name}_{suffix}", SIZE, SIZE, render(SIZE, SIZE, draw(pressed)))
    write_png("rec_star_empty", 128, 128, render(128, 128, star(False)))
    write_png("rec_star_full", 128, 128, render(128, 128, star(True)))
    print("wrote", sorted(os.listdir(OUT)))


if __name__ == "__main__":
    main()
