"""Creature drawings, family by family. Each drawer paints on a Pic in 0..100 units, centred on
(50, 50). Directional creatures are drawn facing right (+x); the caller mirrors the pictures of
creatures that flip, whose unmirrored picture must face left."""
import math

from art_core import INK, WHITE, YELLOW, mix, shade

PI = math.pi
RED = (232, 72, 80)
BLUE = (80, 150, 235)
GREEN = (90, 200, 110)
CYAN = (110, 220, 235)
GREY = (150, 158, 172)
STEEL = (120, 132, 148)
NAVY = (60, 76, 110)
ORANGE = (245, 150, 50)
PURPLE = (160, 100, 220)
PINK = (240, 120, 190)
GOLD = (250, 200, 60)
BROWN = (150, 100, 60)
OLIVE = (110, 128, 70)
DARK = (40, 40, 56)


# --- particles and atoms --------------------------------------------------------------------
def quark(p, r, boss=False):
    p.glow(50, 50, 30, YELLOW, 90)
    cols = [RED, GREEN, BLUE]
    for i, c in enumerate(cols):
        t = -PI / 2 + i * 2 * PI / 3
        p.line([(50, 50), (50 + 22 * math.cos(t), 50 + 22 * math.sin(t))], YELLOW, 3)
    for i, c in enumerate(cols):
        t = -PI / 2 + i * 2 * PI / 3
        p.circle(50 + 22 * math.cos(t), 50 + 22 * math.sin(t), 12, c)
        p.highlight(50 + 22 * math.cos(t), 50 + 22 * math.sin(t), 12)
    p.circle(50, 50, 7, YELLOW)


def gluon(p, r, boss=False):
    pts = []
    for i in range(121):
        t = i / 120
        x = 18 + 64 * t
        y = 50 + 9 * math.sin(t * 2 * PI * 4)
        pts.append((x, y - 4 * math.cos(t * 2 * PI * 4)))
    p.line(pts, YELLOW, 5)
    p.circle(16, 50, 11, (255, 120, 80))
    p.circle(84, 50, 11, (120, 200, 255))
    p.highlight(16, 50, 11)
    p.highlight(84, 50, 11)


def neutrino(p, r, boss=False):
    for i, rr in enumerate((38, 30, 22)):
        p.ring(50, 50, rr, rr, mix(CYAN, (30, 40, 60), 0.25 * i), 2.5, sw=1.2)
    p.glow(50, 50, 20, CYAN, 120)
    p.circle(50, 50, 13, (200, 250, 255))
    p.highlight(50, 50, 13)


def nucleon(p, r, kind="proton", boss=False):
    col = RED if kind == "proton" else GREY
    p.circle(50, 50, 32, col)
    p.circle(50, 50, 24, shade(col, 1.15), sw=0)
    p.highlight(50, 50, 32)
    if kind == "proton":
        p.line([(38, 50), (62, 50)], WHITE, 6)
        p.line([(50, 38), (50, 62)], WHITE, 6)
    else:
        p.ring(50, 50, 10, 10, WHITE, 5)


def nucleus_balls(p, cx, cy, n_p, n_n, rad, rng_seed=0):
    balls = []
    count = n_p + n_n
    if count == 1:
        offs = [(0, 0)]
    else:
        offs = []
        golden = PI * (3 - math.sqrt(5))
        for i in range(count):
            rr = rad * 0.62 * math.sqrt((i + 0.5) / count) * (1.6 if count < 5 else 1.15)
            offs.append((rr * math.cos(i * golden + rng_seed), rr * math.sin(i * golden + rng_seed)))
    kinds = ([RED] * n_p + [GREY] * n_n)
    order = sorted(range(count), key=lambda i: -(offs[i][0] ** 2 + offs[i][1] ** 2))
    br = rad * (0.5 if count <= 2 else 0.42 if count <= 4 else 0.34)
    for i in order:
        c = kinds[(i * 7) % count]
        balls.append((cx + offs[i][0], cy + offs[i][1]))
        p.circle(cx + offs[i][0], cy + offs[i][1], br, c)
        p.highlight(cx + offs[i][0], cy + offs[i][1], br)


def helium_nucleus(p, r, boss=False):
    if boss:
        p.glow(50, 50, 44, YELLOW, 150)
        for i in range(8):
            t = i * PI / 4 + PI / 8
            p.poly([(50 + 30 * math.cos(t - 0.12), 50 + 30 * math.sin(t - 0.12)),
                    (50 + 47 * math.cos(t), 50 + 47 * math.sin(t)),
                    (50 + 30 * math.cos(t + 0.12), 50 + 30 * math.sin(t + 0.12))], YELLOW)
    nucleus_balls(p, 50, 50, 2, 2, 34)
    if boss:
        p.ring(50, 50, 40, 40, YELLOW, 3)


def atom(p, r, nucleus=(2, 2), rings=1, electrons=(1,), ring_col=CYAN, ecol=YELLOW, boss=False,
         gold=False):
    tilts = [0.5, -0.5, PI / 2, 0.0][:rings] if rings > 1 else [0.45]
    if gold:
        p.glow(50, 50, 44, GOLD, 140)
    for i, t in enumerate(tilts):
        p.ring(50, 50, 42, 15, ring_col, 2.6, rot=t, sw=1.3)
    nucleus_balls(p, 50, 50, nucleus[0], nucleus[1], 14 + 2 * min(6, sum(nucleus)) ** 0.5)
    for i, t in enumerate(tilts):
        n = electrons[i % len(electrons)]
        for j in range(n):
            a = 0.7 + j * 2 * PI / n + i
            x, y = 42 * math.cos(a), 15 * math.sin(a)
            c, s = math.cos(t), math.sin(t)
            p.circle(50 + x * c - y * s, 50 + x * s + y * c, 5.5, ecol)


def ball_stick(p, atoms, bonds, boss=False, glow=None):
    """atoms: (x, y, radius, colour); bonds: (i, j, order)."""
    if glow:
        p.glow(50, 50, 44, glow, 120)
    for i, j, order in bonds:
        (x1, y1, *_), (x2, y2, *_) = atoms[i], atoms[j]
        dx, dy = y2 - y1, x1 - x2
        n = math.hypot(dx, dy) or 1
        for k in range(order):
            o = (k - (order - 1) / 2) * 6
            p.line([(x1 + dx / n * o, y1 + dy / n * o), (x2 + dx / n * o, y2 + dy / n * o)],
                   (200, 200, 210), 3.2)
    for x, y, rad, c in atoms:
        p.circle(x, y, rad, c)
        p.highlight(x, y, rad)


O_COL, H_COL, C_COL, N_COL = (235, 70, 70), (236, 236, 240), (80, 84, 96), (80, 120, 240)


def water(p, r, boss=False):
    ball_stick(p, [(50, 42, 18, O_COL), (26, 64, 11, H_COL), (74, 64, 11, H_COL)],
               [(0, 1, 1), (0, 2, 1)])


def co2(p, r, boss=False):
    ball_stick(p, [(50, 50, 15, C_COL), (20, 50, 14, O_COL), (80, 50, 14, O_COL)],
               [(0, 1, 2), (0, 2, 2)])


def ammonia(p, r, boss=False):
    ball_stick(p, [(50, 40, 17, N_COL), (24, 64, 10, H_COL), (50, 74, 10, H_COL),
                   (76, 64, 10, H_COL)], [(0, 1, 1), (0, 2, 1), (0, 3, 1)])


def ozone(p, r, boss=False):
    ball_stick(p, [(50, 36, 15, O_COL), (22, 62, 15, O_COL), (78, 62, 15, O_COL)],
               [(0, 1, 2), (0, 2, 1)])


def glucose(p, r, boss=False):
    atoms, bonds = [], []
    for i in range(6):
        t = -PI / 2 + i * PI / 3
        atoms.append((50 + 24 * math.cos(t), 50 + 24 * math.sin(t), 9, O_COL if i == 0 else C_COL))
    for i in range(6):
        bonds.append((i, (i + 1) % 6, 1))
    for i in range(1, 6):
        t = -PI / 2 + i * PI / 3
        atoms.append((50 + 40 * math.cos(t), 50 + 40 * math.sin(t), 6, H_COL if i % 2 else O_COL))
        bonds.append((i, len(atoms) - 1, 1))
    ball_stick(p, atoms, bonds)


def amino_acid(p, r, boss=False):
    atoms = [(50, 50, 12, C_COL), (26, 40, 11, N_COL), (74, 40, 12, C_COL), (88, 26, 9, O_COL),
             (90, 54, 9, O_COL), (50, 74, 10, (120, 200, 120)), (14, 28, 7, H_COL),
             (14, 52, 7, H_COL)]
    bonds = [(0, 1, 1), (0, 2, 1), (2, 3, 2), (2, 4, 1), (0, 5, 1), (1, 6, 1), (1, 7, 1)]
    ball_stick(p, atoms, bonds)


def protein(p, r, boss=False):
    pts = []
    for i in range(160):
        t = i / 159
        a = t * 5.2 * PI
        rad = 30 - 14 * t
        pts.append((50 + rad * math.cos(a) + 6 * math.sin(9 * t), 50 + rad * math.sin(a) * 0.9))
    p.line(pts, (240, 110, 150), 7)
    for i in range(0, 160, 16):
        p.circle(pts[i][0], pts[i][1], 4.5, YELLOW)


def dna(p, r, boss=False):
    n = 120
    a_pts, b_pts = [], []
    for i in range(n):
        t = i / (n - 1)
        y = 8 + 84 * t
        ph = t * 3.2 * PI
        a_pts.append((50 + 24 * math.sin(ph), y))
        b_pts.append((50 - 24 * math.sin(ph), y))
    rung_cols = [(100, 200, 255), (255, 120, 120), (120, 230, 140), YELLOW]
    for i in range(4, n, 9):
        p.line([a_pts[i], b_pts[i]], rung_cols[(i // 9) % 4], 3.5, sw=1.4)
    p.line(a_pts, (110, 170, 255) if not boss else YELLOW, 6.5)
    p.line(b_pts, (255, 130, 200), 6.5)
    if boss:
        for q in (a_pts[0], a_pts[-1], b_pts[0], b_pts[-1]):
            p.circle(q[0], q[1], 5, YELLOW)


# --- cells and microbes -----------------------------------------------------------------------
def blob_pts(cx, cy, rx, ry, r, wob=0.08, n=64, lobes=5, phase=0.0):
    pts = []
    for i in range(n):
        t = 2 * PI * i / n
        k = 1 + wob * math.sin(lobes * t + phase) + wob * 0.5 * math.sin((lobes + 2) * t + 2 * phase)
        pts.append((cx + rx * k * math.cos(t), cy + ry * k * math.sin(t)))
    return pts


def mitochondrion(p, r, boss=False):
    p.ellipse(50, 50, 42, 24, (240, 130, 90), rot=-0.3)
    p.ellipse(50, 50, 34, 17, (255, 190, 140), rot=-0.3, sw=1.5)
    c, s = math.cos(-0.3), math.sin(-0.3)
    pts = []
    for i in range(40):
        t = i / 39
        x = -30 + 60 * t
        y = 11 * (1 if i % 2 else -1) * (1 - abs(2 * t - 1) ** 2)
        pts.append((50 + x * c - y * s, 50 + x * s + y * c))
    p.line(pts, (220, 90, 70), 2.5, sw=1)


def ribosome(p, r, boss=False):
    p.poly(blob_pts(46, 60, 34, 24, r, 0.07, lobes=4), (120, 150, 230))
    p.poly(blob_pts(56, 34, 24, 15, r, 0.09, lobes=3, phase=1), (170, 190, 250))
    pts = [(6 + i, 50 + 4 * math.sin(i / 5)) for i in range(0, 90, 2)]
    p.line(pts, (250, 120, 120), 3)
    p.highlight(46, 60, 30)


def virus(p, r, boss=False):
    # a phage: the head at the right, the tail and legs to the left
    p.line([(56, 50), (26, 50)], (190, 190, 210), 7)
    for sgn in (-1, 1):
        p.line([(28, 50), (16, 50 + 18 * sgn), (8, 50 + 26 * sgn)], (190, 190, 210), 2.6)
        p.line([(34, 50), (26, 50 + 22 * sgn), (20, 50 + 30 * sgn)], (190, 190, 210), 2.6)
    hexa = [(72 + 20 * math.cos(t), 50 + 20 * math.sin(t)) for t in [i * PI / 3 for i in range(6)]]
    p.poly(hexa, (140, 230, 140))
    p.poly([(72 + 11 * math.cos(t), 50 + 11 * math.sin(t)) for t in [i * PI / 3 for i in range(6)]],
           (90, 190, 100), sw=1.4)
    p.rect(22, 45, 56, 55, (170, 170, 195), r=2)
    for x in range(26, 56, 6):
        p.line([(x, 45), (x, 55)], INK, 0.8, sw=0)


def bacterium(p, r, boss=False):
    for k in (-8, 0, 8):
        pts = [(28 - i * 0.9, 50 + k + 4 * math.sin(i / 3.0 + k)) for i in range(28)]
        p.line(pts, (180, 220, 140), 2.2, sw=1)
    p.rect(24, 34, 88, 66, (120, 200, 90), r=16)
    p.rect(30, 40, 82, 60, (150, 225, 110), r=10, sw=0)
    for x, y in ((44, 48), (58, 55), (70, 46)):
        p.circle(x, y, 3.5, (80, 150, 60), sw=1)
    p.highlight(56, 50, 30)


def cell(p, r, boss=False):
    p.poly(blob_pts(50, 50, 40, 38, r, 0.05, lobes=5), (150, 210, 240))
    p.poly(blob_pts(50, 50, 34, 32, r, 0.05, lobes=5), (190, 235, 250), sw=0)
    p.circle(56, 46, 13, (130, 90, 200))
    p.circle(58, 44, 5, (90, 60, 150), sw=1)
    for x, y in ((32, 60), (38, 34), (64, 68)):
        p.ellipse(x, y, 6, 3.5, (240, 140, 100), rot=x / 10, sw=1.2)


def red_cell(p, r, boss=False):
    p.circle(50, 50, 38, (210, 50, 60))
    p.circle(50, 50, 26, (170, 30, 45), sw=0)
    p.circle(50, 50, 17, (150, 22, 38), sw=0)
    p.highlight(50, 50, 38)


def tardigrade(p, r, boss=False):
    # side view, facing right; flipped by the caller
    body = (215, 180, 140) if not boss else (235, 200, 150)
    for x in (24, 40, 56, 72):
        p.rect(x - 5, 62, x + 5, 80, shade(body, 0.85), r=4)
        for c in (-3, 0, 3):
            p.line([(x + c, 80), (x + c + 1, 84)], INK, 1.2, sw=0)
    p.poly(blob_pts(48, 52, 36, 20, r, 0.03, lobes=8), body)
    for x in (30, 44, 58):
        p.arc(x, 52, 5, 16, -PI / 2, PI / 2, shade(body, 0.75), 1.5, sw=0.5)
    p.circle(82, 50, 10, body)
    p.circle(88, 50, 4, (120, 70, 70), sw=1)
    p.circle(80, 45, 2.2, INK, sw=0)
    if boss:
        p.star(50, 30, 10, 4.5, 5, YELLOW)


# --- insects and small fish ------------------------------------------------------------------
def fish(p, r, body=ORANGE, belly=None, length=1.0, height=1.0, tail="fork", stripes=None,
         bill=False, fancy=False, eye=1.0, boss=False):
    L, H = 34 * length, 18 * height
    cx = 52
    # tail at the left
    tx = cx - L
    if tail == "fan" or fancy:
        p.poly([(tx + 4, 50), (tx - 22, 50 - 20 * height - 6), (tx - 14, 50), (tx - 22, 50 + 20 * height + 6)],
               shade(body, 1.15))
    else:
        p.poly([(tx + 4, 50), (tx - 16, 50 - 16 * height), (tx - 8, 50), (tx - 16, 50 + 16 * height)],
               shade(body, 0.9))
    p.poly([(cx - 8, 50 - H + 2), (cx + 6, 50 - H - 12 * height), (cx + 14, 50 - H + 3)], shade(body, 0.85))
    pts = [(cx + L * math.cos(t), 50 + H * math.sin(t) * (1 - 0.25 * math.cos(t))) for t in
           [i * 2 * PI / 64 for i in range(64)]]
    p.poly(pts, body)
    if belly:
        p.ellipse(cx + 4, 50 + H * 0.45, L * 0.7, H * 0.35, belly, sw=0)
    if stripes:
        col, xs = stripes
        for x in xs:
            hh = H * math.sqrt(max(0.0, 1 - ((x - cx) / L) ** 2))
            p.rect(x - 3, 50 - hh + 1, x + 3, 50 + hh - 1, col, sw=1.2)
    if bill:
        p.poly([(cx + L - 2, 47), (cx + L + 30, 50), (cx + L - 2, 52)], shade(body, 0.8))
    p.poly([(cx - 2, 56), (cx + 10, 66), (cx + 12, 56)], shade(body, 0.85), sw=1.5)
    ex = cx + L * 0.62
    p.circle(ex, 46, 5.5 * eye, WHITE, sw=1.2)
    p.circle(ex + 1, 46, 2.8 * eye, INK, sw=0)


def tadpole(p, r, boss=False):
    pts = [(44 - i, 50 + 7 * math.sin(i / 6.0) * (i / 40)) for i in range(0, 42)]
    p.line(pts, (70, 80, 90), 7)
    p.ellipse(60, 50, 20, 16, (70, 80, 90))
    p.circle(70, 44, 4, WHITE, sw=1)
    p.circle(71, 44, 2, INK, sw=0)
    p.highlight(60, 50, 18)


def fry(p, r, boss=False):
    fish(p, r, body=(200, 220, 230), length=0.8, height=0.7, eye=1.6)
    p.circle(54, 58, 7, (255, 200, 90), sw=1.2)


def turtle(p, r, boss=False):
    # top view, head to the right
    for x, y in ((30, 26), (30, 74), (66, 24), (66, 76)):
        p.ellipse(x, y, 9, 5, (120, 180, 110), rot=0.5 if y < 50 else -0.5)
    p.ellipse(86, 50, 9, 7, (120, 180, 110))
    p.circle(90, 46, 1.8, INK, sw=0)
    p.poly([(12, 50), (22, 46), (22, 54)], (120, 180, 110))
    p.ellipse(48, 50, 34, 26, (60, 130, 90))
    hexes = [(48, 50), (34, 40), (34, 60), (62, 40), (62, 60), (48, 30), (48, 70)]
    for x, y in hexes:
        p.poly([(x + 7 * math.cos(t), y + 7 * math.sin(t)) for t in [i * PI / 3 for i in range(6)]],
               (200, 170, 80), sw=1.2)


def eel(p, r, boss=False):
    pts = [(10 + i, 50 + 14 * math.sin(i / 10.0)) for i in range(0, 76)]
    p.line(pts, (100, 130, 60), 11)
    p.line(pts[:-8], (140, 170, 80), 4, sw=0)
    p.ellipse(86, 50 + 14 * math.sin(7.6), 9, 7, (100, 130, 60))
    p.circle(89, 46 + 14 * math.sin(7.6), 2.5, YELLOW, sw=0.8)


def ladybug(p, r, boss=False):
    # top view, head to the right
    for y0, sgn in ((36, -1), (64, 1)):
        for x in (36, 50, 64):
            p.line([(x, 50), (x + 4, 50 + 30 * sgn)], INK, 2.5, sw=0)
    p.circle(80, 50, 12, (30, 30, 40))
    p.circle(84, 44, 2.5, WHITE, sw=0)
    p.circle(84, 56, 2.5, WHITE, sw=0)
    p.ellipse(50, 50, 32, 28, (225, 45, 50))
    p.line([(20, 50), (80, 50)], INK, 1.5, sw=0)
    for x, y, rr in ((40, 38, 5), (40, 62, 5), (58, 36, 4.5), (58, 64, 4.5), (28, 44, 3.5),
                     (28, 56, 3.5), (50, 50, 5)):
        p.circle(x, y, rr, INK, sw=0)
    p.highlight(50, 50, 30)


def ant(p, r, boss=False):
    col = (160, 60, 40)
    for x in (44, 50, 56):
        for sgn in (-1, 1):
            p.line([(50, 50), (x - 8, 50 + 16 * sgn), (x - 14, 50 + 26 * sgn)], INK, 2.2, sw=0)
    p.ellipse(24, 50, 16, 12, col)
    p.ellipse(50, 50, 10, 7, col)
    p.circle(72, 50, 10, col)
    for sgn in (-1, 1):
        p.line([(78, 50 + 4 * sgn), (88, 50 + 12 * sgn), (94, 50 + 10 * sgn)], INK, 1.8, sw=0)
    p.circle(76, 46, 2, WHITE, sw=0)
    p.circle(76, 54, 2, WHITE, sw=0)


def aphid(p, r, boss=False):
    col = (140, 210, 90)
    for x in (40, 52, 64):
        p.line([(x, 60), (x - 4, 78)], shade(col, 0.6), 2.5)
    p.poly(blob_pts(46, 52, 30, 20, r, 0.04, lobes=3), col)
    p.circle(78, 50, 10, shade(col, 1.1))
    p.circle(82, 47, 2.4, INK, sw=0)
    p.line([(84, 42), (94, 30)], shade(col, 0.6), 1.8)
    p.line([(20, 46), (10, 38)], shade(col, 0.6), 2.5)
    p.highlight(46, 52, 28)


# --- animals and sea creatures --------------------------------------------------------------
def rodent(p, r, body=(160, 160, 170), big=False, boss=False):
    s = 1.0 if not big else 1.12
    pts = [(20 - i * 0.5, 62 - 14 * math.sin(i / 12.0)) for i in range(0, 36)]
    p.line(pts, (230, 170, 170), 2.8)
    for x in (34, 60):
        p.rect(x - 4, 62, x + 4, 74, shade(body, 0.8), r=3)
    p.ellipse(44, 56, 28 * s, 16 * s, body)
    p.poly([(62, 46), (92, 56), (62, 66)], body)
    p.circle(66, 44 if not big else 46, 10 if not big else 7, (230, 170, 180))
    p.circle(92, 56, 3, (240, 120, 140), sw=1)
    p.circle(78, 52, 2.5, INK, sw=0)
    for dy in (-2, 2):
        p.line([(88, 57 + dy), (98, 55 + dy * 3)], INK, 0.6, sw=0)


def snake(p, r, boss=False):
    pts = [(8 + i, 50 + 18 * math.sin(i / 11.0)) for i in range(0, 76)]
    p.line(pts, (30, 30, 36), 12)
    cols = [(230, 60, 50), (250, 220, 80), (30, 30, 36), (250, 220, 80)]
    for i in range(0, 74, 5):
        seg = pts[i:i + 6]
        p.line(seg, cols[(i // 5) % 4], 10, sw=0, caps=False)
    p.ellipse(86, 50 + 18 * math.sin(78 / 11.0), 9, 7, (30, 30, 36))
    hy = 50 + 18 * math.sin(78 / 11.0)
    p.circle(89, hy - 3, 1.8, YELLOW, sw=0)
    p.circle(89, hy + 3, 1.8, YELLOW, sw=0)
    p.line([(95, hy), (100, hy)], (240, 80, 80), 1, sw=0)


def whale(p, r, boss=False):
    # seen from above, head up: no facing of its own
    col = (80, 110, 160)
    p.poly([(50, 78), (28, 94), (50, 86), (72, 94)], shade(col, 0.9))
    p.poly([(34, 44), (14, 58), (34, 56)], shade(col, 0.9))
    p.poly([(66, 44), (86, 58), (66, 56)], shade(col, 0.9))
    p.ellipse(50, 44, 22, 40, col)
    p.ellipse(50, 40, 13, 28, (150, 180, 215), sw=0)
    p.circle(50, 14, 3, INK, sw=0)
    for i in range(3):
        p.line([(50, 10), (44 + 6 * i, 2)], (180, 230, 255), 1.5, sw=0.6)


def cheetah(p, r, boss=False):
    # a face seen from the front
    col = (240, 190, 80)
    for sgn in (-1, 1):
        p.circle(50 + 24 * sgn, 24, 9, col)
        p.circle(50 + 24 * sgn, 24, 4.5, (90, 60, 40), sw=0)
    p.poly(blob_pts(50, 52, 32, 30, r, 0.03, lobes=6), col)
    p.ellipse(50, 68, 16, 12, (250, 235, 210), sw=0)
    for x, y in ((30, 40), (70, 40), (26, 54), (74, 54), (40, 30), (60, 30), (50, 26), (34, 66),
                 (66, 66)):
        p.circle(x, y, 2.6, INK, sw=0)
    for sgn in (-1, 1):
        p.ellipse(50 + 12 * sgn, 46, 5, 3.5, (250, 220, 60), sw=1)
        p.circle(50 + 12 * sgn, 46, 1.8, INK, sw=0)
        p.line([(50 + 13 * sgn, 50), (50 + 11 * sgn, 66)], INK, 1.6, sw=0)
    p.poly([(45, 60), (55, 60), (50, 66)], (60, 40, 40), sw=1)


# --- soldiers, vehicles ----------------------------------------------------------------------
def soldier(p, r, col=OLIVE, officer=False, boss=False):
    # side view, facing right; flipped by the caller
    skin = (235, 190, 150)
    p.rect(40, 62, 48, 90, shade(col, 0.8), r=2)
    p.rect(52, 62, 60, 90, shade(col, 0.8), r=2)
    p.rect(36, 88, 50, 94, DARK, r=2)
    p.rect(50, 88, 64, 94, DARK, r=2)
    p.rect(36, 34, 62, 66, col, r=5)
    p.circle(52, 24, 11, skin)
    p.circle(58, 23, 1.6, INK, sw=0)
    if officer:
        p.rect(40, 12, 64, 18, shade(col, 0.7), r=2)
        p.rect(44, 18, 72, 21, DARK, r=1)
        p.circle(52, 14, 2.5, YELLOW, sw=0.8)
        p.line([(40, 38), (60, 60)], (200, 50, 50), 3, sw=0.8)
        p.line([(58, 44), (76, 48)], skin, 4)
        p.rect(74, 44, 86, 49, DARK)
    else:
        p.ellipse(50, 17, 15, 9, shade(col, 0.75))
        p.rect(36, 17, 66, 20, shade(col, 0.6))
        p.rect(44, 44, 92, 50, DARK, r=1)
        p.rect(46, 50, 54, 58, DARK)
        p.line([(50, 42), (66, 48)], skin, 4)


def battalion(p, r, boss=False):
    for dx, dy, s in ((-22, -4, 0.62), (22, -4, 0.62), (0, 6, 0.7)):
        p.push(50 + dx - 50 * s, 50 + dy - 50 * s, s)
        soldier(p, r)
        p.pop()


def hero(p, r, boss=False):
    # front view, glowing with endergy
    p.glow(50, 50, 40, YELLOW, 160)
    p.poly([(30, 34), (70, 34), (82, 92), (18, 92)], (180, 40, 60))
    p.rect(34, 32, 66, 68, (40, 50, 90), r=6)
    p.poly([(44, 40), (56, 40), (50, 56)], YELLOW, sw=1.5)
    p.rect(38, 66, 48, 92, (40, 50, 90), r=2)
    p.rect(52, 66, 62, 92, (40, 50, 90), r=2)
    p.rect(24, 34, 34, 62, (40, 50, 90), r=4)
    p.rect(66, 34, 76, 62, (40, 50, 90), r=4)
    p.circle(50, 22, 11, (235, 190, 150))
    p.rect(40, 18, 60, 24, (30, 30, 40), r=2)
    p.circle(45, 21, 1.6, YELLOW, sw=0)
    p.circle(55, 21, 1.6, YELLOW, sw=0)


def commander(p, r, boss=False):
    col = (70, 90, 60)
    p.rect(28, 40, 72, 76, col, r=8)
    p.rect(34, 74, 48, 94, shade(col, 0.8), r=2)
    p.rect(52, 74, 66, 94, shade(col, 0.8), r=2)
    p.rect(16, 42, 30, 72, col, r=5)
    p.rect(70, 42, 84, 72, col, r=5)
    for x in (38, 44):
        p.rect(x, 46, x + 4, 50, YELLOW, sw=0.8)
    p.circle(50, 28, 13, (225, 180, 140))
    p.rect(36, 12, 64, 20, (50, 60, 45), r=3)
    p.rect(32, 19, 68, 23, DARK, r=1)
    p.star(50, 16, 4, 1.8, 5, YELLOW, sw=0.6)
    p.line([(43, 27), (47, 27)], INK, 1.4, sw=0)
    p.line([(53, 27), (57, 27)], INK, 1.4, sw=0)
    p.line([(44, 35), (56, 35)], INK, 1.4, sw=0)
    p.line([(56, 35), (66, 38)], (230, 200, 160), 1.8, sw=0.5)


def tank(p, r, col=OLIVE, barrels=1, big=False, boss=False):
    # seen from above, gun to the right
    L = 40 if not big else 44
    p.rect(50 - L, 28, 50 + L - 6, 36, DARK, r=2)
    p.rect(50 - L, 64, 50 + L - 6, 72, DARK, r=2)
    p.rect(50 - L + 2, 32, 50 + L - 8, 68, col, r=4)
    for i in range(barrels):
        o = (i - (barrels - 1) / 2) * 8
        p.rect(56, 47 + o, 98, 53 + o, shade(col, 0.75), r=1)
    p.circle(50, 50, 14 if not big else 16, shade(col, 1.15))
    p.circle(46, 46, 4, shade(col, 0.8), sw=1)
    if boss:
        p.star(50, 50, 7, 3, 5, YELLOW, sw=1)


def tank_group(p, r, n=3, big=False, boss=False):
    spots = [(-24, -26), (-24, 26), (24, 0)] if n == 3 else [(-28, -26), (-28, 26), (20, -26), (20, 26)]
    for dx, dy in spots:
        s = 0.46
        p.push(50 + dx - 50 * s, 50 + dy - 50 * s, s)
        tank(p, r, big=big)
        p.pop()


def boat(p, r, kind="corvette", col=GREY, boss=False):
    # seen from above, bow to the right
    L = {"zodiac": 30, "corvette": 40, "destroyer": 44, "frigate": 40, "battleship": 46,
         "carrier": 46, "flagship": 46, "patrol": 30}[kind]
    W = {"zodiac": 14, "corvette": 12, "destroyer": 12, "frigate": 11, "battleship": 17,
         "carrier": 20, "flagship": 16, "patrol": 10}[kind]
    if kind == "zodiac":
        p.poly([(50 - L, 50 - W), (50 + L - 10, 50 - W), (50 + L + 4, 50), (50 + L - 10, 50 + W),
                (50 - L, 50 + W)], (60, 60, 66))
        p.poly([(50 - L + 5, 50 - W + 5), (50 + L - 12, 50 - W + 5), (50 + L - 4, 50),
                (50 + L - 12, 50 + W - 5), (50 - L + 5, 50 + W - 5)], (120, 130, 140), sw=1.5)
        p.rect(50 - L - 8, 45, 50 - L + 2, 55, DARK)
        p.rect(46, 44, 56, 56, (230, 100, 40), r=2)
        return
    if kind == "carrier":
        p.poly([(50 - L, 50 - W), (50 + L - 6, 50 - W), (50 + L + 4, 50 - W * 0.4),
                (50 + L - 2, 50 + W), (50 - L, 50 + W)], (96, 104, 116))
        p.poly([(50 - L + 4, 50 - W + 4), (50 + L - 8, 50 - W + 4), (50 + L - 2, 50 - W * 0.3),
                (50 + L - 6, 50 + W - 4), (50 - L + 4, 50 + W - 4)], (70, 76, 86), sw=1.2)
        p.line([(50 - L + 8, 50 + 6), (50 + L - 8, 50 - 12)], YELLOW, 1.4, sw=0.5)
        p.line([(50 - L + 8, 50 + 2), (50 + L - 14, 50 + 2)], WHITE, 0.8, sw=0, caps=False)
        p.rect(54, 50 + W - 12, 72, 50 + W + 2, (130, 138, 150))
        p.rect(60, 50 + W - 20, 68, 50 + W - 10, (150, 158, 170), sw=1.5)
        for x, y in ((-28, -6), (-8, -10), (12, -12), (-20, 8)):
            p.push(50 + x - 50 * 0.2, 50 + y - 50 * 0.2, 0.2)
            jet(p, r)
            p.pop()
        return
    pts = [(50 - L, 50 - W * 0.8), (50 + L * 0.45, 50 - W), (50 + L + 6, 50),
           (50 + L * 0.45, 50 + W), (50 - L, 50 + W * 0.8)]
    p.poly(pts, col)
    p.poly([(50 - L + 4, 50 - W * 0.5), (50 + L * 0.4, 50 - W * 0.6), (50 + L - 4, 50),
            (50 + L * 0.4, 50 + W * 0.6), (50 - L + 4, 50 + W * 0.5)], shade(col, 1.12), sw=0)
    p.rect(40, 50 - W * 0.4, 56, 50 + W * 0.4, shade(col, 0.78), r=2)
    turrets = {"corvette": [70], "destroyer": [72, 26], "frigate": [68],
               "battleship": [76, 62, 28], "flagship": [76, 62, 26], "patrol": [64]}[kind]
    for x in turrets:
        d = 1 if x > 50 else -1
        p.circle(x, 50, W * 0.32, shade(col, 0.85), sw=1.5)
        p.rect(x, 48.5, x + 12 * d, 51.5, DARK, sw=0.8)
    if kind == "flagship":
        p.star(48, 50, 5, 2.2, 5, YELLOW, sw=0.8)


def fleet(p, r, drawer, spots, s, **kw):
    for dx, dy in spots:
        p.push(50 + dx - 50 * s, 50 + dy - 50 * s, s)
        drawer(p, r, **kw)
        p.pop()


def submarine(p, r, drone=False, boss=False):
    col = (70, 80, 96) if not drone else (230, 190, 60)
    L = 40 if not drone else 28
    p.ellipse(50, 50, L, 12 if not drone else 11, col)
    p.rect(42, 30 if not drone else 38, 56, 44, shade(col, 0.85), r=3)
    p.poly([(50 - L - 2, 50), (50 - L - 10, 38), (50 - L - 8, 50), (50 - L - 10, 62)], shade(col, 0.8))
    for x in (60, 70, 80) if not drone else (58, 66):
        p.circle(x, 50, 2.3, (160, 220, 255), sw=0.8)


def torpedo(p, r, boss=False):
    p.rect(14, 43, 80, 57, (150, 156, 166), r=6)
    p.ellipse(80, 50, 12, 7, (220, 60, 60))
    p.poly([(16, 50), (6, 36), (10, 50), (6, 64)], (90, 96, 106))
    p.rect(30, 43, 34, 57, YELLOW, sw=0.8)
    for i in range(4):
        p.line([(4, 48 + i * 1.5), (0, 48 + i * 1.5)], (200, 230, 255), 0.8, sw=0)


def jet(p, r, col=(160, 170, 185), stealth=False, boss=False):
    # seen from above, nose to the right
    if stealth:
        p.poly([(86, 50), (30, 12), (18, 24), (28, 50), (18, 76), (30, 88)], (50, 54, 64))
        p.poly([(74, 50), (48, 36), (44, 50), (48, 64)], (80, 90, 104), sw=1.2)
        return
    p.poly([(92, 50), (70, 44), (46, 14), (38, 14), (44, 44), (16, 44), (10, 32), (6, 32), (8, 50),
            (6, 68), (10, 68), (16, 56), (44, 56), (38, 86), (46, 86), (70, 56)], col)
    p.ellipse(68, 50, 9, 3.5, (120, 200, 255), sw=1.2)


def drone(p, r, boss=False):
    col = (90, 96, 110)
    for dx, dy in ((-20, -20), (-20, 20), (20, -20), (20, 20)):
        p.line([(50, 50), (50 + dx, 50 + dy)], col, 4)
    for dx, dy in ((-20, -20), (-20, 20), (20, -20), (20, 20)):
        p.ring(50 + dx, 50 + dy, 12, 12, (190, 200, 210), 2, sw=1)
        p.circle(50 + dx, 50 + dy, 3, col, sw=1)
    p.rect(38, 40, 64, 60, (150, 156, 170), r=6)
    p.circle(66, 50, 5, (240, 70, 70), sw=1.2)


def helicopter_carrier(p, r, boss=False):
    # seen from above, bow up: no facing of its own
    col = (110, 118, 128)
    p.poly([(36, 92), (36, 24), (50, 6), (64, 24), (64, 92)], col)
    p.rect(40, 30, 60, 86, (80, 88, 98), sw=1.2)
    p.circle(50, 46, 7, None, sw=0)
    p.ring(50, 46, 7, 7, WHITE, 1.2, sw=0)
    p.rect(62, 54, 70, 74, (90, 96, 106))
    # a helicopter taking off
    p.push(50 - 50 * 0.3, 68 - 50 * 0.3, 0.3)
    p.ellipse(50, 50, 24, 12, (60, 120, 70))
    p.line([(30, 50), (6, 50)], (60, 120, 70), 5)
    p.line([(14, 26), (86, 74)], INK, 3, sw=0)
    p.line([(14, 74), (86, 26)], INK, 3, sw=0)
    p.pop()


def mech(p, r, boss=False):
    # a walking titan, side view facing right; flipped by the caller
    col = (140, 150, 165)
    p.rect(32, 64, 44, 94, shade(col, 0.8), r=3)
    p.rect(56, 64, 68, 94, shade(col, 0.8), r=3)
    p.rect(26, 90, 48, 96, DARK, r=2)
    p.rect(52, 90, 74, 96, DARK, r=2)
    p.rect(24, 28, 76, 68, col, r=6)
    p.rect(30, 36, 50, 56, shade(col, 0.8), sw=1.5)
    p.circle(40, 46, 5, YELLOW, sw=1.2)
    p.rect(54, 12, 80, 30, shade(col, 1.1), r=4)
    p.rect(68, 17, 80, 22, (250, 80, 60), sw=1)
    p.rect(70, 40, 98, 48, DARK, r=2)
    p.rect(74, 50, 96, 56, DARK, r=2)
    p.rect(10, 34, 26, 60, shade(col, 0.9), r=4)
    for y in (38, 46, 54):
        p.line([(4, y), (10, y)], YELLOW, 1.5, sw=0.6)


# --- ships, satellites and stations --------------------------------------------------------
def space_fighter(p, r, col=(200, 205, 215), boss=False):
    p.poly([(92, 50), (60, 42), (40, 42), (40, 58), (60, 58)], col)
    p.rect(34, 14, 44, 86, shade(col, 0.8), r=2)
    p.rect(24, 42, 40, 58, shade(col, 0.9))
    p.ellipse(64, 50, 8, 4, (120, 200, 255), sw=1)
    p.poly([(24, 44), (10, 50), (24, 56)], YELLOW, sw=1)


def satellite(p, r, boss=False):
    for sgn in (-1, 1):
        p.line([(50, 50), (50, 50 + 22 * sgn)], GREY, 2)
        p.rect(30, 50 + 22 * sgn - 7, 70, 50 + 22 * sgn + 7 if sgn > 0 else 50 + 22 * sgn + 7,
               (60, 90, 170))
        for x in (40, 50, 60):
            p.line([(x, 50 + 22 * sgn - 7), (x, 50 + 22 * sgn + 7)], INK, 0.8, sw=0)
    p.rect(38, 40, 62, 60, (220, 190, 90), r=3)
    p.rect(60, 46, 88, 54, DARK, r=1)
    p.circle(86, 50, 3, (250, 80, 60), sw=0.8)


def debris(p, r, n=1, boss=False):
    spots = [(50, 50, 30)] if n == 1 else [(50 + r.uniform(-30, 30), 50 + r.uniform(-30, 30),
                                             r.uniform(6, 14)) for _ in range(n)]
    if n > 1:
        spots.sort(key=lambda s: s[2])
    for cx, cy, rad in spots:
        k = int(r.randint(5, 8))
        pts = []
        for i in range(k):
            t = 2 * PI * i / k + r.uniform(-0.2, 0.2)
            rr = rad * r.uniform(0.7, 1.05)
            pts.append((cx + rr * math.cos(t), cy + rr * math.sin(t)))
        p.poly(pts, (130, 128, 136) if n == 1 else (140, 120, 100))
        if n == 1:
            p.rect(cx - 6, cy - 2, cx + 14, cy + 4, (90, 110, 170), sw=1.2)


def asteroids(p, r, boss=False):
    debris(p, r, n=9)


def station(p, r, boss=False):
    p.ring(50, 50, 38, 38, (180, 186, 196), 8)
    for t in (0, PI / 2, PI, 3 * PI / 2):
        p.line([(50, 50), (50 + 34 * math.cos(t), 50 + 34 * math.sin(t))], (150, 156, 166), 3)
    p.circle(50, 50, 12, (210, 214, 222))
    p.circle(50, 50, 5, YELLOW, sw=1)
    for t in (PI / 4, 3 * PI / 4, 5 * PI / 4, 7 * PI / 4):
        p.circle(50 + 38 * math.cos(t), 50 + 38 * math.sin(t), 4, (110, 200, 255), sw=1)


def colony_ship(p, r, boss=False):
    # a great round ship seen from the front: no facing of its own
    p.glow(50, 50, 40, (120, 200, 255), 90)
    for t in [i * PI / 3 for i in range(6)]:
        p.line([(50, 50), (50 + 40 * math.cos(t), 50 + 40 * math.sin(t))], (170, 176, 190), 4)
        p.circle(50 + 40 * math.cos(t), 50 + 40 * math.sin(t), 7, (200, 206, 216))
    p.ring(50, 50, 28, 28, (140, 150, 170), 5)
    p.circle(50, 50, 16, (220, 224, 232))
    p.circle(50, 50, 8, (110, 200, 255), sw=1.5)


def star_ship(p, r, kind="destroyer", col=(180, 186, 200), boss=False):
    # a wedge-shaped warship, bow to the right
    if kind == "destroyer":
        p.poly([(94, 50), (10, 22), (18, 50), (10, 78)], col)
        p.poly([(70, 50), (26, 36), (30, 50), (26, 64)], shade(col, 0.85), sw=1.5)
        p.rect(30, 44, 44, 56, shade(col, 0.7), sw=1.2)
    elif kind == "cruiser":
        p.poly([(92, 50), (70, 36), (14, 30), (8, 50), (14, 70), (70, 64)], col)
        for x in (30, 46, 62):
            p.rect(x, 40, x + 10, 60, shade(col, 0.8), sw=1.2)
        p.rect(4, 42, 10, 58, YELLOW, sw=0.8)
    else:  # fortress
        p.rect(12, 22, 84, 78, col, r=8)
        p.poly([(84, 30), (96, 50), (84, 70)], shade(col, 0.9))
        for x in (26, 46, 66):
            for y in (32, 68):
                p.circle(x, y, 5, shade(col, 0.75), sw=1.2)
        p.rect(36, 42, 64, 58, shade(col, 0.7), sw=1.2)
        p.circle(50, 50, 4, YELLOW, sw=1)
    for y in ((44, 56) if kind != "fortress" else (40, 60)):
        p.circle(8 if kind != "fortress" else 10, y, 3, (120, 210, 255), sw=0.8)


def armada(p, r, kind="destroyer", rows=((0, 0),), s=0.4, col=(180, 186, 200), boss=False):
    for dx, dy in rows:
        p.push(50 + dx - 50 * s, 50 + dy - 50 * s, s)
        star_ship(p, r, kind, col)
        p.pop()


# --- planets, stars ------------------------------------------------------------------------
def planet(p, r, kind="moon", boss=False):
    if boss and kind != "sun":
        # a boss planet carries a ring and a moon of its own
        p.arc(50, 50, 48, 12, PI, 2 * PI, YELLOW, 2.5, rot=-0.35)
        p.circle(88, 22, 5, (230, 220, 200))
    if kind == "moon":
        p.circle(50, 50, 40, (190, 192, 200))
        for x, y, rr in ((36, 38, 8), (62, 34, 5), (58, 62, 10), (32, 64, 5), (70, 50, 4)):
            p.circle(x, y, rr, (150, 152, 164), sw=1.5)
    elif kind == "earth":
        p.circle(50, 50, 40, (60, 120, 220))
        for pts in ([(30, 26), (48, 22), (52, 38), (40, 50), (26, 44)],
                    [(56, 48), (74, 44), (80, 60), (64, 78), (54, 66)],
                    [(22, 60), (34, 62), (30, 74)]):
            p.poly(pts, (80, 180, 90), sw=1.5)
        p.ellipse(50, 14, 14, 4, WHITE, sw=1)
        p.highlight(50, 50, 40, 70)
    elif kind == "jupiter":
        p.circle(50, 50, 42, (220, 180, 130))
        for y, c in ((26, (180, 130, 90)), (40, (240, 210, 170)), (56, (170, 110, 70)),
                     (70, (230, 200, 160))):
            hw = math.sqrt(max(1.0, 42 ** 2 - (y - 50) ** 2)) - 2
            p.rect(50 - hw, y - 4, 50 + hw, y + 4, c, sw=0)
        p.ellipse(62, 60, 9, 5, (200, 80, 60), sw=1.5)
        p.ring(50, 50, 42, 42, None, 0, sw=1.3)
    elif kind == "sun":
        for i in range(16):
            t = i * PI / 8
            rr = 48 if i % 2 == 0 else 40
            p.poly([(50 + 30 * math.cos(t - 0.16), 50 + 30 * math.sin(t - 0.16)),
                    (50 + rr * math.cos(t), 50 + rr * math.sin(t)),
                    (50 + 30 * math.cos(t + 0.16), 50 + 30 * math.sin(t + 0.16))], ORANGE)
        p.circle(50, 50, 33, YELLOW)
        p.circle(50, 50, 24, (255, 236, 130), sw=0)
        p.circle(42, 44, 3, ORANGE, sw=0)
        p.circle(58, 56, 4, ORANGE, sw=0)
    elif kind == "deathstar":
        p.circle(50, 50, 40, (150, 156, 166))
        p.line([(11, 48), (89, 48)], (90, 96, 106), 3, sw=0.8)
        p.circle(36, 34, 10, (110, 116, 126), sw=1.5)
        p.circle(36, 34, 3, (120, 255, 120), sw=0.8)
        for x, y in ((60, 30), (70, 60), (44, 66), (56, 72), (30, 58)):
            p.rect(x - 3, y - 2, x + 3, y + 2, (120, 126, 136), sw=0.6)
    if boss and kind != "sun":
        p.arc(50, 50, 48, 12, 0, PI, YELLOW, 2.5, rot=-0.35)


def star_body(p, r, col=(255, 240, 170), size=1.0, boss=False):
    p.glow(50, 50, 42 * size, col, 160)
    p.star(50, 50, 44 * size, 12 * size, 4, shade(col, 1.2))
    p.circle(50, 50, 16 * size, col)
    p.highlight(50, 50, 16 * size)


def giant_star(p, r, boss=False):
    p.glow(50, 50, 48, (255, 120, 60), 150)
    p.circle(50, 50, 42, (240, 110, 60))
    p.circle(50, 50, 32, (255, 160, 80), sw=0)
    for x, y, rr in ((38, 40, 6), (60, 62, 8), (62, 36, 4)):
        p.circle(x, y, rr, (220, 80, 50), sw=0)


def twin_stars(p, r, boss=False):
    p.ring(50, 50, 38, 14, (255, 220, 120), 1.6, rot=-0.4, sw=0.8)
    p.push(-14, 8, 0.62)
    star_body(p, r, (120, 200, 255))
    p.pop()
    p.push(34, 20, 0.5)
    star_body(p, r, (255, 220, 120))
    p.pop()


def solar_system(p, r, boss=False):
    for rr in (18, 28, 38, 46):
        p.ring(50, 50, rr, rr * 0.55, (110, 120, 150), 1.2, sw=0.6)
    p.glow(50, 50, 18, YELLOW, 180)
    p.circle(50, 50, 10, YELLOW)
    for rr, a, c, s in ((18, 0.5, (200, 150, 110), 3), (28, 2.4, (80, 150, 240), 4),
                        (38, 4.0, (220, 90, 70), 3.5), (46, 5.5, (230, 200, 140), 6)):
        p.circle(50 + rr * math.cos(a), 50 + rr * 0.55 * math.sin(a), s, c, sw=1.2)


def black_hole(p, r, boss=False, big=False):
    if boss:
        for sgn in (-1, 1):  # the jets of a feeding black hole
            p.poly([(46, 50), (50 + 2.5 * sgn, 50 - 48 * sgn), (54, 50)], (255, 240, 180))
    p.ellipse(50, 50, 46, 16, (255, 150, 50), rot=-0.25)
    p.ellipse(50, 50, 38, 11, YELLOW, rot=-0.25, sw=0)
    p.circle(50, 50, 20, (6, 4, 10), oc=(255, 200, 90))
    p.arc(50, 50, 46, 16, -PI - 0.25, -0.25, (255, 150, 50), 4, sw=1.4)
    p.arc(50, 50, 24, 24, PI * 0.1, PI * 0.9, (255, 230, 150), 2.5, sw=0)


# --- cosmic monsters, clusters, galaxies ----------------------------------------------------
def cosmic_monster(p, r, col=(120, 70, 200), eye=YELLOW, boss=False):
    # facing right; flipped by the caller
    for i, y in enumerate((62, 70, 78)):
        pts = [(40 - j, y + 6 * math.sin(j / 5.0 + i)) for j in range(0, 34)]
        p.line(pts, shade(col, 0.8), 5)
    p.poly(blob_pts(54, 48, 32, 26, r, 0.08, lobes=7), col)
    for x in (36, 50, 64):
        p.poly([(x - 4, 24), (x, 12), (x + 4, 24)], shade(col, 1.2))
    p.circle(70, 44, 11, WHITE)
    p.circle(74, 44, 6, eye, sw=1)
    p.circle(75, 44, 2.5, INK, sw=0)
    p.poly([(74, 60), (88, 58), (82, 66)], (30, 10, 40), sw=1.2)


def horde(p, r, boss=False):
    for dx, dy, s in ((-22, -18, 0.5), (22, -14, 0.5), (0, 16, 0.6)):
        p.push(50 + dx - 50 * s, 50 + dy - 50 * s, s)
        cosmic_monster(p, r)
        p.pop()


def star_cluster(p, r, col=(180, 210, 255), n=26, boss=False, red=False):
    p.glow(50, 50, 40, col, 120)
    pts = []
    for _ in range(n):
        a = r.uniform(0, 2 * PI)
        d = 38 * math.sqrt(r.uniform(0, 1)) ** 1.3
        pts.append((50 + d * math.cos(a), 50 + d * math.sin(a), r.uniform(2.5, 6)))
    for x, y, s in sorted(pts, key=lambda q: q[2]):
        p.star(x, y, s * 1.4, s * 0.5, 4, shade(col, 1.2), sw=1.0)
    if red:
        p.circle(50, 50, 8, (240, 60, 60))


def constellation(p, r, shape=None, col=(200, 220, 255), faded=False, boss=False):
    if shape is None:
        shape = [(20, 70), (34, 48), (50, 54), (62, 30), (80, 24), (70, 58), (84, 76)]
        links = [(0, 1), (1, 2), (2, 3), (3, 4), (2, 5), (5, 6)]
    else:
        shape, links = shape
    lc = (120, 140, 190) if not faded else (90, 90, 110)
    for i, j in links:
        p.line([shape[i], shape[j]], lc, 1.8, sw=0.8)
    for i, (x, y) in enumerate(shape):
        s = 5 if i % 3 else 7
        c = col if not faded else (200, 180, 140)
        p.star(x, y, s, s * 0.4, 4, c, sw=1)


DRAGON = ([(10, 40), (22, 30), (34, 36), (44, 24), (56, 34), (66, 26), (80, 30), (90, 22),
           (86, 40), (70, 46), (58, 58), (44, 66), (30, 62), (22, 74), (40, 80), (60, 76),
           (50, 44), (38, 48)],
          [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (5, 6), (6, 7), (6, 8), (8, 9), (9, 10),
           (10, 11), (11, 12), (12, 13), (11, 14), (14, 15), (4, 16), (16, 17), (17, 2)])
SWORD = ([(50, 6), (50, 22), (50, 40), (50, 58), (34, 62), (66, 62), (50, 72), (50, 86)],
         [(0, 1), (1, 2), (2, 3), (3, 4), (3, 5), (3, 6), (6, 7)])


def galaxy(p, r, col=(170, 150, 255), core=(255, 240, 190), arms=2, size=1.0, old=False,
           boss=False, tilt=0.45, hole=False):
    if boss:
        p.glow(50, 50, 38, YELLOW, 140)
    p.glow(50, 50, 36 * size, col, 110)
    if old:
        p.ellipse(50, 50, 38 * size, 26 * size, shade(col, 0.8), rot=0.3)
        p.ellipse(50, 50, 26 * size, 17 * size, col, rot=0.3, sw=0)
    for a in range(arms):
        pts = []
        for i in range(60):
            t = i / 59
            ang = a * 2 * PI / arms + t * 3.4
            rr = 6 + 36 * size * t
            pts.append((50 + rr * math.cos(ang), 50 + rr * math.sin(ang) * (1 - tilt * 0.5)))
        if not old:
            p.line(pts, col, 7 * size, sw=1.4)
            p.line(pts[5:50], shade(col, 1.25), 2.5 * size, sw=0)
    p.circle(50, 50, 11 * size, core)
    if hole:
        p.circle(50, 50, 6 * size, (5, 4, 10), oc=YELLOW)
    for _ in range(10):
        a = r.uniform(0, 2 * PI)
        d = r.uniform(14, 40) * size
        p.circle(50 + d * math.cos(a), 50 + d * math.sin(a), 1.4, WHITE, sw=0)


def interlaced(p, r, size=1.0, boss=False):
    p.push(-12, -8, 0.8)
    galaxy(p, r, (120, 180, 255), size=size)
    p.pop()
    p.push(22, 18, 0.72)
    galaxy(p, r, (255, 140, 190), size=size)
    p.pop()


def civilisation(p, r, level=2, boss=False):
    if level == 2:  # a shell of collectors around a star
        p.glow(50, 50, 40, YELLOW, 160)
        p.circle(50, 50, 14, YELLOW)
        for i, t in enumerate((0.0, 1.0, 2.1)):
            p.ring(50, 50, 38, 14, (160, 200, 255), 2.2, rot=t, sw=1)
        for i in range(14):
            a = i * 2 * PI / 14
            p.rect(50 + 30 * math.cos(a) - 3, 50 + 30 * math.sin(a) - 3,
                   50 + 30 * math.cos(a) + 3, 50 + 30 * math.sin(a) + 3, (80, 140, 230), sw=1)
    elif level == 3:  # a galaxy lit by a network
        galaxy(p, r, (120, 200, 255))
        nodes = [(50 + 30 * math.cos(a), 50 + 22 * math.sin(a)) for a in
                 [i * 2 * PI / 7 for i in range(7)]]
        for i in range(7):
            p.line([nodes[i], nodes[(i + 3) % 7]], YELLOW, 1.4, sw=0.6)
        for x, y in nodes:
            p.rect(x - 3, y - 3, x + 3, y + 3, YELLOW, sw=1)
    elif level == 4:  # a lattice built around a universe
        p.circle(50, 50, 40, (30, 26, 60))
        for i in range(-3, 4):
            p.line([(50 + i * 10, 14), (50 + i * 10, 86)], (110, 200, 255), 1.2, sw=0)
            p.line([(14, 50 + i * 10), (86, 50 + i * 10)], (110, 200, 255), 1.2, sw=0)
        p.ring(50, 50, 40, 40, YELLOW, 3)
        p.rect(40, 40, 60, 60, YELLOW, sw=1.5)
        p.rect(45, 45, 55, 55, (30, 26, 60), sw=1)
    else:  # R2: a ring world
        p.glow(50, 50, 16, YELLOW, 170)
        p.circle(50, 50, 8, YELLOW)
        p.ring(50, 50, 42, 20, (90, 160, 110), 8, rot=-0.3)
        p.ring(50, 50, 42, 20, (110, 200, 255), 2, rot=-0.3, sw=0)
        for a in (0.5, 2.2, 3.9, 5.4):
            p.circle(50 + 42 * math.cos(a) * math.cos(-0.3) - 20 * math.sin(a) * math.sin(-0.3),
                     50 + 42 * math.cos(a) * math.sin(-0.3) + 20 * math.sin(a) * math.cos(-0.3),
                     3, YELLOW, sw=1)


def aberration(p, r, boss=False):
    if boss:
        p.glow(50, 50, 38, YELLOW, 140)
    for i in range(8):
        a = i * PI / 4 + 0.2
        pts = [(50 + (18 + j) * math.cos(a + 0.4 * math.sin(j / 6.0)),
                50 + (18 + j) * math.sin(a + 0.4 * math.sin(j / 6.0))) for j in range(0, 30)]
        p.line(pts, (170, 60, 140), 5)
    p.poly(blob_pts(50, 50, 26, 26, r, 0.12, lobes=6), (120, 40, 130))
    p.circle(50, 50, 15, WHITE)
    p.circle(50, 50, 9, (230, 60, 80), sw=1.2)
    p.ellipse(50, 50, 2.6, 7, INK, sw=0)
    for x, y in ((34, 34), (66, 36), (62, 68)):
        p.circle(x, y, 4, YELLOW, sw=1)
        p.circle(x, y, 1.6, INK, sw=0)


# --- universes and multiverses --------------------------------------------------------------
def universe(p, r, rim=(140, 190, 255), inner=(24, 20, 50), size=1.0, cracked=False,
             faded=False, core=None, boss=False, cx=50, cy=50, dots=14):
    if boss:
        p.glow(cx, cy, 38 * size, YELLOW, 140)
    p.glow(cx, cy, 42 * size, rim, 90 if not faded else 40)
    p.circle(cx, cy, 38 * size, inner, oc=INK)
    p.ring(cx, cy, 36 * size, 36 * size, rim, 3 * size, sw=0.8)
    for _ in range(dots):
        a = r.uniform(0, 2 * PI)
        d = r.uniform(0, 28) * size
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        if r.uniform() < 0.4:
            p.ellipse(x, y, 4 * size, 1.6 * size, shade(rim, 1.2), rot=r.uniform(0, PI), sw=0)
        else:
            p.circle(x, y, 1.2 * size, WHITE, sw=0)
    if core:
        p.glow(cx, cy, 14 * size, core, 200)
        p.star(cx, cy, 14 * size, 5 * size, 4, core)
    if cracked:
        pts = [(cx - 30 * size, cy - 10 * size), (cx - 10 * size, cy - 4 * size),
               (cx, cy + 8 * size), (cx + 18 * size, cy + 4 * size), (cx + 32 * size, cy + 16 * size)]
        p.line(pts, (255, 120, 80), 2.5 * size, sw=0.8)


def universe_infinite(p, r, boss=False):
    pts = []
    for i in range(120):
        t = 2 * PI * i / 120
        s = 1 + math.sin(t) ** 2
        pts.append((50 + 40 * math.cos(t) / s, 50 + 40 * math.sin(t) * math.cos(t) / s))
    p.line(pts, (120, 200, 255), 8, closed=True)
    universe(p, r, size=0.42, cx=28, cy=50, dots=5)
    universe(p, r, size=0.42, cx=72, cy=50, dots=5)


def chaotic_universe(p, r, boss=False):
    universe(p, r, rim=(255, 110, 90), inner=(40, 14, 30), cracked=True)
    for i in range(7):
        a = i * 2 * PI / 7 + 0.3
        p.poly([(50 + 34 * math.cos(a - 0.15), 50 + 34 * math.sin(a - 0.15)),
                (50 + 48 * math.cos(a), 50 + 48 * math.sin(a)),
                (50 + 34 * math.cos(a + 0.15), 50 + 34 * math.sin(a + 0.15))], (255, 110, 90))


def multiverse(p, r, rims=((140, 190, 255), (255, 150, 200), (160, 255, 190), (255, 220, 120)),
               bright=False, boss=False):
    if boss:
        p.glow(50, 50, 38, YELLOW, 150)
    spots = [(34, 36, 0.5), (66, 34, 0.46), (32, 66, 0.44), (66, 66, 0.52), (50, 50, 0.4)]
    for i, (x, y, s) in enumerate(spots):
        rim = rims[i % len(rims)]
        inner = (24, 20, 50) if not bright else (235, 235, 245)
        universe(p, r, rim=rim, inner=inner, size=s, cx=x, cy=y, dots=6)


def devouring(p, r, boss=False):
    multiverse(p, r, rims=((255, 120, 90), (200, 90, 160), (255, 170, 80)))
    p.ellipse(50, 54, 22, 15, (20, 6, 14), oc=INK)
    for i in range(7):
        x = 32 + i * 6
        p.poly([(x - 3, 42), (x, 50), (x + 3, 42)], WHITE, sw=0.8)
        p.poly([(x - 3, 66), (x, 58), (x + 3, 66)], WHITE, sw=0.8)
    for sgn in (-1, 1):
        p.circle(50 + 14 * sgn, 30, 4, (255, 60, 60), sw=1)


def deus(p, r, boss=False):
    # Everything and Nothing: a face half light, half dark, crowned by a halo of spikes
    p.glow(50, 50, 38, YELLOW, 170)
    for i in range(12):
        a = -PI / 2 + i * PI / 6
        p.poly([(50 + 30 * math.cos(a - 0.13), 46 + 30 * math.sin(a - 0.13)),
                (50 + 48 * math.cos(a), 46 + 48 * math.sin(a)),
                (50 + 30 * math.cos(a + 0.13), 46 + 30 * math.sin(a + 0.13))],
               YELLOW if i % 2 == 0 else (255, 240, 180))
    p.ring(50, 46, 34, 34, YELLOW, 3)
    face = [(50 + 24 * math.cos(t), 48 + 30 * math.sin(t)) for t in [i * 2 * PI / 64 for i in range(64)]]
    p.poly(face, (240, 238, 230))
    half = [(50, 18)] + [(50 - 24 * math.sin(t), 48 - 30 * math.cos(t)) for t in
                         [i * PI / 32 for i in range(33)]] + [(50, 78)]
    p.poly(half, (18, 16, 26), sw=0)
    p.ellipse(40, 44, 5, 3, YELLOW, sw=1)
    p.ellipse(60, 44, 5, 3, (18, 16, 26), oc=YELLOW, sw=1)
    p.line([(42, 62), (58, 62)], (120, 110, 120), 1.6, sw=0)
    p.poly(face, None, sw=2.6)
    p.line([(50, 88), (50, 98)], YELLOW, 3)


# --- rifts, sins, glitches, the within ------------------------------------------------------
def rift(p, r, kind, boss=False):
    v = (150, 90, 230)
    if kind == "anomalie":
        for i, dx in enumerate((-6, 4, -2, 7, 0)):
            y0 = 18 + i * 13
            p.rect(26 + dx, y0, 74 + dx, y0 + 12, mix(v, (90, 230, 255), i / 4), sw=1.4)
        p.circle(52, 50, 8, YELLOW)
    elif kind == "antithese":
        p.circle(50, 50, 40, WHITE)
        pts = [(50, 10)] + [(50 + 20 * math.cos(t), 30 + 20 * math.sin(t)) for t in
                            [-PI / 2 + i * PI / 24 for i in range(25)]]
        pts += [(50 - 20 * math.cos(t), 70 - 20 * math.sin(t)) for t in
                [-PI / 2 + i * PI / 24 for i in range(25)]]
        pts += [(50 - 40 * math.cos(t), 50 - 40 * math.sin(t)) for t in
                [PI / 2 + i * PI / 24 for i in range(25)]]
        p.poly(pts, (20, 18, 30), sw=0)
        p.circle(50, 30, 6, (20, 18, 30), sw=0)
        p.circle(50, 70, 6, WHITE, sw=0)
        p.ring(50, 50, 40, 40, None, 0)
        p.circle(50, 50, 40, None)
    elif kind == "chronovore":
        p.circle(50, 50, 38, (230, 220, 190))
        for i in range(12):
            a = i * PI / 6
            p.line([(50 + 30 * math.cos(a), 50 + 30 * math.sin(a)),
                    (50 + 34 * math.cos(a), 50 + 34 * math.sin(a))], INK, 1.5, sw=0)
        p.poly([(50, 50), (16, 70), (20, 84), (48, 58)], (30, 10, 20), sw=1.5)
        for i in range(4):
            p.poly([(22 + i * 7, 70 + i * 2), (25 + i * 7, 76 + i * 2), (28 + i * 7, 68 + i * 2)],
                   WHITE, sw=0.8)
        p.line([(50, 50), (50, 24)], INK, 2.5, sw=0)
        p.line([(50, 50), (68, 44)], INK, 2, sw=0)
        p.circle(50, 50, 3, (220, 60, 60), sw=0.8)
    elif kind == "convergence":
        for i in range(4):
            a = i * PI / 2 + PI / 4
            p.push(50, 50, 1, a)
            p.poly([(14, 0), (44, -9), (40, 0), (44, 9)], mix(v, (90, 230, 255), i / 3))
            p.pop()
        p.circle(50, 50, 9, YELLOW)
    elif kind == "nexus":
        nodes = [(50 + 34 * math.cos(a), 50 + 34 * math.sin(a)) for a in
                 [i * 2 * PI / 6 - PI / 2 for i in range(6)]]
        for q in nodes:
            p.line([(50, 50), q], (140, 120, 255), 3)
        for i in range(6):
            p.line([nodes[i], nodes[(i + 1) % 6]], (100, 90, 200), 1.8, sw=0.8)
        for q in nodes:
            p.circle(q[0], q[1], 6, (200, 180, 255))
        p.circle(50, 50, 13, (140, 100, 255))
        p.circle(50, 50, 5, YELLOW, sw=1)
    elif kind == "oubli":
        pts = []
        for i in range(140):
            t = i / 139
            a = t * 5 * PI
            rr = 40 * (1 - t)
            pts.append((50 + rr * math.cos(a), 50 + rr * math.sin(a)))
        p.line(pts, (150, 150, 170), 5)
        p.circle(50, 50, 6, (10, 10, 16), oc=(150, 150, 170))
    elif kind == "paradoxe":
        for i in range(3):
            a = -PI / 2 + i * 2 * PI / 3
            p.push(50, 54, 1, a)
            p.poly([(0, -40), (8, -26), (-26, 32), (-40, 32), (-8, -26)],
                   [(150, 90, 230), (90, 200, 255), (255, 200, 80)][i])
            p.pop()
    elif kind == "metacoin":
        p.glow(50, 50, 44, YELLOW, 160)
        p.circle(50, 50, 38, GOLD)
        p.circle(50, 50, 30, (255, 225, 110), sw=1.6)
        p.poly([(34, 66), (34, 34), (50, 52), (66, 34), (66, 66), (59, 66), (59, 50), (50, 60),
                (41, 50), (41, 66)], (190, 140, 30), sw=1.4)
    elif kind == "demon":
        p.poly([(26, 30), (18, 6), (38, 22)], (140, 20, 30))
        p.poly([(74, 30), (82, 6), (62, 22)], (140, 20, 30))
        p.poly(blob_pts(50, 56, 34, 36, r, 0.06, lobes=5), (60, 14, 24))
        for sgn in (-1, 1):
            p.poly([(50 + 18 * sgn, 44), (50 + 6 * sgn, 48), (50 + 16 * sgn, 52)], (255, 70, 60), sw=1)
        p.poly([(36, 68), (64, 68), (58, 76), (42, 76)], (20, 4, 8), sw=1.2)
        for x in (40, 46, 52, 58):
            p.poly([(x, 68), (x + 3, 72), (x + 6, 68)], WHITE, sw=0.5)
    elif kind == "paix":
        p.glow(50, 50, 44, (160, 255, 230), 150)
        for i in range(8):
            a = -PI / 2 + i * PI / 4
            p.ellipse(50 + 20 * math.cos(a), 52 + 20 * math.sin(a), 16, 7, (200, 250, 240), rot=a)
        p.circle(50, 52, 13, (255, 250, 220))
        p.ring(50, 52, 40, 40, (160, 255, 230), 2, sw=0.8)


def sin(p, r, kind, boss=False):
    if kind == "avarice":
        p.glow(50, 60, 40, GOLD, 120)
        p.poly(blob_pts(50, 62, 32, 28, r, 0.04, lobes=3), (170, 120, 50))
        p.rect(40, 26, 60, 36, (140, 96, 40), r=3)
        p.poly([(38, 22), (62, 22), (56, 30), (44, 30)], (170, 120, 50))
        for x, y in ((26, 84), (40, 88), (74, 84), (60, 90)):
            p.ellipse(x, y, 8, 4, GOLD, sw=1.2)
        p.circle(50, 62, 10, GOLD, sw=1.4)
        p.line([(50, 56), (50, 68)], (160, 110, 20), 2, sw=0)
    elif kind == "colere":
        p.glow(50, 56, 40, (255, 90, 40), 150)
        p.poly([(50, 4), (60, 26), (74, 14), (76, 40), (90, 34), (82, 74), (50, 94), (18, 74),
                (10, 34), (24, 40), (26, 14), (40, 26)], (230, 60, 40))
        p.poly([(50, 30), (64, 50), (70, 76), (50, 88), (30, 76), (36, 50)], (255, 150, 60), sw=0)
        for sgn in (-1, 1):
            p.poly([(50 + 20 * sgn, 54), (50 + 6 * sgn, 60), (50 + 18 * sgn, 62)], INK, sw=0)
        p.line([(40, 76), (50, 72), (60, 76)], INK, 2, sw=0)
    elif kind == "envie":
        p.ellipse(50, 50, 44, 26, (80, 200, 90))
        p.ellipse(50, 50, 36, 20, (230, 250, 220), sw=1.5)
        p.circle(50, 50, 16, (40, 160, 70), sw=1.5)
        p.circle(50, 50, 7, INK, sw=0)
        p.circle(45, 45, 3, WHITE, sw=0)
        for x in range(20, 84, 10):
            p.line([(x, 26 - 2 * math.sin(x / 20.0)), (x - 4, 14)], (40, 140, 60), 2, sw=0.8)
    elif kind == "gourmandise":
        p.poly(blob_pts(50, 50, 42, 38, r, 0.05, lobes=4), (240, 140, 60))
        p.ellipse(50, 60, 30, 18, (110, 20, 30))
        p.ellipse(50, 70, 14, 7, (240, 110, 140), sw=1)
        for i in range(6):
            x = 26 + i * 9.6
            p.poly([(x - 4, 46), (x, 54), (x + 4, 46)], WHITE, sw=0.8)
        for sgn in (-1, 1):
            p.circle(50 + 16 * sgn, 28, 6, WHITE, sw=1.2)
            p.circle(50 + 16 * sgn, 29, 3, INK, sw=0)
    elif kind == "luxure":
        p.glow(50, 50, 42, PINK, 150)
        pts = []
        for i in range(80):
            t = 2 * PI * i / 80
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((50 + x * 2.4, 50 + y * 2.4))
        p.poly(pts, (235, 80, 150))
        p.poly([(50, 8), (58, 24), (50, 34), (42, 24)], (255, 170, 80))
        p.highlight(42, 44, 20)
    elif kind == "orgueil":
        p.glow(50, 50, 40, GOLD, 140)
        for i in range(7):
            a = -PI + i * PI / 6
            p.ellipse(50 + 30 * math.cos(a), 64 + 30 * math.sin(a), 9, 16, (60, 140, 200),
                      rot=a + PI / 2)
            p.circle(50 + 36 * math.cos(a), 64 + 36 * math.sin(a), 4, YELLOW, sw=1)
        p.circle(50, 64, 16, (70, 110, 200))
        p.poly([(34, 44), (38, 24), (44, 36), (50, 20), (56, 36), (62, 24), (66, 44)], GOLD)
        p.circle(50, 64, 4, INK, sw=0)
    elif kind == "paresse":
        p.poly(blob_pts(50, 62, 40, 26, r, 0.04, lobes=3), (150, 130, 180))
        for sgn in (-1, 1):
            p.arc(50 + 14 * sgn, 58, 6, 3, 0, PI, INK, 1.8, sw=0)
        p.ellipse(50, 72, 6, 3, (90, 60, 100), sw=1)
        for i, (x, y, s) in enumerate(((66, 30, 7), (78, 18, 9), (90, 6, 11))):
            p.poly([(x - s / 2, y - s / 2), (x + s / 2, y - s / 2), (x - s / 2, y + s / 2),
                    (x + s / 2, y + s / 2)], None, sw=0)
            p.line([(x - s / 2, y - s / 2), (x + s / 2, y - s / 2), (x - s / 2, y + s / 2),
                    (x + s / 2, y + s / 2)], WHITE, 1.8, sw=0.8)


def pixel_sprite(p, grid, palette, cell, ox, oy):
    for j, row in enumerate(grid):
        for i, ch in enumerate(row):
            if ch == ".":
                continue
            p.rect(ox + i * cell, oy + j * cell, ox + (i + 1) * cell, oy + (j + 1) * cell,
                   palette[ch], sw=0)


DIGITS = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "#####"],
}


def glitch(p, r, kind, boss=False):
    g = (120, 255, 140)
    if kind in ("0", "1", "0a", "1a"):
        absolute = kind.endswith("a")
        col = (255, 250, 235) if absolute else g
        if absolute:
            p.glow(50, 50, 40, YELLOW, 200)
            p.circle(50, 50, 46, (60, 44, 10), oc=YELLOW)
            p.ring(50, 50, 46, 46, YELLOW, 4)
        grid = DIGITS[kind[0]]
        pixel_sprite(p, grid, {"#": (0, 0, 0)}, 12.4, 19, 7.0)
        pixel_sprite(p, grid, {"#": col}, 11, 22.5, 11)
        for y in (26, 58):
            p.rect(18 + r.uniform(-4, 4), y, 82, y + 3, (255, 80, 200) if not absolute else WHITE, sw=0)
        p.poly([(19, 7), (81, 7), (81, 93), (19, 93)], None, sw=0)
    elif kind in ("8", "16"):
        if kind == "8":
            grid = ["..####..", ".######.", "##.##.##", "########", "########", ".#.##.#.",
                    "#......#", ".#....#."]
            pal = {"#": (255, 120, 200)}
            cell = 10
        else:
            grid = ["....######......", "...########.....", "..##########....",
                    "..##..##..###...", "..############..", "..############..",
                    "...##########...", "....##....##....", "...##......##...",
                    "..##..####..##..", ".##..######..##.", ".#............#."]
            pal = {"#": (120, 200, 255)}
            cell = 5.6
        n = len(grid[0])
        ox = 50 - n * cell / 2
        oy = 50 - len(grid) * cell / 2
        black = {"#": INK}
        for dx, dy in ((-1.2, 0), (1.2, 0), (0, -1.2), (0, 1.2)):
            pixel_sprite(p, grid, black, cell, ox + dx, oy + dy)
        pixel_sprite(p, grid, pal, cell, ox, oy)
    else:  # encoded matrix
        p.rect(12, 12, 88, 88, (20, 40, 30), r=4)
        for j in range(6):
            for i in range(6):
                if r.uniform() < 0.62:
                    c = g if r.uniform() < 0.8 else YELLOW
                    p.rect(16 + i * 12, 16 + j * 12, 26 + i * 12, 26 + j * 12, c, sw=0.8)
        p.rect(12, 12, 88, 88, None, r=4)


def within(p, r, kind, boss=False):
    if kind == "lueur":
        p.glow(50, 50, 38, (255, 250, 210), 120)
        for i in range(6):
            a = i * PI / 3
            p.ellipse(50 + 22 * math.cos(a), 50 + 22 * math.sin(a), 18, 8, (255, 246, 200), rot=a)
        p.circle(50, 50, 14, (255, 255, 240))
        p.highlight(50, 50, 14)
    else:
        p.glow(50, 50, 38, YELLOW, 140)
        p.star(50, 50, 46, 20, 9, (14, 12, 20), oc=YELLOW)
        p.circle(50, 50, 16, (40, 10, 20), oc=YELLOW)
        p.circle(50, 50, 6, YELLOW, sw=0)


def storyteller(p, r, boss=False):
    """A hooded teller: head and eyes high in the picture (the dialogue shows its upper part)."""
    robe = (60, 44, 110)
    p.glow(50, 36, 36, YELLOW, 120)
    p.poly([(50, 4), (80, 30), (92, 98), (8, 98), (20, 30)], robe)
    p.poly([(50, 14), (70, 34), (66, 60), (34, 60), (30, 34)], (14, 10, 24), sw=1.5)
    for sgn in (-1, 1):
        p.ellipse(50 + 9 * sgn, 38, 5, 3, YELLOW, sw=1)
    p.poly([(36, 70), (64, 70), (60, 98), (40, 98)], shade(robe, 1.25), sw=1.5)
    p.rect(38, 76, 62, 90, (240, 230, 200), sw=1.4)  # the open book
    p.line([(50, 76), (50, 90)], INK, 1, sw=0)
    p.star(50, 10, 5, 2, 4, YELLOW, sw=1)


def cycle_absolu(p, r, boss=False):
    p.glow(50, 50, 40, YELLOW, 140)
    for i in range(3):
        a0 = i * 2 * PI / 3 + 0.25
        p.arc(50, 50, 34, 34, a0, a0 + 1.6, (140, 220, 255), 5)
        a = a0 + 1.6
        tip = (50 + 34 * math.cos(a), 50 + 34 * math.sin(a))
        d = (-math.sin(a), math.cos(a))
        n = (math.cos(a), math.sin(a))
        p.poly([(tip[0] + d[0] * 10, tip[1] + d[1] * 10), (tip[0] + n[0] * 8, tip[1] + n[1] * 8),
                (tip[0] - n[0] * 8, tip[1] - n[1] * 8)], (140, 220, 255))
    p.circle(50, 50, 12, YELLOW)
    p.highlight(50, 50, 12)
