#!/usr/bin/env python3
"""Draws every SVG sprite of the game into assets/Textures.

Everything is plain shapes and gradients so that SDL_image's SVG reader renders it as drawn:
paths, circles, ellipses, rects, linear and radial gradients; no filters, text, CSS or links.
Sizes are canvas units of the 1080x1920 portrait layout (an SVG loads at its natural size).
Run from anywhere: python3 tools/assets/make-art.py
"""

import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "Textures")

# Palette: a warm walnut-and-maple board, ivory and ebony tokens, gold for kings and rewards,
# a calm deep-teal menu, orange primary buttons and cream panels.
P = {
    "frame_hi": "#6B4427", "frame": "#4A2D18", "frame_lo": "#2E1B0E", "inlay": "#D9A441",
    "light_hi": "#F6E4C3", "light": "#EBD2A6", "dark_hi": "#A56B3F", "dark": "#85532F",
    "ivory_hi": "#FFFDF6", "ivory": "#F1E6CF", "ivory_lo": "#C7B28C", "ivory_edge": "#9E8863",
    "ebony_hi": "#5B5662", "ebony": "#2E2A33", "ebony_lo": "#18161C", "ebony_edge": "#0C0B0E",
    "gold_hi": "#FFE38A", "gold": "#F4B93A", "gold_lo": "#B97A14",
    "green_hi": "#7BE3A8", "green": "#35B86E", "green_lo": "#1F7F49",
    "blue_hi": "#9BE0FF", "blue": "#3FB4F0", "blue_lo": "#1D7FB8",
    "red_hi": "#FF8A80", "red": "#E5484D", "red_lo": "#A8262B",
    "gray_hi": "#E4E2DE", "gray": "#A9A49C", "gray_lo": "#716C64",
    "teal_hi": "#2C6E7E", "teal": "#1D4F5E", "teal_lo": "#102F3A",
    "orange_hi": "#FFC766", "orange": "#F5962A", "orange_lo": "#B85F10",
    "cream_hi": "#FFFBF2", "cream": "#F6E9CF", "cream_lo": "#C9AB7C",
    "brown": "#5A3A22", "brown_lo": "#3A2414", "white": "#FFFFFF", "black": "#000000",
}

written = []


def svg(name, w, h, body, defs=""):
    """Writes one file; viewBox equals the natural size so coordinates are canvas units."""
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n')
    if defs:
        text += f"<defs>\n{defs}</defs>\n"
    text += body + "</svg>\n"
    path = os.path.join(OUT, name + ".svg")
    with open(path, "w") as f:
        f.write(text)
    written.append(name)


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "")
                + "/>" for o, c, a in norm(stops))
    return (f'<linearGradient id="{gid}" x1="{pc(x1)}" y1="{pc(y1)}" x2="{pc(x2)}" y2="{pc(y2)}">'
            f'{s}</linearGradient>\n')


def rad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "")
                + "/>" for o, c, a in norm(stops))
    return f'<radialGradient id="{gid}" cx="{pc(cx)}" cy="{pc(cy)}" r="{pc(r)}">{s}</radialGradient>\n'


def pc(v):
    """Gradient geometry as percentages: SDL_image's reader takes bare numbers as user units."""
    return f"{v * 100:g}%"


def norm(stops):
    return [(s[0], s[1], s[2] if len(s) > 2 else 1) for s in stops]


def f(v):
    return f"{v:.1f}".rstrip("0").rstrip(".")


def circle(cx, cy, r, fill, extra=""):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}" {extra}/>\n'


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}" {extra}/>\n'


def rect(x, y, w, h, fill, r=0, extra=""):
    return (f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" ry="{f(r)}" '
            f'fill="{fill}" {extra}/>\n')


def ring(cx, cy, r, color, width, extra=""):
    return (f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="none" stroke="{color}" '
            f'stroke-width="{f(width)}" {extra}/>\n')


def path(d, fill, extra=""):
    return f'<path d="{d}" fill="{fill}" {extra}/>\n'


def poly(points):
    return "M" + " L".join(f"{f(x)} {f(y)}" for x, y in points) + " Z"


def arc_path(cx, cy, r, a0, a1):
    """Open arc from angle a0 to a1 (degrees, clockwise from 12 o'clock)."""
    def pt(a):
        t = math.radians(a)
        return cx + r * math.sin(t), cy - r * math.cos(t)
    x0, y0 = pt(a0)
    x1, y1 = pt(a1)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return f"M{f(x0)} {f(y0)} A{f(r)} {f(r)} 0 {large} 1 {f(x1)} {f(y1)}"


def star_points(cx, cy, ro, ri, n=5, rot=0):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return pts


def g(inner, transform="", extra=""):
    t = f' transform="{transform}"' if transform else ""
    return f"<g{t} {extra}>\n{inner}</g>\n"


# ---------------------------------------------------------------- board

SQ = 122          # one square
FRAME = 32        # frame around the squares
BOARD = SQ * 8 + 2 * FRAME


def square_defs():
    return (lin("sl", [(0, P["light_hi"]), (1, P["light"])], 0, 0, 1, 1)
            + lin("sd", [(0, P["dark_hi"]), (1, P["dark"])], 0, 0, 1, 1))


def grain_d(x, y, w, h, seed):
    """Path data of a few soft wood-grain strokes across a square."""
    d = ""
    for i in range(3):
        yy = y + h * (0.22 + 0.28 * i) + ((seed * 7 + i * 5) % 9) - 4
        bend = ((seed * 13 + i * 3) % 11) - 5
        d += f"M{f(x + 6)} {f(yy)} Q{f(x + w / 2)} {f(yy + bend)} {f(x + w - 6)} {f(yy - bend / 2)} "
    return d


def grain(d, color):
    return (f'<path d="{d.strip()}" fill="none" stroke="{color}" stroke-width="2" stroke-opacity="0.18" '
            'stroke-linecap="round"/>\n')


def make_board():
    defs = (square_defs()
            + lin("fr", [(0, P["frame_hi"]), (0.5, P["frame"]), (1, P["frame_lo"])], 0, 0, 1, 1)
            + lin("sh", [(0, P["black"], 0.3), (1, P["black"], 0)]))
    body = rect(0, 0, BOARD, BOARD, "url(#fr)", 26)
    body += rect(6, 6, BOARD - 12, BOARD - 12, "none", 21,
                 f'stroke="{P["frame_hi"]}" stroke-width="3" stroke-opacity="0.7"')
    body += rect(FRAME - 9, FRAME - 9, SQ * 8 + 18, SQ * 8 + 18, "none", 6,
                 f'stroke="{P["inlay"]}" stroke-width="4"')
    # The light wood fills the field; dark squares and the grain of each kind go over it.
    body += rect(FRAME, FRAME, SQ * 8, SQ * 8, "url(#sl)")
    dark_d, light_g, dark_g = "", "", ""
    for row in range(8):
        for col in range(8):
            x, y = FRAME + col * SQ, FRAME + row * SQ
            if (row + col) % 2 == 1:  # the bottom-left square is dark, as on every draughts board
                dark_d += f"M{x} {y} h{SQ} v{SQ} h-{SQ} Z "
                dark_g += grain_d(x, y, SQ, SQ, row * 8 + col)
            else:
                light_g += grain_d(x, y, SQ, SQ, row * 8 + col)
    body += path(dark_d.strip(), "url(#sd)")
    body += grain(light_g, P["dark"]) + grain(dark_g, P["brown_lo"])
    # A soft shadow under the top edge of the frame gives the field depth.
    body += rect(FRAME, FRAME, SQ * 8, 14, "url(#sh)")
    svg("BRD_Board", BOARD, BOARD, body, defs)

    for name, fill, gcol, seed in (("BRD_Square_Light", "url(#sl)", P["dark"], 3),
                                   ("BRD_Square_Dark", "url(#sd)", P["brown_lo"], 5)):
        svg(name, SQ, SQ, rect(0, 0, SQ, SQ, fill) + grain(grain_d(0, 0, SQ, SQ, seed), gcol), square_defs())

    frame = rect(0, 0, BOARD, BOARD, "url(#fr)", 26)
    frame += rect(6, 6, BOARD - 12, BOARD - 12, "none", 21,
                  f'stroke="{P["frame_hi"]}" stroke-width="3" stroke-opacity="0.7"')
    frame += rect(FRAME - 9, FRAME - 9, SQ * 8 + 18, SQ * 8 + 18, "none", 6,
                  f'stroke="{P["inlay"]}" stroke-width="4"')
    frame += rect(FRAME, FRAME, SQ * 8, SQ * 8, P["brown_lo"])
    svg("BRD_Frame", BOARD, BOARD, frame,
        lin("fr", [(0, P["frame_hi"]), (0.5, P["frame"]), (1, P["frame_lo"])], 0, 0, 1, 1))


# ---------------------------------------------------------------- tokens

TK = 110


def crown(cx, cy, s, fill, stroke=None, sw=0):
    """A three-pointed crown centred on (cx, cy), s = width."""
    h = s * 0.72
    x0, y0 = cx - s / 2, cy - h / 2
    pts = [(x0, y0 + h * 0.78), (x0 + s * 0.04, y0 + h * 0.18), (x0 + s * 0.3, y0 + h * 0.5),
           (cx, y0), (x0 + s * 0.7, y0 + h * 0.5), (x0 + s * 0.96, y0 + h * 0.18),
           (x0 + s, y0 + h * 0.78)]
    st = f'stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round"' if stroke else ""
    out = path(poly(pts), fill, st)
    out += rect(x0, y0 + h * 0.8, s, h * 0.2, fill, h * 0.06, st)
    for x, y in ((x0 + s * 0.04, y0 + h * 0.14), (cx, y0 - h * 0.04), (x0 + s * 0.96, y0 + h * 0.14)):
        out += circle(x, y, s * 0.075, fill, st)
    return out


def token_body(kind, size=TK):
    """The token's layers in a size x size box; kind 'ivory' or 'ebony'."""
    c = size / 2
    r = size * 0.45
    hi, mid, lo, edge = (P[kind + "_hi"], P[kind], P[kind + "_lo"], P[kind + "_edge"])
    defs = (rad("face", [(0, hi), (0.75, mid), (1, lo)], 0.4, 0.35, 0.75)
            + lin("side", [(0, lo), (1, edge)])
            + lin("gloss", [(0, P["white"], 0.55 if kind == "ivory" else 0.35), (1, P["white"], 0)]))
    body = ellipse(c, c + r * 0.2, r * 1.02, r * 1.0, P["black"], 'fill-opacity="0.28"')
    body += circle(c, c + r * 0.12, r, "url(#side)")
    body += circle(c, c - r * 0.02, r, "url(#face)")
    groove = lo if kind == "ivory" else P["ebony_edge"]
    shine = P["white"] if kind == "ivory" else hi
    body += ring(c, c - r * 0.02, r * 0.78, groove, size * 0.03, 'stroke-opacity="0.55"')
    body += ring(c, c - r * 0.02 + size * 0.012, r * 0.78, shine, size * 0.012, 'stroke-opacity="0.6"')
    body += ring(c, c - r * 0.02, r * 0.55, groove, size * 0.02, 'stroke-opacity="0.35"')
    body += ellipse(c - r * 0.12, c - r * 0.45, r * 0.62, r * 0.34, "url(#gloss)")
    return defs, body


def token(name, kind, king, size=TK):
    defs, body = token_body(kind, size)
    if king:
        defs += lin("gold", [(0, P["gold_hi"]), (0.6, P["gold"]), (1, P["gold_lo"])])
        c = size / 2
        body += g(crown(c, c + 1.5, size * 0.44, P["black"]), "", 'opacity="0.25"')
        body += crown(c, c - 1, size * 0.44, "url(#gold)", P["gold_lo"], 1.6)
    svg(name, size, size, body, defs)


def make_tokens():
    for colour, kind in (("WHT", "ivory"), ("BLK", "ebony")):
        token(f"TKN_{colour}_Man", kind, False)
        token(f"TKN_{colour}_King", kind, True)
    # The names the game's screens load; same drawings as the TKN_ set.
    token("MVP_token_WHT_256", "ivory", False)
    token("MVP_token_DRK_256", "ebony", False)
    token("mockUp_gamepieceKingWHT", "ivory", True)
    token("mockUp_gamepieceKinkDRK", "ebony", True)

    # The draw token: half ivory, half ebony.
    c, r = TK / 2, TK * 0.45
    defs = (lin("iv", [(0, P["ivory_hi"]), (1, P["ivory_lo"])])
            + lin("eb", [(0, P["ebony_hi"]), (1, P["ebony_lo"])])
            + lin("gloss", [(0, P["white"], 0.45), (1, P["white"], 0)]))
    body = ellipse(c, c + r * 0.2, r * 1.02, r, P["black"], 'fill-opacity="0.28"')
    body += circle(c, c + r * 0.12, r, P["ebony_edge"])
    body += path(f"M{f(c)} {f(c - r * 1.02)} A{f(r)} {f(r)} 0 0 0 {f(c)} {f(c + r * 0.98)} Z", "url(#iv)")
    body += path(f"M{f(c)} {f(c - r * 1.02)} A{f(r)} {f(r)} 0 0 1 {f(c)} {f(c + r * 0.98)} Z", "url(#eb)")
    body += ring(c, c - r * 0.02, r * 0.78, P["gray"], 3, 'stroke-opacity="0.6"')
    body += path(f"M{f(c)} {f(c - r)} L{f(c)} {f(c + r * 0.96)}", "none",
                 f'stroke="{P["gold"]}" stroke-width="3"')
    body += ellipse(c - r * 0.12, c - r * 0.45, r * 0.62, r * 0.34, "url(#gloss)")
    svg("tokenDraw", TK, TK, body, defs)

    # An empty tray slot: a faint dashed circle (the tray shows it before the first capture).
    svg("empty128", 128, 128, ring(64, 64, 40, P["brown"], 4,
                                   'stroke-opacity="0.35" stroke-dasharray="10 8"'))


def tray_frame(kind, n, right_to_left):
    """Captured-token tray frame showing n tokens (n 1..12) as an overlapping row."""
    w, h, t, step = 456, 56, 44, 37
    c = t / 2
    out = rect(0, 0, w, h, P["brown_lo"], h / 2, 'fill-opacity="0.35"')
    for i in range(n):
        x = (w - 8 - t - i * step) if right_to_left else (8 + i * step)
        y = (h - t) / 2
        out += circle(x + c, y + c + 2.5, c * 0.92, P[kind + "_edge"])
        out += circle(x + c, y + c, c * 0.92, "url(#tf)")
        out += ring(x + c, y + c, c * 0.62, P[kind + "_lo"], 2, 'stroke-opacity="0.6"')
    return out


def make_trays():
    for colour, kind, rtl, sheet in (("WHT", "ivory", True, "tokenCounter_WHT_right2left"),
                                     ("BLK", "ebony", False, "tokenCounter_BLK_left2right")):
        defs = rad("tf", [(0, P[kind + "_hi"]), (0.8, P[kind]), (1, P[kind + "_lo"])], 0.4, 0.35, 0.75)
        # One file per frame, frame index n-1 shows n tokens; and the whole sheet as one column.
        whole = ""
        for n in range(1, 13):
            frame = tray_frame(kind, n, rtl)
            svg(f"{sheet}_{n - 1}", 456, 56, frame, defs)
            whole += g(frame, f"translate(0 {56 * (n - 1)})")
        svg(sheet, 456, 56 * 12, whole, defs)


# ---------------------------------------------------------------- board overlays

def make_overlays():
    c = SQ / 2
    # Selectable: a soft golden glow under the token.
    svg("FX_HighlightSelectable", SQ, SQ,
        circle(c, c, 58, "url(#gl)") + ring(c, c, 51, P["gold_hi"], 3, 'stroke-opacity="0.8"'),
        rad("gl", [(0, P["gold"], 0), (0.7, P["gold"], 0.0), (0.85, P["gold"], 0.55), (1, P["gold"], 0)]))
    # Selected: a bright double ring.
    svg("FX_HighlightSelected", SQ, SQ,
        circle(c, c, 60, "url(#gl)") + ring(c, c, 53, P["blue_hi"], 7) + ring(c, c, 57.5, P["blue_lo"], 2.5)
        + ring(c, c, 48.5, P["white"], 2, 'stroke-opacity="0.8"'),
        rad("gl", [(0, P["blue"], 0), (0.75, P["blue"], 0), (0.9, P["blue"], 0.5), (1, P["blue"], 0)]))
    for suffix, hue in (("", "green"), ("Gray", "gray")):
        hi, mid, lo = P[hue + "_hi"], P[hue], P[hue + "_lo"]
        defs = rad("dot", [(0, hi), (0.7, mid), (1, lo)], 0.4, 0.35, 0.7)
        # Move target: a glossy dot in the middle of the square.
        svg(f"FX_MoveTarget{suffix}", SQ, SQ,
            circle(c, c + 2, 19, P["black"], 'fill-opacity="0.22"') + circle(c, c, 18, "url(#dot)")
            + ellipse(c - 4, c - 7, 8, 5, P["white"], 'fill-opacity="0.5"'), defs)
        # Last target of a move: the landing square, a tinted square with a ring and dot.
        svg(f"FX_LastMoveTarget{suffix}", SQ, SQ,
            rect(4, 4, SQ - 8, SQ - 8, mid, 14, 'fill-opacity="0.22"')
            + rect(4, 4, SQ - 8, SQ - 8, "none", 14, f'stroke="{hi}" stroke-width="4"')
            + ring(c, c, 30, mid, 6) + circle(c, c, 14, "url(#dot)"), defs)
    for suffix, hue in (("", "red"), ("Gray", "gray")):
        hi, mid, lo = P[hue + "_hi"], P[hue], P[hue + "_lo"]
        ticks = ""
        for a in (0, 90, 180, 270):
            ticks += path(poly([(c - 7, 2), (c + 7, 2), (c, 14)]), mid,
                          f'transform="rotate({a} {f(c)} {f(c)})"')
        # Capture target: a red reticle over the token to be taken.
        svg(f"FX_CaptureTarget{suffix}", SQ, SQ,
            circle(c, c, 56, "url(#gl)") + ring(c, c, 50, mid, 6) + ring(c, c, 50, hi, 2)
            + ring(c, c, 44, lo, 2, 'stroke-opacity="0.6" stroke-dasharray="8 6"') + ticks,
            rad("gl", [(0, mid, 0), (0.7, mid, 0.05), (0.9, mid, 0.45), (1, mid, 0)]))
    # Refused tap: a grey-red cross in a circle.
    x = ""
    for a in (45, -45):
        x += rect(c - 5, c - 24, 10, 48, P["white"], 5, f'transform="rotate({a} {f(c)} {f(c)})"')
    svg("FX_EmptySelection", SQ, SQ,
        circle(c, c + 2, 34, P["black"], 'fill-opacity="0.25"') + circle(c, c, 34, "url(#rb)")
        + ring(c, c, 32, P["white"], 3, 'stroke-opacity="0.7"') + x,
        rad("rb", [(0, P["red_hi"]), (1, P["red_lo"])], 0.4, 0.35, 0.75))

    # Cracking: four frames of cracks spreading over the token (drawn over a 110 token, square-sized).
    cracks = [
        [(61, 30, 58, 48), (58, 48, 66, 60)],
        [(66, 60, 54, 72), (58, 48, 44, 50), (66, 60, 80, 64)],
        [(54, 72, 58, 90), (44, 50, 34, 42), (80, 64, 88, 78), (44, 50, 40, 66)],
        [(58, 90, 52, 100), (34, 42, 26, 46), (88, 78, 96, 74), (40, 66, 28, 74), (61, 30, 70, 20)],
    ]
    so_far = []
    for i, step in enumerate(cracks):
        so_far += step
        body = ""
        width = 3.2
        for x0, y0, x1, y1 in so_far:
            body += (f'<path d="M{x0} {y0} L{x1} {y1}" fill="none" stroke="{P["black"]}" '
                     f'stroke-width="{f(width + 2)}" stroke-opacity="0.55" stroke-linecap="round"/>\n')
            body += (f'<path d="M{x0 + 1} {y0 + 1} L{x1 + 1} {y1 + 1}" fill="none" stroke="{P["white"]}" '
                     f'stroke-width="1.4" stroke-opacity="0.7" stroke-linecap="round"/>\n')
        body = circle(c, c, 50, P["red"], f'fill-opacity="{0.04 * (i + 1):.2f}"') + body
        svg(f"FX_TokenCracking_{i}", SQ, SQ, body)

    # Destruction: a burst of shards and a flash, four frames growing and fading.
    size = 244
    cc = size / 2
    for i in range(4):
        t = (i + 1) / 4
        body = circle(cc, cc, 40 + 70 * t, "url(#fl)", f'opacity="{f(1 - 0.7 * t)}"')
        for k in range(10):
            a = math.radians(k * 36 + 12)
            d = 30 + 80 * t
            sx, sy = cc + d * math.sin(a), cc - d * math.cos(a)
            s = 10 * (1.2 - 0.5 * t)
            pts = [(sx, sy - s), (sx + s * 0.7, sy + s * 0.3), (sx - s * 0.5, sy + s * 0.6)]
            col = P["gold_hi"] if k % 2 else P["white"]
            body += path(poly(pts), col, f'opacity="{f(1 - 0.8 * t)}" transform="rotate({k * 50} {f(sx)} {f(sy)})"')
        for k in range(8):
            a = math.radians(k * 45)
            r0, r1 = 20 + 60 * t, 40 + 75 * t
            body += (f'<path d="M{f(cc + r0 * math.sin(a))} {f(cc - r0 * math.cos(a))} '
                     f'L{f(cc + r1 * math.sin(a))} {f(cc - r1 * math.cos(a))}" fill="none" '
                     f'stroke="{P["gold_hi"]}" stroke-width="{f(6 - 4 * t)}" stroke-linecap="round" '
                     f'opacity="{f(1 - 0.85 * t)}"/>\n')
        svg(f"FX_TokenDestruction_{i}", size, size, body,
            rad("fl", [(0, P["white"], 0.95), (0.45, P["gold_hi"], 0.7), (1, P["gold"], 0)]))

    # Multiple-capture trails: a golden comet streak from the token's square towards a corner.
    size = 2 * SQ
    cc = size / 2
    dirs = {"TL": (-1, -1), "TR": (1, -1), "BL": (-1, 1), "BR": (1, 1)}
    for key, (dx, dy) in dirs.items():
        ang = math.degrees(math.atan2(dx, -dy))
        streak = path(f"M{f(cc - 24)} {f(cc)} Q{f(cc - 16)} {f(cc - 70)} {f(cc)} {f(cc - 150)} "
                      f"Q{f(cc + 16)} {f(cc - 70)} {f(cc + 24)} {f(cc)} A24 24 0 0 1 {f(cc - 24)} {f(cc)} Z",
                      "url(#tr)")
        streak += path(f"M{f(cc - 8)} {f(cc)} Q{f(cc - 4)} {f(cc - 50)} {f(cc)} {f(cc - 110)} "
                       f"Q{f(cc + 4)} {f(cc - 50)} {f(cc + 8)} {f(cc)} Z", "url(#tw)")
        sparks = ""
        for k, (off, dist, r) in enumerate(((-16, 40, 4), (14, 70, 3), (-10, 96, 3.5), (12, 24, 2.5))):
            sparks += path(poly(star_points(cc + off, cc - dist, r * 2.2, r * 0.8, 4)), P["gold_hi"])
        body = g(streak + sparks, f"rotate({f(ang)} {f(cc)} {f(cc)})")
        body += circle(cc, cc, 30, "url(#hd)")
        svg(f"FX_Trail_{key}", size, size, body,
            lin("tr", [(0, P["gold"], 0), (0.5, P["gold"], 0.55), (1, P["gold_hi"], 0.95)], 0, 0, 0, 1)
            + lin("tw", [(0, P["white"], 0), (1, P["white"], 0.9)], 0, 0, 0, 1)
            + rad("hd", [(0, P["white"], 0.9), (0.5, P["gold_hi"], 0.6), (1, P["gold"], 0)]))
    svg("FX_TrailSpark", 48, 48, path(poly(star_points(24, 24, 22, 7, 4)), "url(#sp)")
        + circle(24, 24, 5, P["white"]),
        rad("sp", [(0, P["white"]), (1, P["gold"])]))

    # Crowning: golden rays with a crown on top, sized to spill over the square.
    size = 260
    cc = size / 2
    rays = ""
    for k in range(12):
        rays += path(poly([(cc - 9, cc), (cc, cc - 126), (cc + 9, cc)]), "url(#ry)",
                     f'transform="rotate({k * 30} {f(cc)} {f(cc)})"')
    body = circle(cc, cc, 110, "url(#gw)") + rays
    body += path(poly(star_points(cc, cc, 70, 56, 12)), P["gold"], 'fill-opacity="0.35"')
    defs = (rad("gw", [(0, P["gold_hi"], 0.9), (0.5, P["gold"], 0.45), (1, P["gold"], 0)])
            + lin("ry", [(0, P["gold_hi"], 0.0), (1, P["gold_hi"], 0.85)], 0, 0, 0, 1)
            + lin("gold", [(0, P["gold_hi"]), (0.6, P["gold"]), (1, P["gold_lo"])]))
    body += crown(cc, cc - 4, 96, "url(#gold)", P["gold_lo"], 3)
    for x, y, r in ((cc - 70, cc - 60, 9), (cc + 76, cc - 40, 7), (cc + 52, cc + 72, 8), (cc - 66, cc + 56, 6)):
        body += path(poly(star_points(x, y, r * 2, r * 0.6, 4)), P["white"])
    svg("FX_Crowning", size, size, body, defs)

    # Information bubbles: a rounded speech bubble pointing down at the player's container.
    bw, bh, tail = 560, 150, 26

    def bubble(fill_id, border, tail_x):
        d = (f"M24 0 H{bw - 24} Q{bw} 0 {bw} 24 V{bh - 24} Q{bw} {bh} {bw - 24} {bh} "
             f"H{tail_x + 22} L{tail_x} {bh + tail} L{tail_x - 22} {bh} H24 Q0 {bh} 0 {bh - 24} V24 Q0 0 24 0 Z")
        shadow = g(path(d, P["black"], 'fill-opacity="0.25"'), "translate(0 6)")
        return shadow + path(d, fill_id, f'stroke="{border}" stroke-width="4"')
    for name, top, bot, border, tx in (("BBL_InfoWhite", P["cream_hi"], P["cream"], P["orange"], bw * 0.25),
                                       ("BBL_InfoBlack", P["teal_hi"], P["teal_lo"], P["gold"], bw * 0.75),
                                       ("BBL_DrawWarning", P["cream_hi"], P["cream"], P["red"], bw * 0.25)):
        svg(name, bw, bh + tail + 8, g(bubble("url(#bb)", border, tx), "translate(0 2)"),
            lin("bb", [(0, top), (1, bot)]))
    # The mandatory-capture indicator that pulses inside the bubble: a token with a red "!".
    defs, tb = token_body("ebony", 96)
    excl = rect(63, 12, 10, 24, P["white"], 5) + circle(68, 44, 5, P["white"])
    ind = tb + circle(68, 30, 24, P["red"], f'stroke="{P["white"]}" stroke-width="4"') + excl
    svg("ICO_MandatoryCapture", 96, 96, ind, defs)

    # Button highlight: a golden glowing frame around a primary button.
    w, h = 620, 200
    svg("FX_ButtonHighlight", w, h,
        rect(6, 6, w - 12, h - 12, "none", 70, f'stroke="{P["gold"]}" stroke-width="12" stroke-opacity="0.35"')
        + rect(14, 14, w - 28, h - 28, "none", 64, f'stroke="{P["gold_hi"]}" stroke-width="6"')
        + rect(20, 20, w - 40, h - 40, "none", 60, f'stroke="{P["white"]}" stroke-width="2" stroke-opacity="0.7"'))


# ---------------------------------------------------------------- end transitions and rewards

def make_transitions():
    W, H = 1080, 1920
    cx, cy = W / 2, 760
    for name, c0, c1, ray in (("TRN_Win", P["gold"], P["orange_lo"], P["gold_hi"]),
                              ("TRN_Loss", "#3B3F58", "#16182A", "#6E7398"),
                              ("TRN_Draw", P["teal_hi"], P["teal_lo"], P["cream"])):
        rays = ""
        for k in range(16):
            rays += path(poly([(cx - 70, cy - 1400), (cx, cy), (cx + 70, cy - 1400)]), ray,
                         f'fill-opacity="0.16" transform="rotate({k * 22.5} {f(cx)} {f(cy)})"')
        svg(name, W, H, rect(0, 0, W, H, "url(#bg)") + rays + circle(cx, cy, 380, "url(#gw)"),
            rad("bg", [(0, c0), (1, c1)], 0.5, 0.4, 0.8)
            + rad("gw", [(0, P["white"], 0.45), (1, P["white"], 0)]))

    # Trophy for the winner.
    defs = (lin("gold", [(0, P["gold_hi"]), (0.5, P["gold"]), (1, P["gold_lo"])], 0, 0, 1, 0)
            + lin("base", [(0, P["frame_hi"]), (1, P["frame_lo"])]))
    t = path("M70 40 H250 V70 Q250 190 160 210 Q70 190 70 70 Z", "url(#gold)")
    t += path("M72 60 Q20 60 26 110 Q32 160 96 170", "none",
              f'stroke="{P["gold"]}" stroke-width="16" stroke-linecap="round"')
    t += path("M248 60 Q300 60 294 110 Q288 160 224 170", "none",
              f'stroke="{P["gold"]}" stroke-width="16" stroke-linecap="round"')
    t += rect(145, 205, 30, 50, P["gold_lo"])
    t += rect(100, 250, 120, 24, "url(#gold)", 6)
    t += rect(80, 270, 160, 40, "url(#base)", 8)
    t += path("M105 55 Q110 150 150 190", "none", f'stroke="{P["white"]}" stroke-width="10" '
              'stroke-opacity="0.45" stroke-linecap="round"')
    t += path(poly(star_points(160, 115, 40, 17)), P["gold_hi"], f'stroke="{P["gold_lo"]}" stroke-width="3"')
    svg("FX_Trophy", 320, 320, t, defs)

    # The loss: a grey medal on a slack ribbon, its face cracked.
    defs = (lin("ms", [(0, P["gray_hi"]), (0.5, P["gray"]), (1, P["gray_lo"])], 0, 0, 1, 1)
            + lin("rb", [(0, "#4B5070"), (1, "#2A2D44")]))
    t = path(poly([(112, 20), (160, 20), (190, 150), (150, 150)]), "url(#rb)")
    t += path(poly([(208, 20), (160, 20), (130, 150), (170, 150)]), "url(#rb)")
    t += circle(160, 206, 92, P["black"], 'fill-opacity="0.25"')
    t += circle(160, 200, 92, P["gray_lo"])
    t += circle(160, 196, 86, "url(#ms)")
    t += ring(160, 196, 66, P["gray_lo"], 5, 'stroke-opacity="0.7"')
    t += path("M150 112 L172 160 L146 196 L178 236 L158 282", "none",
              f'stroke="{P["ebony"]}" stroke-width="7" stroke-linejoin="round" stroke-linecap="round"')
    t += path("M118 150 Q130 128 156 120", "none", f'stroke="{P["white"]}" stroke-width="9" '
              'stroke-opacity="0.5" stroke-linecap="round"')
    svg("FX_ResultLoss", 320, 320, t, defs)

    # The draw: an ivory and an ebony man side by side under a gold equals sign.
    defs = (lin("iv", [(0, P["ivory_hi"]), (1, P["ivory_lo"])])
            + lin("eb", [(0, P["ebony_hi"]), (1, P["ebony_lo"])])
            + lin("gd", [(0, P["gold_hi"]), (1, P["gold_lo"])]))
    t = ""
    for cx, fill, edge in ((112, "url(#iv)", P["ivory_edge"]), (208, "url(#eb)", P["ebony_edge"])):
        t += ellipse(cx, 232, 80, 24, P["black"], 'fill-opacity="0.25"')
        t += rect(cx - 76, 176, 152, 52, edge, 26)
        t += ellipse(cx, 178, 76, 40, fill)
        t += ring(cx, 178, 52, edge, 4, 'stroke-opacity="0.6"')
    t += rect(110, 62, 100, 22, "url(#gd)", 11)
    t += rect(110, 100, 100, 22, "url(#gd)", 11)
    svg("FX_ResultDraw", 320, 320, t, defs)

    # Firework burst.
    size = 300
    c = size / 2
    body = ""
    cols = [P["gold_hi"], P["red_hi"], P["blue_hi"], P["green_hi"]]
    for k in range(16):
        a = math.radians(k * 22.5)
        r0, r1 = 30, 120 + (k % 2) * 20
        body += (f'<path d="M{f(c + r0 * math.sin(a))} {f(c - r0 * math.cos(a))} L{f(c + r1 * math.sin(a))} '
                 f'{f(c - r1 * math.cos(a))}" fill="none" stroke="{cols[k % 4]}" stroke-width="6" '
                 'stroke-linecap="round"/>\n')
        body += circle(c + (r1 + 12) * math.sin(a), c - (r1 + 12) * math.cos(a), 6, cols[k % 4])
    body += circle(c, c, 18, P["white"])
    svg("FX_Firework", size, size, body)

    # Confetti piece and star, for result screens.
    svg("FX_Star", 96, 96, path(poly(star_points(48, 50, 44, 19)), "url(#st)",
                                f'stroke="{P["gold_lo"]}" stroke-width="3" stroke-linejoin="round"')
        + path(poly(star_points(44, 44, 16, 7)), P["white"], 'fill-opacity="0.5"'),
        lin("st", [(0, P["gold_hi"]), (1, P["gold"])]))


# ---------------------------------------------------------------- glyphs (100 x 100 box)

def glyph(name, col):
    sw = f'stroke="{col}" stroke-width="11" stroke-linecap="round" stroke-linejoin="round" fill="none"'
    if name == "home":
        return (path("M50 16 L88 48 L80 48 L80 84 L60 84 L60 62 L40 62 L40 84 L20 84 L20 48 L12 48 Z", col,
                     f'stroke="{col}" stroke-width="6" stroke-linejoin="round"'))
    if name == "restart":
        # A clockwise arrow round the circle with its gap at the upper right (a gap at the top
        # would read as a power switch).
        return (f'<path d="{arc_path(50, 52, 30, 75, 356)}" {sw}/>\n'
                + path(poly([(44, 8), (70, 22), (46, 38)]), col, f'stroke="{col}" stroke-width="4" stroke-linejoin="round"'))
    if name == "settings":
        pts = []
        for i in range(8):
            for da, r in ((-14, 30), (-8, 40), (8, 40), (14, 30)):
                a = math.radians(i * 45 + da)
                pts.append((50 + r * math.sin(a), 50 - r * math.cos(a)))
        d = poly(pts) + f" M50 36 A14 14 0 1 0 50 64 A14 14 0 1 0 50 36 Z"
        return path(d, col, 'fill-rule="evenodd"')
    if name in ("sound_on", "sound_off"):
        s = path("M14 38 H30 L52 18 V82 L30 62 H14 Z", col, f'stroke="{col}" stroke-width="5" stroke-linejoin="round"')
        if name == "sound_on":
            s += f'<path d="{arc_path(52, 50, 18, 50, 130)}" {sw.replace("11", "8")}/>\n'
            s += f'<path d="{arc_path(52, 50, 32, 45, 135)}" {sw.replace("11", "8")}/>\n'
        else:
            s += f'<path d="M64 36 L88 64 M88 36 L64 64" {sw.replace("11", "9")}/>\n'
        return s
    if name in ("anim_on", "anim_off"):
        s = circle(60, 50, 20, col)
        for y, x0 in ((34, 14), (50, 8), (66, 14)):
            s += f'<path d="M{x0} {y} L{x0 + 18} {y}" {sw.replace("11", "7")}/>\n'
        s += path(poly(star_points(82, 22, 10, 4, 4)), col)
        if name == "anim_off":
            s += f'<path d="M14 88 L88 12" {sw.replace("11", "9")}/>\n'
        return s
    if name == "back":
        return f'<path d="M60 18 L28 50 L60 82 M30 50 L82 50" {sw}/>\n'
    if name == "close":
        return f'<path d="M24 24 L76 76 M76 24 L24 76" {sw.replace("11", "13")}/>\n'
    if name == "info":
        return circle(50, 22, 9, col) + rect(42, 40, 16, 46, col, 7) + rect(34, 40, 16, 10, col, 4) \
            + rect(34, 76, 32, 10, col, 4)
    if name in ("profile", "friends"):
        def person(x, y, s):
            return circle(x, y - 16 * s, 16 * s, col) + path(
                f"M{f(x - 30 * s)} {f(y + 34 * s)} Q{f(x - 30 * s)} {f(y + 4 * s)} {f(x)} {f(y + 4 * s)} "
                f"Q{f(x + 30 * s)} {f(y + 4 * s)} {f(x + 30 * s)} {f(y + 34 * s)} Z", col)
        if name == "profile":
            return person(50, 44, 1.15)
        return g(person(66, 42, 0.9), "", 'opacity="0.75"') + person(40, 48, 1.0)
    if name == "leaderboard":
        return (rect(10, 48, 26, 40, col, 4) + rect(37, 28, 26, 60, col, 4) + rect(64, 58, 26, 30, col, 4)
                + path(poly(star_points(50, 14, 10, 4.5)), col))
    if name == "trophy":
        return (path("M28 14 H72 V30 Q72 58 50 62 Q28 58 28 30 Z", col)
                + f'<path d="M28 22 Q12 22 14 36 Q16 48 32 50 M72 22 Q88 22 86 36 Q84 48 68 50" {sw.replace("11", "6")}/>\n'
                + rect(45, 60, 10, 14, col) + rect(30, 74, 40, 12, col, 3))
    if name == "lock":
        return (f'<path d="M32 44 V32 A18 18 0 0 1 68 32 V44" {sw.replace("11", "10")}/>\n'
                + rect(22, 42, 56, 44, col, 8))
    if name == "check":
        return f'<path d="M20 52 L42 74 L82 28" {sw.replace("11", "13")}/>\n'
    if name == "star":
        return path(poly(star_points(50, 52, 42, 18)), col, f'stroke="{col}" stroke-width="4" stroke-linejoin="round"')
    if name == "mail":
        return (rect(12, 24, 76, 54, "none", 8, f'stroke="{col}" stroke-width="8"')
                + f'<path d="M16 30 L50 56 L84 30" {sw.replace("11", "8")}/>\n')
    if name == "share":
        return (circle(74, 22, 12, col) + circle(26, 50, 12, col) + circle(74, 78, 12, col)
                + f'<path d="M74 22 L26 50 L74 78" {sw.replace("11", "7")}/>\n')
    if name == "flag":
        return (rect(20, 12, 9, 78, col, 4)
                + path("M29 16 Q46 8 60 16 Q74 24 86 16 V56 Q74 64 60 56 Q46 48 29 56 Z", col))
    if name == "clock":
        return (ring(50, 50, 36, col, 9) + f'<path d="M50 28 L50 50 L66 60" {sw.replace("11", "8")}/>\n')
    if name == "rank_up":
        return path(poly([(50, 12), (86, 52), (64, 52), (64, 88), (36, 88), (36, 52), (14, 52)]), col,
                    f'stroke="{col}" stroke-width="4" stroke-linejoin="round"')
    if name == "rank_down":
        return g(glyph("rank_up", col), "rotate(180 50 50)")
    if name == "plus":
        return f'<path d="M50 18 L50 82 M18 50 L82 50" {sw.replace("11", "13")}/>\n'
    if name == "play":
        return path(poly([(32, 18), (82, 50), (32, 82)]), col, f'stroke="{col}" stroke-width="8" stroke-linejoin="round"')
    if name == "handshake":
        return (circle(36, 50, 24, col) + circle(64, 50, 24, col, 'fill-opacity="0.6"'))
    if name == "connection":
        return (f'<path d="{arc_path(50, 74, 56, -45, 45)}" {sw.replace("11", "9")}/>\n'
                + f'<path d="{arc_path(50, 74, 34, -45, 45)}" {sw.replace("11", "9")}/>\n' + circle(50, 74, 9, col))
    raise KeyError(name)


GLYPHS = ["home", "restart", "settings", "sound_on", "sound_off", "anim_on", "anim_off", "back", "close",
          "info", "friends", "leaderboard", "profile", "trophy", "lock", "check", "star", "mail", "share",
          "flag", "clock", "rank_up", "rank_down", "plus", "play", "connection"]


def camel(n):
    return "".join(p.capitalize() for p in n.split("_"))


# ---------------------------------------------------------------- buttons and controls

def make_buttons():
    # Rounded buttons: a face, a darker lip below it for depth and a soft gloss on top.
    w, h = 560, 150
    for name, hue, pressed in (("BTN_Primary", "orange", False), ("BTN_Primary_Pressed", "orange", True),
                               ("BTN_Secondary", "cream", False), ("BTN_Secondary_Pressed", "cream", True),
                               ("BTN_Green", "green", False), ("BTN_Green_Pressed", "green", True),
                               ("BTN_Disabled", "gray", False)):
        hi, mid, lo = P[hue + "_hi"], P[hue], P[hue + "_lo"]
        dy = 8 if pressed else 0
        body = rect(4, 16, w - 8, h - 20, P["black"], 56, 'fill-opacity="0.25"')
        body += rect(4, 12, w - 8, h - 18, lo, 56)
        body += rect(4, 4 + dy, w - 8, h - 22, "url(#fc)", 56)
        body += rect(24, 12 + dy, w - 48, (h - 22) * 0.42, "url(#gs)", 30)
        body += rect(5.5, 5.5 + dy, w - 11, h - 25, "none", 54,
                     f'stroke="{P["white"]}" stroke-width="3" stroke-opacity="0.35"')
        svg(name, w, h, body, lin("fc", [(0, hi), (1, mid)])
            + lin("gs", [(0, P["white"], 0.5), (1, P["white"], 0.05)]))

    # Round icon buttons: cream face, walnut glyph; 140 units across, above the 120 tap minimum.
    s = 140
    c = s / 2

    def round_button(glyph_name, hue="cream", glyph_col=None):
        hi, mid, lo = P[hue + "_hi"], P[hue], P[hue + "_lo"]
        gc = glyph_col or (P["brown"] if hue == "cream" else P["white"])
        body = circle(c, c + 7, 64, P["black"], 'fill-opacity="0.25"')
        body += circle(c, c + 4, 64, lo)
        body += circle(c, c - 2, 62, "url(#fc)")
        body += ellipse(c, c - 34, 40, 20, "url(#gs)")
        body += g(glyph(glyph_name, gc), f"translate({f(c - 34)} {f(c - 36)}) scale(0.68)")
        return body, lin("fc", [(0, hi), (1, mid)]) + lin("gs", [(0, P["white"], 0.6), (1, P["white"], 0)])
    for gname in ("home", "restart", "settings", "sound_on", "sound_off", "anim_on", "anim_off", "back",
                  "close", "info", "friends", "leaderboard", "profile", "share", "mail", "flag", "trophy"):
        body, defs = round_button(gname)
        svg(f"BTN_{camel(gname)}", s, s, body, defs)
    body, defs = round_button("close", "red")
    svg("BTN_CloseRed", s, s, body, defs)
    body, defs = round_button("play", "orange")
    svg("BTN_Play", s, s, body, defs)
    base = (circle(c, c + 7, 64, P["black"], 'fill-opacity="0.25"') + circle(c, c + 4, 64, P["cream_lo"])
            + circle(c, c - 2, 62, "url(#fc)") + ellipse(c, c - 34, 40, 20, "url(#gs)"))
    svg("BTN_Round", s, s, base, lin("fc", [(0, P["cream_hi"]), (1, P["cream"])])
        + lin("gs", [(0, P["white"], 0.6), (1, P["white"], 0)]))

    # Plain glyph icons (walnut, 100 box) for labels, lists and buttons drawn by widgets.
    for gname in GLYPHS:
        svg(f"ICO_{camel(gname)}", 100, 100, glyph(gname, P["brown"]))
    svg("ICO_Check_Green", 100, 100, circle(50, 50, 46, P["green"]) + g(glyph("check", P["white"]),
                                                                        "translate(15 15) scale(0.7)"))
    svg("ICO_RankUp_Green", 100, 100, glyph("rank_up", P["green"]))
    svg("ICO_RankDown_Red", 100, 100, glyph("rank_down", P["red"]))
    svg("ICO_OnlineDot", 40, 40, circle(20, 20, 17, P["green"], f'stroke="{P["white"]}" stroke-width="5"'))
    svg("ICO_OfflineDot", 40, 40, circle(20, 20, 17, P["gray"], f'stroke="{P["white"]}" stroke-width="5"'))

    # Toggle: track on/off and the knob; the knob sits at (5, 5) when off and (107, 5) when on.
    tw, th = 220, 124
    for name, hue in (("TGL_Track_On", "green"), ("TGL_Track_Off", "gray")):
        svg(name, tw, th, rect(0, 6, tw, th - 6, P[hue + "_lo"], 59) + rect(0, 0, tw, th - 6, "url(#tk)", 59)
            + rect(16, 10, tw - 32, 20, P["white"], 10, 'fill-opacity="0.25"'),
            lin("tk", [(0, P[hue]), (1, P[hue + "_hi"])]))
    svg("TGL_Knob", 108, 108, circle(54, 58, 48, P["black"], 'fill-opacity="0.25"') + circle(54, 53, 48, "url(#kn)")
        + ring(54, 53, 47, P["white"], 2), rad("kn", [(0, P["white"]), (1, P["cream"])], 0.4, 0.3, 0.8))
    # Check box (colour choice and the like).
    for name, on in (("TGL_Check_On", True), ("TGL_Check_Off", False)):
        body = rect(4, 8, 112, 112, P["cream_lo"], 24) + rect(4, 4, 112, 110, P["cream_hi"], 24,
                                                               f'stroke="{P["cream_lo"]}" stroke-width="4"')
        if on:
            body += rect(16, 16, 88, 86, P["green"], 16) + g(glyph("check", P["white"]), "translate(20 18) scale(0.8)")
        svg(name, 120, 124, body)
    # Radio-style choice marker for the rules screen and selected rule set.
    svg("UI_SelectedMarker", 120, 120, ring(60, 60, 54, P["gold"], 8) + ring(60, 60, 58, P["gold_lo"], 2))

    # Progress bar: track, fill and the warning fill of a running-out timer (9-slice friendly).
    pw, ph = 600, 40
    svg("PRG_Track", pw, ph, rect(0, 0, pw, ph, P["brown_lo"], 20, 'fill-opacity="0.55"')
        + rect(2, 2, pw - 4, ph - 4, "none", 18, f'stroke="{P["black"]}" stroke-width="2" stroke-opacity="0.3"'))
    for name, hue in (("PRG_Fill", "green"), ("PRG_Fill_Warning", "red"), ("PRG_Fill_Gold", "gold")):
        svg(name, pw, ph, rect(4, 4, pw - 8, ph - 8, "url(#pf)", 16) + rect(14, 8, pw - 28, 9, P["white"], 4,
                                                                             'fill-opacity="0.4"'),
            lin("pf", [(0, P[hue + "_hi"]), (1, P[hue + "_lo"])]))

    # Timer ring around a 200 avatar: the track and thirteen fill frames (0 to 12 twelfths left).
    rs = 240
    rc = rs / 2
    svg("TMR_Ring_Track", rs, rs, ring(rc, rc, 110, P["brown_lo"], 16, 'stroke-opacity="0.5"'))
    for k in range(13):
        if k == 0:
            body = ""
        elif k == 12:
            body = ring(rc, rc, 110, "url(#tm)", 12)
        else:
            body = (f'<path d="{arc_path(rc, rc, 110, 0, k * 30)}" fill="none" stroke="url(#tm)" '
                    'stroke-width="12" stroke-linecap="round"/>\n')
        hue = "green" if k > 4 else ("gold" if k > 2 else "red")
        svg(f"TMR_Ring_{k:02d}", rs, rs, body or ring(rc, rc, 110, P["red"], 1, 'stroke-opacity="0"'),
            lin("tm", [(0, P[hue + "_hi"]), (1, P[hue])]))

    # Loading spinner: eight frames of a dotted wheel turning.
    sp = 120
    for k in range(8):
        body = ""
        for i in range(8):
            a = math.radians((i + k) * 45)
            body += circle(60 + 42 * math.sin(a), 60 - 42 * math.cos(a), 6 + i * 0.9, P["gold"],
                           f'fill-opacity="{f(0.2 + i * 0.11)}"')
        svg(f"UI_Spinner_{k}", sp, sp, body)


# ---------------------------------------------------------------- panels and backgrounds

def make_panels():
    def panel(name, w, h, header):
        body = rect(0, 14, w, h - 14, P["black"], 44, 'fill-opacity="0.3"')
        body += rect(0, 0, w, h - 10, P["cream_lo"], 44)
        body += rect(0, 0, w, h - 18, "url(#pn)", 44)
        body += rect(14, 14, w - 28, h - 46, "none", 32, f'stroke="{P["cream_lo"]}" stroke-width="3" '
                     'stroke-opacity="0.45"')
        if header:
            body += path(f"M0 44 Q0 0 44 0 H{w - 44} Q{w} 0 {w} 44 V130 H0 Z", "url(#hd)")
            body += rect(30, 14, w - 60, 30, P["white"], 15, 'fill-opacity="0.22"')
        svg(name, w, h, body, lin("pn", [(0, P["cream_hi"]), (1, P["cream"])])
            + lin("hd", [(0, P["orange_hi"]), (1, P["orange"])]))
    panel("PNL_Panel", 960, 1280, False)
    panel("PNL_Popup", 900, 760, True)
    panel("PNL_PopupSmall", 900, 520, True)
    svg("PNL_Dim", 1080, 1920, rect(0, 0, 1080, 1920, P["black"], 0, 'fill-opacity="0.6"'))
    # The ribbon banner for titles on result and rule screens.
    rw, rh = 860, 150
    rb = path(f"M0 40 L70 40 L70 140 L0 140 L32 90 Z", P["orange_lo"])
    rb += path(f"M{rw} 40 L{rw - 70} 40 L{rw - 70} 140 L{rw} 140 L{rw - 32} 90 Z", P["orange_lo"])
    rb += path(f"M70 140 L110 120 L110 140 Z M{rw - 70} 140 L{rw - 110} 120 L{rw - 110} 140 Z", P["brown_lo"])
    rb += rect(60, 0, rw - 120, 122, "url(#rb)", 16)
    rb += rect(76, 12, rw - 152, 26, P["white"], 13, 'fill-opacity="0.25"')
    svg("PNL_Ribbon", rw, rh, rb, lin("rb", [(0, P["orange_hi"]), (1, P["orange"])]))
    # Player container on the game screen (name, avatar, counter).
    cw, ch = 1040, 190
    svg("PNL_PlayerCard", cw, ch, rect(0, 8, cw, ch - 8, P["black"], 36, 'fill-opacity="0.3"')
        + rect(0, 0, cw, ch - 8, "url(#pc)", 36)
        + rect(3, 3, cw - 6, ch - 14, "none", 33, f'stroke="{P["white"]}" stroke-width="3" stroke-opacity="0.12"'),
        lin("pc", [(0, P["teal_hi"]), (1, P["teal"])]))
    # List row (leaderboard, friends, history) and its highlighted own-row variant.
    lw, lh = 960, 150
    for name, a, b in (("PNL_ListRow", P["cream_hi"], P["cream"]), ("PNL_ListRow_Own", P["gold_hi"], P["gold"])):
        svg(name, lw, lh, rect(0, 6, lw, lh - 6, P["cream_lo"], 28) + rect(0, 0, lw, lh - 10, "url(#lr)", 28),
            lin("lr", [(0, a), (1, b)]))
    # Text field background.
    svg("PNL_InputField", 760, 130, rect(0, 0, 760, 130, P["white"], 30, f'stroke="{P["cream_lo"]}" stroke-width="5"')
        + rect(8, 8, 744, 20, P["cream"], 10, 'fill-opacity="0.6"'))
    # Dark translucent card for the main-menu top bar and the game's header.
    svg("PNL_TopBar", 1080, 200, rect(0, 0, 1080, 200, "url(#tb)"),
        lin("tb", [(0, P["teal_lo"], 0.85), (1, P["teal_lo"], 0)]))


def checker_pattern(w, h, s, col, op):
    out = ""
    for y in range(0, h, s):
        for x in range(0, w, s):
            if (x // s + y // s) % 2 == 0:
                out += f"M{x} {y} h{s} v{s} h-{s} Z "
    return path(out, col, f'fill-opacity="{op}"')


def make_backgrounds():
    W, H = 1080, 1920
    # Menu: calm deep teal with a faint, large checker pattern and a warm glow behind the carousel.
    body = rect(0, 0, W, H, "url(#bg)") + checker_pattern(W, H, 180, P["white"], 0.035)
    body += ellipse(W / 2, 980, 720, 620, "url(#gw)")
    svg("BG_Menu", W, H, body, lin("bg", [(0, P["teal_hi"]), (1, P["teal_lo"])])
        + rad("gw", [(0, P["gold"], 0.22), (1, P["gold"], 0)]))
    # Game: a dark wooden table under the board.
    body = rect(0, 0, W, H, "url(#bg)")
    for i in range(0, H, 96):
        body += f'<path d="M0 {i + 40} Q540 {i + 10} 1080 {i + 52}" fill="none" stroke="{P["black"]}" ' \
                f'stroke-opacity="0.08" stroke-width="6"/>\n'
    body += ellipse(W / 2, 960, 760, 760, "url(#gw)")
    svg("BG_Game", W, H, body, lin("bg", [(0, "#3A2416"), (0.5, "#5A3A22"), (1, "#2B1A0F")])
        + rad("gw", [(0, P["gold"], 0.16), (1, P["gold"], 0)]))
    # Loading: the menu's teal, slightly brighter in the centre where the logo sits.
    svg("BG_Loading", W, H, rect(0, 0, W, H, "url(#bg)") + checker_pattern(W, H, 120, P["white"], 0.03),
        rad("bg", [(0, P["teal_hi"]), (1, P["teal_lo"])], 0.5, 0.42, 0.8))


# ---------------------------------------------------------------- logo, tiles, rule-set icons

def logo_body(s):
    """Logo mark: a tilted board corner, a king and a man stacked, in a round gold-rimmed badge."""
    c = s / 2
    body = circle(c, c + s * 0.02, s * 0.48, P["black"], 'fill-opacity="0.3"')
    body += circle(c, c, s * 0.47, "url(#lr)")
    body += circle(c, c, s * 0.43, "url(#lb)")
    # Four board squares behind the tokens.
    q = s * 0.13
    sq = ""
    for i in range(4):
        for j in range(4):
            x = c - 2 * q + i * q
            y = c - 2 * q + j * q
            sq += rect(x, y, q, q, P["dark"] if (i + j) % 2 else P["light"])
    body += g(sq, f"rotate(45 {f(c)} {f(c)})", 'opacity="0.9"')
    defs_iv, man = token_body("ebony", s * 0.46)
    body += g(man, f"translate({f(c - s * 0.26)} {f(c - s * 0.08)})")
    king = token_body("ivory", s * 0.46)[1].replace('url(#face)', 'url(#face2)').replace(
        'url(#side)', 'url(#side2)').replace('url(#gloss)', 'url(#gloss2)')
    king += crown(s * 0.23, s * 0.225, s * 0.2, "url(#gold)", P["gold_lo"], s * 0.006)
    body += g(king, f"translate({f(c - s * 0.2)} {f(c - s * 0.3)})")
    return body, defs_iv


def make_logo():
    s = 600
    body, defs = logo_body(s)
    kd = token_body("ivory", s * 0.46)[0].replace('id="face"', 'id="face2"').replace(
        'id="side"', 'id="side2"').replace('id="gloss"', 'id="gloss2"')
    defs += kd + lin("gold", [(0, P["gold_hi"]), (0.6, P["gold"]), (1, P["gold_lo"])])
    defs += lin("lr", [(0, P["gold_hi"]), (1, P["gold_lo"])])
    defs += rad("lb", [(0, P["teal_hi"]), (1, P["teal_lo"])], 0.5, 0.4, 0.7)
    svg("LOGO_Mark", s, s, body, defs)


def make_tiles():
    # Carousel tile cards (the texts and buttons are widgets drawn over them).
    w, h = 760, 1080
    for name, top, bot, art in (("TILE_Computer", P["cream_hi"], P["cream"], "computer"),
                                ("TILE_Online", P["cream_hi"], P["cream"], "online")):
        body = rect(0, 16, w, h - 16, P["black"], 56, 'fill-opacity="0.3"')
        body += rect(0, 0, w, h - 10, P["cream_lo"], 56)
        body += rect(0, 0, w, h - 18, "url(#tc)", 56)
        body += path(f"M0 56 Q0 0 56 0 H{w - 56} Q{w} 0 {w} 56 V440 H0 Z", "url(#ta)")
        body += checker_pattern(w, 440, 95, P["white"], 0.06)
        body += rect(0, 432, w, 10, P["black"], 0, 'fill-opacity="0.12"')
        if art == "computer":
            body += tile_computer(w / 2, 230)
        else:
            body += tile_online(w / 2, 230)
        defs = (lin("tc", [(0, top), (1, bot)])
                + lin("ta", [(0, P["teal_hi"] if art == "computer" else "#3F7A4F"),
                             (1, P["teal"] if art == "computer" else "#27543A")])
                + lin("sc", [(0, "#CFF4FF"), (1, P["blue"])]))
        svg(name, w, h, body, defs)
    # Top-right corner icons of the tiles.
    svg("ICO_Computer", 140, 140, computer_icon(), lin("sc", [(0, "#CFF4FF"), (1, P["blue"])]))
    svg("ICO_Online", 140, 140, online_icon())


def computer_icon():
    body = rect(10, 18, 120, 86, P["brown"], 16) + rect(20, 28, 100, 64, "url(#sc)", 8)
    body += circle(52, 56, 9, P["brown"]) + circle(88, 56, 9, P["brown"])
    body += path("M54 74 Q70 84 86 74", "none", f'stroke="{P["brown"]}" stroke-width="6" stroke-linecap="round"')
    body += rect(58, 104, 24, 12, P["brown"]) + rect(36, 114, 68, 12, P["brown"], 6)
    return body


def online_icon():
    body = circle(70, 70, 56, P["green"], f'stroke="{P["brown"]}" stroke-width="8"')
    body += path("M18 58 Q70 48 122 58 M18 84 Q70 94 122 84", "none", f'stroke="{P["brown"]}" stroke-width="6"')
    body += path("M70 14 Q36 70 70 126 Q104 70 70 14", "none", f'stroke="{P["brown"]}" stroke-width="6"')
    return body


def tile_computer(cx, cy):
    """A friendly robot face playing a token."""
    out = rect(cx - 150, cy - 130, 300, 230, P["brown_lo"], 50, 'fill-opacity="0.35" transform="translate(0 12)"')
    out += rect(cx - 150, cy - 130, 300, 230, P["cream_hi"], 50, f'stroke="{P["brown"]}" stroke-width="8"')
    out += rect(cx - 118, cy - 100, 236, 160, "url(#sc)", 30)
    out += circle(cx - 52, cy - 26, 24, P["brown"]) + circle(cx + 52, cy - 26, 24, P["brown"])
    out += circle(cx - 44, cy - 34, 8, P["white"]) + circle(cx + 60, cy - 34, 8, P["white"])
    out += path(f"M{cx - 46} {cy + 20} Q{cx} {cy + 52} {cx + 46} {cy + 20}", "none",
                f'stroke="{P["brown"]}" stroke-width="10" stroke-linecap="round"')
    out += rect(cx - 8, cy - 180, 16, 52, P["brown"], 8) + circle(cx, cy - 186, 18, P["red"],
                                                                     f'stroke="{P["brown"]}" stroke-width="6"')
    out += rect(cx - 172, cy - 50, 24, 70, P["brown"], 10) + rect(cx + 148, cy - 50, 24, 70, P["brown"], 10)
    return out


def tile_online(cx, cy):
    """Two players facing each other across a globe."""
    out = circle(cx, cy, 130, P["blue"], f'stroke="{P["white"]}" stroke-width="10"')
    out += path(f"M{cx - 126} {cy - 30} Q{cx} {cy - 60} {cx + 126} {cy - 30} M{cx - 126} {cy + 40} "
                f"Q{cx} {cy + 70} {cx + 126} {cy + 40}", "none", f'stroke="{P["white"]}" stroke-width="7" '
                'stroke-opacity="0.7"')
    out += path(f"M{cx} {cy - 128} Q{cx - 80} {cy} {cx} {cy + 128} Q{cx + 80} {cy} {cx} {cy - 128}", "none",
                f'stroke="{P["white"]}" stroke-width="7" stroke-opacity="0.7"')
    out += path(f"M{cx - 60} {cy - 90} Q{cx - 20} {cy - 110} {cx - 10} {cy - 60} Q{cx - 50} {cy - 30} "
                f"{cx - 80} {cy - 50} Z M{cx + 30} {cy + 10} Q{cx + 90} {cy} {cx + 80} {cy + 70} "
                f"Q{cx + 40} {cy + 90} {cx + 20} {cy + 50} Z", P["green"], 'fill-opacity="0.9"')
    for x, col in ((cx - 220, P["orange"]), (cx + 220, P["gold"])):
        out += circle(x, cy - 40, 44, col, f'stroke="{P["white"]}" stroke-width="8"')
        out += path(f"M{x - 70} {cy + 110} Q{x - 70} {cy + 16} {x} {cy + 16} Q{x + 70} {cy + 16} {x + 70} "
                    f"{cy + 110} Z", col, f'stroke="{P["white"]}" stroke-width="8"')
    return out


def make_ruleset_icons():
    s = 160
    c = s / 2

    def frame(inner, defs):
        body = rect(6, 12, s - 12, s - 12, P["black"], 36, 'fill-opacity="0.25"')
        body += rect(6, 6, s - 12, s - 12, P["white"], 36)
        body += inner
        body += rect(6, 6, s - 12, s - 12, "none", 36, f'stroke="{P["white"]}" stroke-width="8"')
        kd, tk = token_body("ivory", 64)
        tk_d, tk_b = token_body("ebony", 64)
        tk_b = tk_b.replace("url(#face)", "url(#fe)").replace("url(#side)", "url(#se)").replace("url(#gloss)", "url(#ge)")
        tk_d = tk_d.replace('id="face"', 'id="fe"').replace('id="side"', 'id="se"').replace('id="gloss"', 'id="ge"')
        body += g(tk_b, "translate(30 74)") + g(tk, "translate(68 66)")
        return body, defs + kd + tk_d
    # Brazilian: green field, yellow rhombus, blue globe.
    inner = rect(10, 10, s - 20, s - 20, "#1E9E50", 32)
    inner += path(poly([(c, 22), (s - 18, c), (c, s - 22), (18, c)]), "#FFD43B")
    inner += circle(c, c, 30, "#1F4FA8")
    inner += path(f"M{c - 30} {c - 4} Q{c} {c - 16} {c + 30} {c + 6}", "none",
                  f'stroke="{P["white"]}" stroke-width="5"')
    body, defs = frame(inner, "")
    svg("ICO_GameModeBrazilian_idle", s, s, body, defs)
    # English: white field with a red cross.
    inner = rect(10, 10, s - 20, s - 20, "#F7F3EA", 32)
    inner += rect(c - 14, 10, 28, s - 20, "#CF1F2E") + rect(10, c - 14, s - 20, 28, "#CF1F2E")
    body, defs = frame(inner, "")
    svg("ICO_GameModeEng_idle", s, s, body, defs)


# ---------------------------------------------------------------- avatars

AV = 200


def avatar(name, bg_top, bg_bot, face):
    c = AV / 2
    body = circle(c, c, 98, P["white"])
    body += circle(c, c, 92, "url(#ab)")
    body += face
    # The frame is drawn last so faces never spill over it.
    body += ring(c, c, 95, P["white"], 6)
    svg(name, AV, AV, body, lin("ab", [(0, bg_top), (1, bg_bot)]))


def eyes(y, dx, r, col=P["brown_lo"], cx=100):
    return (circle(cx - dx, y, r, col) + circle(cx + dx, y, r, col)
            + circle(cx - dx + r * 0.35, y - r * 0.35, r * 0.35, P["white"])
            + circle(cx + dx + r * 0.35, y - r * 0.35, r * 0.35, P["white"]))


def blush(y, dx, col="#FF8FA3"):
    return ellipse(100 - dx, y, 12, 7, col, 'fill-opacity="0.55"') + ellipse(100 + dx, y, 12, 7, col,
                                                                             'fill-opacity="0.55"')


def smile(y, w, col=P["brown_lo"], sw=5):
    return path(f"M{100 - w} {y} Q100 {y + w * 0.9} {100 + w} {y}", "none",
                f'stroke="{col}" stroke-width="{sw}" stroke-linecap="round"')


def make_avatars():
    B = P["brown_lo"]
    faces = []
    # 00 fox
    fox = (path("M40 40 L70 90 L50 110 Z M160 40 L130 90 L150 110 Z", "#E8772E")
           + path("M48 56 L66 92 L56 100 Z M152 56 L134 92 L144 100 Z", "#4A2A1A")
           + path("M100 178 Q40 160 42 100 Q60 70 100 70 Q140 70 158 100 Q160 160 100 178 Z", "#F08A3C")
           + path("M100 178 Q62 164 58 130 Q80 128 100 150 Q120 128 142 130 Q138 164 100 178 Z", "#FFF3E4")
           + eyes(112, 28, 8, B) + ellipse(100, 150, 10, 7, B))
    faces.append(("#9FD8C8", "#5FAE9A", fox))
    # 01 cat
    cat = (path("M46 40 L80 74 L44 96 Z M154 40 L120 74 L156 96 Z", "#8C8C99")
           + path("M54 54 L72 74 L54 86 Z M146 54 L128 74 L146 86 Z", "#F5B5C4")
           + circle(100, 118, 60, "#A3A3B0")
           + eyes(110, 24, 9, "#2E7D32") + path("M92 132 L108 132 L100 140 Z", "#F58CA6")
           + path("M100 140 Q92 150 84 146 M100 140 Q108 150 116 146", "none",
                  f'stroke="{B}" stroke-width="4" stroke-linecap="round"')
           + path("M40 126 L70 130 M40 140 L70 136 M160 126 L130 130 M160 140 L130 136", "none",
                  f'stroke="{B}" stroke-width="3" stroke-linecap="round"'))
    faces.append(("#FFE3A3", "#F5B94E", cat))
    # 02 bear
    bear = (circle(52, 64, 24, "#8B5A36") + circle(148, 64, 24, "#8B5A36") + circle(52, 64, 12, "#D9A36E")
            + circle(148, 64, 12, "#D9A36E") + circle(100, 116, 62, "#9C6640")
            + ellipse(100, 140, 30, 24, "#E8C39A") + ellipse(100, 130, 11, 8, B) + eyes(104, 26, 8, B)
            + smile(146, 10, B, 4))
    faces.append(("#BFE3FF", "#6FB2E8", bear))
    # 03 panda
    panda = (circle(52, 62, 22, "#222") + circle(148, 62, 22, "#222") + circle(100, 116, 62, "#FAFAFA")
             + ellipse(72, 106, 18, 22, "#222", 'transform="rotate(-25 72 106)"')
             + ellipse(128, 106, 18, 22, "#222", 'transform="rotate(25 128 106)"')
             + circle(74, 104, 7, P["white"]) + circle(126, 104, 7, P["white"])
             + ellipse(100, 134, 10, 7, "#222") + smile(146, 9, "#222", 4) + blush(138, 46))
    faces.append(("#C8F0B8", "#7CC466", panda))
    # 04 owl
    owl = (path("M50 60 L70 40 L80 70 Z M150 60 L130 40 L120 70 Z", "#7A5230")
           + ellipse(100, 120, 62, 66, "#9A6B42") + ellipse(100, 140, 38, 40, "#E8D2B0")
           + circle(76, 104, 24, P["white"]) + circle(124, 104, 24, P["white"])
           + eyes(104, 24, 11, B) + path("M92 120 L108 120 L100 138 Z", "#F4B93A"))
    faces.append(("#D9C8F5", "#9C82D6", owl))
    # 05 frog
    frog = (circle(66, 70, 26, "#5DBB4A") + circle(134, 70, 26, "#5DBB4A") + circle(66, 70, 16, P["white"])
            + circle(134, 70, 16, P["white"]) + circle(68, 72, 9, B) + circle(136, 72, 9, B)
            + ellipse(100, 124, 66, 52, "#6CCB58") + path("M58 128 Q100 172 142 128", "none",
                                                          f'stroke="{B}" stroke-width="6" stroke-linecap="round"')
            + blush(128, 52) + circle(92, 108, 3, B) + circle(108, 108, 3, B))
    faces.append(("#FFD1DC", "#F08CA8", frog))
    # 06 penguin
    peng = (ellipse(100, 112, 66, 70, "#2B3444") + path("M100 178 Q52 170 52 124 Q52 82 84 84 Q100 100 116 84 "
                                                        "Q148 82 148 124 Q148 170 100 178 Z", "#FAFAFA")
            + eyes(108, 22, 8, B) + path("M86 126 L114 126 L100 144 Z", "#F49A2A") + blush(134, 40))
    faces.append(("#B8E7F5", "#58B7D6", peng))
    # 07 rabbit
    rab = (ellipse(74, 52, 16, 42, "#F2F2F2", 'transform="rotate(-10 74 52)"')
           + ellipse(126, 52, 16, 42, "#F2F2F2", 'transform="rotate(10 126 52)"')
           + ellipse(74, 54, 7, 30, "#F7B6C6", 'transform="rotate(-10 74 54)"')
           + ellipse(126, 54, 7, 30, "#F7B6C6", 'transform="rotate(10 126 54)"')
           + circle(100, 124, 56, "#F7F7F7") + eyes(116, 22, 8, B) + ellipse(100, 136, 8, 6, "#F58CA6")
           + path("M100 142 L100 150 M92 152 Q100 158 108 152", "none", f'stroke="{B}" stroke-width="4" '
                  'stroke-linecap="round"') + blush(140, 38))
    faces.append(("#FFE9B0", "#F3C15C", rab))
    # 08 lion
    mane = ""
    for k in range(14):
        a = math.radians(k * 360 / 14)
        mane += circle(100 + 62 * math.sin(a), 116 - 62 * math.cos(a), 24, "#C2611F")
    lion = (mane + circle(100, 116, 62, "#D9822B") + circle(100, 118, 52, "#F4B860")
            + circle(62, 72, 12, "#F4B860") + circle(138, 72, 12, "#F4B860")
            + eyes(108, 22, 8, B) + path("M90 128 L110 128 L100 140 Z", B) + smile(146, 12, B, 4))
    faces.append(("#FFF0C2", "#F7C85A", lion))
    # 09 koala
    koala = (circle(46, 86, 32, "#8E9AA6") + circle(154, 86, 32, "#8E9AA6") + circle(46, 86, 18, "#F1D3DC")
             + circle(154, 86, 18, "#F1D3DC") + circle(100, 120, 58, "#A7B3BF")
             + ellipse(100, 130, 16, 22, "#3A3F47") + eyes(108, 30, 7, B) + blush(144, 42))
    faces.append(("#CDEBD9", "#6DBB8E", koala))
    # 10 pig
    pig = (path("M52 56 L82 70 L58 96 Z M148 56 L118 70 L142 96 Z", "#F29BB0")
           + circle(100, 118, 62, "#F8B4C4") + ellipse(100, 134, 26, 18, "#F28AA3")
           + ellipse(92, 134, 5, 7, "#B84A66") + ellipse(108, 134, 5, 7, "#B84A66")
           + eyes(104, 28, 8, B) + smile(158, 10, B, 4))
    faces.append(("#C6D8FF", "#7E9DEB", pig))
    # 11 monkey
    monk = (circle(42, 116, 24, "#8A5A3A") + circle(158, 116, 24, "#8A5A3A") + circle(42, 116, 13, "#E8B98E")
            + circle(158, 116, 13, "#E8B98E") + circle(100, 116, 60, "#8A5A3A")
            + path("M100 176 Q56 172 56 136 Q56 100 78 96 Q100 108 122 96 Q144 100 144 136 Q144 172 100 176 Z",
                   "#E8B98E")
            + eyes(112, 20, 8, B) + circle(94, 138, 3, B) + circle(106, 138, 3, B) + smile(152, 14, B, 4))
    faces.append(("#FFD9B8", "#F29A5C", monk))
    for i, (top, bot, face) in enumerate(faces):
        avatar(f"AVT_{i:02d}", top, bot, face)
    # Default: a neutral silhouette on walnut.
    person = circle(100, 80, 34, P["cream"]) + path("M40.3 170 Q44 124 100 124 Q156 124 159.7 170 "
                                                    "A92 92 0 0 1 40.3 170 Z", P["cream"])
    avatar("AVT_Default", P["dark_hi"], P["frame"], person)
    # The picture of a linked social account while it loads: the silhouette on blue.
    avatar("AVT_Social", "#6E8EE0", "#3E5FB8", person.replace(P["cream"], "#E7EEFF"))


# ---------------------------------------------------------------- badges

# Tier: rim highlight, rim, rim shadow, backdrop top, backdrop bottom.
TIERS = [("T0", "#B9D9E8", "#7FA9BF", "#4E7A91", "#2C6E7E", "#102F3A"),   # starter: slate blue
         ("T1", "#F2C29B", "#C9804A", "#8A4E22", "#7A4424", "#3A1D0C"),   # bronze
         ("T2", "#F4F6F8", "#B7C0CA", "#79838E", "#56627A", "#232A38"),   # silver
         ("T3", "#FFE38A", "#F4B93A", "#A8700F", "#8E2F2F", "#3E1010"),   # gold
         ("T4", "#D6C8FF", "#8E6CF0", "#4E34A8", "#3B2A78", "#160E36")]   # amethyst


def shield(w, h):
    return (f"M{w / 2} 4 L{w - 12} 30 Q{w - 8} {h * 0.62} {w / 2} {h - 4} Q8 {h * 0.62} 12 30 Z")


def make_badges():
    s = 200
    for tier, hi, mid, lo, b_top, b_bot in TIERS:
        d = shield(s, s)
        # Border: the metal rim (open in the middle); backdrop: the field inside it; a pin goes on top.
        border = path(d, "none", f'stroke="{P["black"]}" stroke-width="16" stroke-opacity="0.25" '
                      'transform="translate(0 5)"')
        border += path(d, "none", 'stroke="url(#rm)" stroke-width="16" stroke-linejoin="round"')
        border += path(d, "none", f'stroke="{P["white"]}" stroke-width="2.5" stroke-opacity="0.6" '
                       'stroke-linejoin="round"')
        border += g(path(d, "none", f'stroke="{lo}" stroke-width="3" stroke-linejoin="round"'),
                    "translate(100 100) scale(0.915) translate(-100 -100)")
        pts = 0 if tier == "T0" else int(tier[1])
        for k in range(pts):
            x = 100 + (k - (pts - 1) / 2) * 26
            border += path(poly(star_points(x, 184 - abs(k - (pts - 1) / 2) * 4, 10, 4.5)), hi,
                           f'stroke="{lo}" stroke-width="2"')
        svg(f"BDG_Border_{tier}", s, s, border, lin("rm", [(0, hi), (0.5, mid), (1, lo)], 0, 0, 1, 1))
        back = path(d, "url(#bk)") + g(path(d, P["white"], 'fill-opacity="0.08"'),
                                        "translate(100 60) scale(0.8 0.45) translate(-100 -100)")
        svg(f"BDG_Backdrop_{tier}", s, s, back, lin("bk", [(0, b_top), (1, b_bot)]))
    # Pins: emblems in the middle of a badge (100 box drawn in gold, centred in 200).
    pins = {
        "Default": glyph("star", P["cream"]),
        "Token": token_body("ivory", 100)[1],
        "King": crown(50, 50, 80, "url(#pg)", P["gold_lo"], 3),
        "Trophy": glyph("trophy", "url(#pg)"),
        "Star": glyph("star", "url(#pg)"),
        "Bolt": path(poly([(58, 6), (22, 56), (46, 56), (38, 94), (78, 40), (54, 40)]), "url(#pg)",
                     f'stroke="{P["gold_lo"]}" stroke-width="3" stroke-linejoin="round"'),
        "Heart": path("M50 88 Q10 60 10 36 Q10 14 30 14 Q44 14 50 30 Q56 14 70 14 Q90 14 90 36 Q90 60 50 88 Z",
                      P["red"], f'stroke="{P["red_lo"]}" stroke-width="3"'),
        "Flame": path("M50 6 Q80 40 76 64 Q72 92 50 94 Q28 92 24 64 Q22 46 36 34 Q38 50 46 52 Q40 26 50 6 Z",
                      P["orange"], f'stroke="{P["orange_lo"]}" stroke-width="3"')
        + path("M50 50 Q64 66 60 80 Q56 90 50 90 Q42 90 40 80 Q38 66 50 50 Z", P["gold_hi"]),
        "Friends": glyph("friends", P["cream"]),
        "Globe": online_icon().replace(P["green"], P["blue"]),
        "Clock": glyph("clock", P["cream"]),
        "Shield": path("M50 8 L84 20 Q84 66 50 92 Q16 66 16 20 Z", P["green"], f'stroke="{P["green_lo"]}" '
                       'stroke-width="4"') + g(glyph("check", P["white"]), "translate(20 18) scale(0.6)"),
    }
    pin_defs = lin("pg", [(0, P["gold_hi"]), (1, P["gold"])])
    tokdefs = token_body("ivory", 100)[0]
    for key, art in pins.items():
        body = g(art, "translate(50 46)" if key != "Globe" else "translate(50 46) scale(0.72)")
        svg(f"BDG_Pin_{key}", s, s, body, pin_defs + (tokdefs if key == "Token" else ""))
    # Locked overlay for badges not yet earned.
    svg("BDG_Locked", s, s, g(path(shield(s, s), P["black"], 'fill-opacity="0.55"'), "")
        + g(glyph("lock", P["cream"]), "translate(60 56) scale(0.8)"))


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".svg"):
            os.remove(os.path.join(OUT, old))
    make_board()
    make_tokens()
    make_trays()
    make_overlays()
    make_transitions()
    make_buttons()
    make_panels()
    make_backgrounds()
    make_logo()
    make_tiles()
    make_ruleset_icons()
    make_avatars()
    make_badges()
    print(f"{len(written)} files in {os.path.relpath(OUT, ROOT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
